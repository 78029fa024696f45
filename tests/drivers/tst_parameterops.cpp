// The model windows' parameter operations: frames on the wire per model and channel, what a
// read shows, failures, broadcast mode, button feedback, the current clamp and overlapping
// operations. Reads meeting each fault of the tool (short answers among them) are in the fault
// matrix, tst_windowreadfaults.

#include "driverrig.h"
#include "timing.h"

#include <QtTest>

using namespace frames;

namespace {
// A setup entry for DriverRig::set in its name=value form, choosing index 1 of the address mode.
// Rows that also choose a channel list this entry first, because a mode change can send the
// channel selectors back to CH01.
const char* const Multiple = "cbPersonality=1";
// The longest any operation here takes on the shortened table, a failed one with its retry
// included, with room for a busy machine: a wait past it is a fault, failed in seconds rather
// than after the default of each check, row after row.
constexpr int OpBoundMs = 3000;
} // namespace

// The tests share one pattern: give the simulated driver its values, open the window, fill the
// form, click one button by its object name, wait for the status or for the button to come back,
// then compare frames and widgets. Each test builds its own DriverRig, so values and faults do not
// carry over. Clicks take effect on the widgets at once, while answers arrive through the event
// loop; this decides whether a check uses QCOMPARE or a QTRY macro with OpBoundMs.
class TestParameterOps : public QObject {
    Q_OBJECT
private slots:
    // Called before each data row. waitCounts replaces this table with one of its own, as it
    // measures real waits.
    void init() { setTiming(Timing().scaledDown(10)); }
    // Also called when a row fails, so a table set inside a test ends with its row.
    void cleanup() { setTiming(Timing()); }

    void framesOnTheWire_data();
    void framesOnTheWire();
    void singleAddressModeUsesChannel1();
    void addressModeRule();
    void readsShowTheAnswer_data();
    void readsShowTheAnswer();
    void failuresShowTheirText_data();
    void failuresShowTheirText();
    void buttonsWhileInFlight_data();
    void buttonsWhileInFlight();
    void currentClamp_data();
    void currentClamp();
    void extremeCurrentShownThenClamped_data();
    void extremeCurrentShownThenClamped();
    void broadcastTexts_data();
    void broadcastTexts();
    void overlappingOperationsEachFinish_data();
    void overlappingOperationsEachFinish();
    void waitCounts_data();
    void waitCounts();
};

// One row per operation, model and channel choice. The frames are literal bytes, so they check the
// program's frame builders instead of repeating them; the last byte is the low byte of the sum of
// the others and has to be recomputed when a value changes.
void TestParameterOps::framesOnTheWire_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("status");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;
    const QString written = "Write successfully", read = "Read successfully";

    // The address takes two bytes, high byte first: 300 = 1 * 256 + 44. On TX3 the channel byte
    // counts from 0, so CH02 is 1 and CH03, in the next row, is 2.
    QTest::newRow("TX3 address 300, CH02")
        << tx3 << QStringList{Multiple, "cbDeviceAddr=1", "spinBoxAddress=300"} << "btnWriteRDMAddr"
        << bytes({250, 8, 21, 1, 1, 1, 44, 70}) << written;
    QTest::newRow("TX3 address 300, CH03")
        << tx3 << QStringList{Multiple, "cbDeviceAddr=2", "spinBoxAddress=300"} << "btnWriteRDMAddr"
        << bytes({250, 8, 21, 1, 2, 1, 44, 71}) << written;
    // The selector stands on CH03, but without Multiple the window is in single-address mode, so
    // the frame goes to channel 0.
    QTest::newRow("TX3 address 300, single address")
        << tx3 << QStringList{"cbDeviceAddr=2", "spinBoxAddress=300"} << "btnWriteRDMAddr"
        << bytes({250, 8, 21, 1, 0, 1, 44, 69}) << written;
    // A read adds 16 to the channel: CH03 is 16 + 2 = 18, and CH02 in the next row is 17.
    QTest::newRow("TX3 address read, CH03") << tx3 << QStringList{Multiple, "cbDeviceAddr=2"}
                                            << "btnReadRDMAddr" << bytes({250, 7, 21, 1, 18, 0, 41}) << read;
    QTest::newRow("TX3 address read, CH02") << tx3 << QStringList{Multiple, "cbDeviceAddr=1"}
                                            << "btnReadRDMAddr" << bytes({250, 7, 21, 1, 17, 0, 40}) << read;
    // Unlike an address, the level fits one byte, so the frame is 7 bytes long instead of 8.
    QTest::newRow("TX3 level 128, CH03")
        << tx3 << QStringList{Multiple, "cbPersonalityChannel=2", "spinDefaultlevel=128"}
        << "btnWriteRDMFeature" << bytes({250, 7, 21, 16, 2, 128, 168}) << written;
    QTest::newRow("TX3 level read, CH02")
        << tx3 << QStringList{Multiple, "cbPersonalityChannel=1"} << "btnReadRDMFeature"
        << bytes({250, 7, 21, 16, 17, 0, 55}) << read;
    QTest::newRow("TX3 level read, CH03")
        << tx3 << QStringList{Multiple, "cbPersonalityChannel=2"} << "btnReadRDMFeature"
        << bytes({250, 7, 21, 16, 18, 0, 56}) << read;
    // Single-address mode applies to reads too: the selector says CH03, the frame asks 16 + 0.
    QTest::newRow("TX3 level read, single address")
        << tx3 << QStringList{"cbPersonalityChannel=2"} << "btnReadRDMFeature"
        << bytes({250, 7, 21, 16, 16, 0, 54}) << read;
    // 1500 = 5 * 256 + 220. The current has its own channel selector, which the address mode does
    // not affect: CH03 is sent as 2 although Multiple is not set.
    QTest::newRow("TX3 current 1500, CH03")
        << tx3 << QStringList{"cbChannel=3", "lineEditCurrent=1500"} << "btnCurrentPrgramming"
        << bytes({250, 8, 21, 41, 2, 5, 220, 35}) << "Current program successfully";
    // The current selector has All at index 0, so its indices lie one above those of the level and
    // address selectors. All and CH01 send the same frame, with channel 0.
    QTest::newRow("TX3 current 1500, All")
        << tx3 << QStringList{"cbChannel=0", "lineEditCurrent=1500"} << "btnCurrentPrgramming"
        << bytes({250, 8, 21, 41, 0, 5, 220, 33}) << "Current program successfully";
    QTest::newRow("TX3 current 1500, CH01")
        << tx3 << QStringList{"cbChannel=1", "lineEditCurrent=1500"} << "btnCurrentPrgramming"
        << bytes({250, 8, 21, 41, 0, 5, 220, 33}) << "Current program successfully";
    // Text that is no number is sent as 1200 = 4 * 256 + 176.
    QTest::newRow("TX3 current abc") << tx3 << QStringList{"lineEditCurrent=abc"} << "btnCurrentPrgramming"
                                     << bytes({250, 8, 21, 41, 0, 4, 176, 244})
                                     << "Current program successfully";
    // Above the upper limit, so 2000 = 7 * 256 + 208 goes out.
    QTest::newRow("TX3 current 3000")
        << tx3 << QStringList{"lineEditCurrent=3000"} << "btnCurrentPrgramming"
        << bytes({250, 8, 21, 41, 0, 7, 208, 23}) << "Current program successfully";
    QTest::newRow("TX3 current read, CH02") << tx3 << QStringList{"cbChannel=2"} << "btnCurrentPrgrammingRead"
                                            << bytes({250, 7, 21, 41, 17, 0, 80}) << read;
    // Setting the selector sends nothing by itself; the mode reaches the driver with this button,
    // as the value 1 in byte 5.
    QTest::newRow("TX3 address mode write") << tx3 << QStringList{Multiple} << "btnWritePersonality"
                                            << bytes({250, 7, 21, 0, 0, 1, 23}) << written;
    QTest::newRow("TX3 address mode read")
        << tx3 << QStringList() << "btnReadPersonality" << bytes({250, 7, 21, 0, 16, 0, 38}) << read;

    // TX2 numbers its second channel 2, where TX3 uses 1. The selector index is 1 on both, so an
    // index passed straight through would address the wrong channel here.
    QTest::newRow("TX2 address 300, CH02")
        << tx2 << QStringList{Multiple, "cbDeviceAddr=1", "spinBoxAddress=300"} << "btnWriteRDMAddr"
        << bytes({250, 8, 21, 1, 2, 1, 44, 71}) << written;
    QTest::newRow("TX2 address read, CH02") << tx2 << QStringList{Multiple, "cbDeviceAddr=1"}
                                            << "btnReadRDMAddr" << bytes({250, 7, 21, 1, 18, 0, 41}) << read;
    QTest::newRow("TX2 level 128, CH02")
        << tx2 << QStringList{Multiple, "cbPersonalityChannel=1", "spinDefaultlevel=128"}
        << "btnWriteRDMFeature" << bytes({250, 7, 21, 16, 2, 128, 168}) << written;
    QTest::newRow("TX2 level read, CH02")
        << tx2 << QStringList{Multiple, "cbPersonalityChannel=1"} << "btnReadRDMFeature"
        << bytes({250, 7, 21, 16, 18, 0, 56}) << read;
    // The current follows the same TX2 numbering: CH02 is sent as 2 and CH01, in the next row, as
    // 0.
    QTest::newRow("TX2 current 1500, CH02")
        << tx2 << QStringList{"cbChannel=2", "lineEditCurrent=1500"} << "btnCurrentPrgramming"
        << bytes({250, 8, 21, 41, 2, 5, 220, 35}) << "Current program successfully";
    QTest::newRow("TX2 current 1500, CH01")
        << tx2 << QStringList{"cbChannel=1", "lineEditCurrent=1500"} << "btnCurrentPrgramming"
        << bytes({250, 8, 21, 41, 0, 5, 220, 33}) << "Current program successfully";
    QTest::newRow("TX2 current read, CH02") << tx2 << QStringList{"cbChannel=2"} << "btnCurrentPrgrammingRead"
                                            << bytes({250, 7, 21, 41, 18, 0, 81}) << read;

    // TX1 rows choose no channel and expect channel 0 throughout. Their status texts are longer
    // and name the parameter.
    QTest::newRow("TX1 level 128") << tx1 << QStringList{"spinDefaultlevel=128"} << "btnWriteRDMFeature"
                                   << bytes({250, 7, 21, 16, 0, 128, 166})
                                   << "Write DMX512 default level successfully.";
    QTest::newRow("TX1 level read") << tx1 << QStringList() << "btnReadRDMFeature"
                                    << bytes({250, 7, 21, 16, 16, 0, 54})
                                    << "Read DMX512 default level successfully.";
    QTest::newRow("TX1 address 300") << tx1 << QStringList{"spinBoxAddress=300"} << "btnWriteRDMAddr"
                                     << bytes({250, 8, 21, 1, 0, 1, 44, 69})
                                     << "Write DMX512 address successfully.";
    QTest::newRow("TX1 address read")
        << tx1 << QStringList() << "btnReadRDMAddr" << bytes({250, 7, 21, 1, 16, 0, 39})
        << "Read DMX512 address successfully.";
    // 650 lies below the lower limit, so 700 = 2 * 256 + 188 is sent.
    QTest::newRow("TX1 current 650") << tx1 << QStringList{"lineEditCurrent=650"} << "btnCurrentPrgramming"
                                     << bytes({250, 8, 21, 41, 0, 2, 188, 254})
                                     << "Current programming successfully.";
    // An empty field counts as no number and gives 1200, not the lower limit.
    QTest::newRow("TX1 current empty")
        << tx1 << QStringList{"lineEditCurrent="} << "btnCurrentPrgramming"
        << bytes({250, 8, 21, 41, 0, 4, 176, 244}) << "Current programming successfully.";
    QTest::newRow("TX1 current read")
        << tx1 << QStringList() << "btnCurrentPrgrammingRead" << bytes({250, 7, 21, 41, 16, 0, 79})
        << "Read programmed current successfully.";
}

void TestParameterOps::framesOnTheWire() {
    QFETCH(SimModel, model);
    QFETCH(QStringList, setup);
    QFETCH(QString, button);
    QFETCH(QByteArray, frame);
    QFETCH(QString, status);
    DriverRig rig(model);
    rig.open(true, 0);
    rig.set(setup);
    rig.click(button);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), status, OpBoundMs);
    // The whole list is compared, so an additional frame, sent while opening or filling the form
    // or as a needless retry, fails the row as well.
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>({frame}));
}

// In single-address mode every channel is channel 1: the address selector and the write's
// level selector go back to CH01 and are disabled; a level read leaves its selector alone.
void TestParameterOps::singleAddressModeUsesChannel1() {
    // The mode is not set here: a freshly opened window is in single-address mode with its channel
    // selectors still enabled, and the operations themselves have to enforce channel 1.
    DriverRig rig(SimModel::TX3);
    rig.open(true, 0);
    auto* address = rig.find<QComboBox>("cbDeviceAddr");
    auto* level = rig.find<QComboBox>("cbPersonalityChannel");
    address->setCurrentIndex(2);
    level->setCurrentIndex(2);
    rig.click("btnReadRDMFeature");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read successfully"), OpBoundMs);
    QCOMPARE(level->currentIndex(), 2);
    QVERIFY(level->isEnabled());
    rig.click("btnWriteRDMFeature");
    // Reads and writes alternate in this test, so each wait is for a text that differs from the
    // one left by the step before. Two reads in a row would let the second wait pass at once.
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write successfully"), OpBoundMs);
    QCOMPARE(level->currentIndex(), 0);
    QVERIFY(!level->isEnabled());
    // The level is the 255 the form opens with, sent to channel 0 even though CH03 was chosen.
    QCOMPARE(rig.tool.hostFrames().last(), bytes({250, 7, 21, 16, 0, 255, 37}));
    rig.click("btnReadRDMAddr");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read successfully"), OpBoundMs);
    // For the address a read is enough to reset and disable the selector, in contrast to the level
    // read above.
    QCOMPARE(address->currentIndex(), 0);
    QVERIFY(!address->isEnabled());
    QCOMPARE(rig.tool.hostFrames().last(), bytes({250, 7, 21, 1, 16, 0, 39}));
}

// The address mode decides whether the channel selectors of level and address are usable.
void TestParameterOps::addressModeRule() {
    // TX1 is left out: the tests here use no address mode selector in its window.
    for (SimModel model : {SimModel::TX3, SimModel::TX2}) {
        DriverRig rig(model);
        rig.open(true, 0);
        auto* mode = rig.find<QComboBox>("cbPersonality");
        auto* level = rig.find<QComboBox>("cbPersonalityChannel");
        auto* address = rig.find<QComboBox>("cbDeviceAddr");
        level->setCurrentIndex(1);
        address->setCurrentIndex(1);
        mode->setCurrentIndex(1); // selectors usable already: nothing changes
        QCOMPARE(level->currentIndex(), 1);
        QVERIFY(level->isEnabled() && address->isEnabled());
        // Going to single address resets both selectors before they are locked, so a disabled
        // selector does not keep showing a channel that is not used.
        mode->setCurrentIndex(0);
        QCOMPARE(level->currentIndex(), 0);
        QCOMPARE(address->currentIndex(), 0);
        QVERIFY(!level->isEnabled() && !address->isEnabled());
        // A disabled combo box can still be changed from code. Returning to multiple addresses
        // must start from CH01 again, whatever index was left in the locked selector.
        level->setCurrentIndex(1);
        mode->setCurrentIndex(1);
        QCOMPARE(level->currentIndex(), 0);
        QVERIFY(level->isEnabled() && address->isEnabled());
        // Switching the mode is a matter for the form alone; the driver hears of it when the
        // mode's Write button is pressed.
        QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>());
    }
}

// The channel column is the number the driver stores the value under, not the selector's index:
// CH03 is 2 on TX3, and CH02 is 1 on TX3 but 2 on TX2.
void TestParameterOps::readsShowTheAnswer_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QString>("status");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;
    const QString ok = "Read successfully";
    // Qt Test checks a value's type against its column, hence the int casts of the parameter
    // constants.
    QTest::newRow("TX3 address CH03") << tx3 << int(ParamDmxAddress) << 2 << 77
                                      << QStringList{Multiple, "cbDeviceAddr=2"} << "btnReadRDMAddr"
                                      << "spinBoxAddress"
                                      << "77" << ok;
    // The answer lies outside the address range of 1 to 512, and the field shows the nearest end
    // while the read still counts as successful.
    QTest::newRow("TX3 address 600 shows 512")
        << tx3 << int(ParamDmxAddress) << 0 << 600 << QStringList() << "btnReadRDMAddr"
        << "spinBoxAddress"
        << "512" << ok;
    // The field is set to 9 first. The 1 shown afterwards then has to come from the read and not
    // from the value the form opens with.
    QTest::newRow("TX3 address 0 shows 1")
        << tx3 << int(ParamDmxAddress) << 0 << 0 << QStringList{"spinBoxAddress=9"} << "btnReadRDMAddr"
        << "spinBoxAddress"
        << "1" << ok;
    QTest::newRow("TX3 level CH02") << tx3 << int(ParamPowerOnLevel) << 1 << 42
                                    << QStringList{Multiple, "cbPersonalityChannel=1"} << "btnReadRDMFeature"
                                    << "spinDefaultlevel"
                                    << "42" << ok;
    // Same selector index as in the TX3 row above, but the value sits under channel 2, so asking
    // channel 1 would miss the 42.
    QTest::newRow("TX2 level CH02") << tx2 << int(ParamPowerOnLevel) << 2 << 42
                                    << QStringList{Multiple, "cbPersonalityChannel=1"} << "btnReadRDMFeature"
                                    << "spinDefaultlevel"
                                    << "42" << ok;
    QTest::newRow("TX3 current CH02") << tx3 << int(ParamOutputCurrent) << 1 << 1500
                                      << QStringList{"cbChannel=2"} << "btnCurrentPrgrammingRead"
                                      << "lineEditCurrent"
                                      << "1500" << ok;
    QTest::newRow("TX2 current CH02") << tx2 << int(ParamOutputCurrent) << 2 << 900
                                      << QStringList{"cbChannel=2"} << "btnCurrentPrgrammingRead"
                                      << "lineEditCurrent"
                                      << "900" << ok;
    QTest::newRow("TX3 address mode 1")
        << tx3 << int(ParamAddressMode) << 0 << 1 << QStringList() << "btnReadPersonality"
        << "cbPersonality"
        << "Multiple address" << ok;
    // Multiple is chosen first so that the read has something to change back.
    QTest::newRow("TX3 address mode 0")
        << tx3 << int(ParamAddressMode) << 0 << 0 << QStringList{Multiple} << "btnReadPersonality"
        << "cbPersonality"
        << "Single address" << ok;
    // The driver answers 2, which is no index of a two-entry choice; it has to be shown as
    // multiple, just like 1.
    QTest::newRow("TX2 address mode 2 is multiple")
        << tx2 << int(ParamAddressMode) << 0 << 2 << QStringList() << "btnReadPersonality"
        << "cbPersonality"
        << "Multiple address" << ok;
    QTest::newRow("TX1 level") << tx1 << int(ParamPowerOnLevel) << 0 << 17 << QStringList()
                               << "btnReadRDMFeature"
                               << "spinDefaultlevel"
                               << "17"
                               << "Read DMX512 default level successfully.";
    QTest::newRow("TX1 address") << tx1 << int(ParamDmxAddress) << 0 << 300 << QStringList()
                                 << "btnReadRDMAddr"
                                 << "spinBoxAddress"
                                 << "300"
                                 << "Read DMX512 address successfully.";
    // The field is given another valid current first, so the 1200 shown is the driver's.
    QTest::newRow("TX1 current 1200") << tx1 << int(ParamOutputCurrent) << 0 << 1200
                                      << QStringList{"lineEditCurrent=2000"} << "btnCurrentPrgrammingRead"
                                      << "lineEditCurrent"
                                      << "1200"
                                      << "Read programmed current successfully.";
}

void TestParameterOps::readsShowTheAnswer() {
    QFETCH(SimModel, model);
    QFETCH(int, param);
    QFETCH(int, channel);
    QFETCH(int, value);
    QFETCH(QStringList, setup);
    QFETCH(QString, button);
    QFETCH(QString, widget);
    QFETCH(QString, shows);
    QFETCH(QString, status);
    DriverRig rig(model);
    // Stored before the window opens and for the one channel under test, so a read sent to another
    // channel does not find this value.
    rig.tool.setParam(quint8(param), channel, 0, quint32(value));
    rig.open(true, 0);
    rig.set(setup);
    rig.click(button);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), status, OpBoundMs);
    QCOMPARE(rig.shown(widget), shows);
    QVERIFY(rig.button(button)->isEnabled());
    // The idle text is "Read" on all models, although TX3 and TX2 show "Reading" while the answer
    // is awaited.
    QCOMPARE(rig.button(button)->text(), QStringLiteral("Read"));
}

void TestParameterOps::failuresShowTheirText_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;
    // TX3 and TX2 share their texts, so one loop makes their 16 rows. TX1 follows with six rows of
    // its own, with no address mode among them.
    for (SimModel m : {tx3, tx2}) {
        const QString name = modelName(m);
        // newRow copies its tag, so the temporary string behind qPrintable may vanish after the
        // statement.
        QTest::newRow(qPrintable(name + " address mode write")) << m << "btnWritePersonality"
                                                                << "Write"
                                                                << "Write failed";
        QTest::newRow(qPrintable(name + " address mode read")) << m << "btnReadPersonality"
                                                               << "Read"
                                                               << "Read failed";
        QTest::newRow(qPrintable(name + " level write")) << m << "btnWriteRDMFeature"
                                                         << "Write"
                                                         << "Write failed";
        QTest::newRow(qPrintable(name + " level read")) << m << "btnReadRDMFeature"
                                                        << "Read"
                                                        << "Read failed";
        QTest::newRow(qPrintable(name + " address write")) << m << "btnWriteRDMAddr"
                                                           << "Write"
                                                           << "Write failed";
        QTest::newRow(qPrintable(name + " address read")) << m << "btnReadRDMAddr"
                                                          << "Read"
                                                          << "Read failed";
        // The current write has a failure text of its own; the other writes of these models report
        // "Write failed".
        QTest::newRow(qPrintable(name + " current write")) << m << "btnCurrentPrgramming"
                                                           << "Write"
                                                           << "Current program failed";
        QTest::newRow(qPrintable(name + " current read")) << m << "btnCurrentPrgrammingRead"
                                                          << "Read"
                                                          << "Read failed";
    }
    QTest::newRow("TX1 level write") << tx1 << "btnWriteRDMFeature"
                                     << "Write"
                                     << "Write DMX512 default level failed.";
    QTest::newRow("TX1 level read") << tx1 << "btnReadRDMFeature"
                                    << "Read"
                                    << "Read DMX512 default level failed.";
    QTest::newRow("TX1 address write") << tx1 << "btnWriteRDMAddr"
                                       << "Write"
                                       << "Write DMX512 address failed.";
    QTest::newRow("TX1 address read") << tx1 << "btnReadRDMAddr"
                                      << "Read"
                                      << "Read DMX512 address failed.";
    QTest::newRow("TX1 current write") << tx1 << "btnCurrentPrgramming"
                                       << "Write"
                                       << "Current programming failed.";
    QTest::newRow("TX1 current read") << tx1 << "btnCurrentPrgrammingRead"
                                      << "Read"
                                      << "Read programmed current failed.";
}

// A driver that refuses both attempts: the failure text, the widgets as they were, the button back.
// The refused answers still carry the driver's values, each different from what the form shows,
// so a window that took a value from a refused answer shows it in one of the widgets.
void TestParameterOps::failuresShowTheirText() {
    QFETCH(SimModel, model);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, status);
    DriverRig rig(model);
    // Setting channels 0 to 3 covers the numbering of all models, so whichever channel a read
    // asks, its refused answer carries values that differ from the form.
    for (int channel = 0; channel <= 3; ++channel) {
        rig.tool.setParam(ParamDmxAddress, channel, 0, 77);
        rig.tool.setParam(ParamPowerOnLevel, channel, 0, 9);
        rig.tool.setParam(ParamOutputCurrent, channel, 0, 900);
        rig.tool.setParam(ParamAddressMode, channel, 0, 1);
    }
    rig.open(true, 0);
    // These are the values the window opens with; the test does not set them. If a start value
    // changes in a window, this list has to change with it.
    QStringList form{"spinBoxAddress=1", "spinDefaultlevel=255", "lineEditCurrent=2000"};
    if (model != SimModel::TX1) form << "cbPersonality=Single address";
    // Without a count the fault stays in force, so the retry is refused like the first attempt.
    rig.tool.injectFault(SimFault::WrongFirstByte);
    rig.click(button);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), status, OpBoundMs);
    QCOMPARE(rig.tool.hostFrames().size(), 2); // the frame and its one retry
    QVERIFY(rig.button(button)->isEnabled());
    QCOMPARE(rig.button(button)->text(), text);
    QStringList shown;
    for (const QString& entry : form) {
        // The part before the equals sign is the widget's name. Rebuilding the entries in the same
        // form lets one comparison cover the whole form and name the widget that differs.
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        shown << name + QLatin1Char('=') + rig.shown(name);
    }
    QCOMPARE(shown, form);
}

// The models give feedback in two ways. TX3 and TX2 change the clicked button's text and leave its
// partner usable; TX1 keeps the text and disables both buttons of the group.
void TestParameterOps::buttonsWhileInFlight_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QString>("starter");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("busyText"); // the starter's text while in flight
    QTest::addColumn<bool>("partnerHeld"); // the other button of the group is disabled too
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("failText");
    QTest::newRow("TX3 address write") << SimModel::TX3 << "btnWriteRDMAddr"
                                       << "btnReadRDMAddr"
                                       << "Writing" << false << "Writing RDM address..."
                                       << "Write failed";
    QTest::newRow("TX3 current read") << SimModel::TX3 << "btnCurrentPrgrammingRead"
                                      << "btnCurrentPrgramming"
                                      << "Reading" << false << "Reading current programming..."
                                      << "Read failed";
    QTest::newRow("TX2 address mode write") << SimModel::TX2 << "btnWritePersonality"
                                            << "btnReadPersonality"
                                            << "Writing" << false << "Write operating mode ..."
                                            << "Write failed";
    QTest::newRow("TX2 level read") << SimModel::TX2 << "btnReadRDMFeature"
                                    << "btnWriteRDMFeature"
                                    << "Reading" << false << "Reading default level..."
                                    << "Read failed";
    QTest::newRow("TX1 level write") << SimModel::TX1 << "btnWriteRDMFeature"
                                     << "btnReadRDMFeature"
                                     << "Write" << true << "Write DMX512 default level."
                                     << "Write DMX512 default level failed.";
    QTest::newRow("TX1 current read") << SimModel::TX1 << "btnCurrentPrgrammingRead"
                                      << "btnCurrentPrgramming"
                                      << "Read" << true << "Read programmed current."
                                      << "Read programmed current failed.";
}

// While the link waits and retries, the operation's buttons stay held and the status keeps the
// start text; only the final state gives them back.
void TestParameterOps::buttonsWhileInFlight() {
    QFETCH(SimModel, model);
    QFETCH(QString, starter);
    QFETCH(QString, partner);
    QFETCH(QString, busyText);
    QFETCH(bool, partnerHeld);
    QFETCH(QString, startText);
    QFETCH(QString, failText);
    DriverRig rig(model);
    rig.open(true, 0);
    // Taken before the click, since the text may change with it and has to return at the end.
    const QString idleText = rig.button(starter)->text();
    // A driver that stays silent makes the link wait out both attempts, which leaves time to look
    // at the widgets in between.
    rig.tool.injectFault(SimFault::Silent);
    QSignalSpy states(rig.port.get(), &SerialPort::SigOPState);
    rig.click(starter);
    QVERIFY(!rig.button(starter)->isEnabled());
    QCOMPARE(rig.button(starter)->text(), busyText);
    // From here to the status check nothing waits: the click itself has to hold the buttons and
    // set the start text.
    QCOMPARE(rig.button(partner)->isEnabled(), !partnerHeld);
    QCOMPARE(rig.status(), startText);
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 2, OpBoundMs); // retry pending, retrying
    QVERIFY(!rig.button(starter)->isEnabled());
    QCOMPARE(rig.button(starter)->text(), busyText);
    QCOMPARE(rig.status(), startText);
    // A button that was released at the pending retry would already have failed the check above,
    // so this wait ends with the operation itself.
    QTRY_VERIFY_WITH_TIMEOUT(rig.button(starter)->isEnabled(), OpBoundMs);
    QCOMPARE(states.count(), 3);
    // The three states of a silent driver are retry pending, retrying and failed. The third one's
    // argument confirms that the release came with the failure.
    QCOMPARE(states.at(2).at(0).toInt(), int(OPStateFailed));
    QCOMPARE(rig.button(starter)->text(), idleText);
    QVERIFY(rig.button(partner)->isEnabled());
    QCOMPARE(rig.status(), failText);
}

// The fifteen entries run on each model, 45 rows in all. sent is the current in the frame, field
// the text left in the window; the two differ in form for "0800", which is sent as 800 but keeps
// its zero.
void TestParameterOps::currentClamp_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("field");
    struct Row {
        const char* typed;
        int sent;
        const char* field;
    };
    // Text other than plain digits gives 1200, and that includes a leading blank, a sign and
    // trailing letters. Digits are limited to 700 to 2000, with both ends kept as typed; the
    // number of twenty digits overflows 64 bits and must still end at 2000, not at 1200.
    const Row rows[] = {
        {"abc", 1200, "1200"},  {"", 1200, "1200"},     {" 900", 1200, "1200"},
        {"-800", 1200, "1200"}, {"12a", 1200, "1200"},  {"650", 700, "700"},
        {"699", 700, "700"},    {"0", 700, "700"},      {"700", 700, "700"},
        {"1500", 1500, "1500"}, {"0800", 800, "0800"},  {"2000", 2000, "2000"},
        {"2001", 2000, "2000"}, {"3000", 2000, "2000"}, {"99999999999999999999", 2000, "2000"},
    };
    // The typed text is part of the tag, in quotes, so that the empty entry and the one with a
    // blank can be told apart in a report.
    for (SimModel m : {SimModel::TX3, SimModel::TX2, SimModel::TX1})
        for (const Row& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1 '%2'").arg(modelName(m), r.typed)))
                << m << QString(r.typed) << r.sent << QString(r.field);
}

// Only 700 to 2000 mA ever reach the driver; a replaced value is shown in the field.
void TestParameterOps::currentClamp() {
    QFETCH(SimModel, model);
    QFETCH(QString, typed);
    QFETCH(int, sent);
    QFETCH(QString, field);
    DriverRig rig(model);
    rig.open(true, 0);
    rig.find<QLineEdit>("lineEditCurrent")->setText(typed);
    rig.click("btnCurrentPrgramming");
    // Checked straight after the click: the replacement is shown when the frame is built, not when
    // the driver acknowledges it.
    QCOMPARE(rig.find<QLineEdit>("lineEditCurrent")->text(), field);
    // Waiting for the button works for all three models, whose success texts differ.
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btnCurrentPrgramming")->isEnabled(), OpBoundMs);
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>({CMDCurrentProgramming(0, sent)}));
    // The driver's stored value is checked besides the frame, which shows that the write was also
    // accepted.
    QCOMPARE(rig.tool.param(ParamOutputCurrent, 0), quint32(sent));
}

// The reported values are the two ends of what two bytes can carry, 0 and 65535. Each should come
// back as the nearer limit, 700 or 2000.
void TestParameterOps::extremeCurrentShownThenClamped_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("reported"); // what the driver answers, in mA
    QTest::addColumn<QString>("readStatus");
    QTest::addColumn<QString>("clamped"); // the field once Write is pressed
    QTest::addColumn<QByteArray>("frame");
    // 700 = 2 * 256 + 188 and 2000 = 7 * 256 + 208, both for channel 0.
    const QByteArray low = bytes({250, 8, 21, 41, 0, 2, 188, 254}),
                     high = bytes({250, 8, 21, 41, 0, 7, 208, 23});
    for (SimModel m : {SimModel::TX3, SimModel::TX2, SimModel::TX1}) {
        // The read's text has to be right for the wait to end; TX1 has its own.
        const QString ok = m == SimModel::TX1 ? "Read programmed current successfully." : "Read successfully";
        QTest::addRow("%s 0 mA", modelName(m)) << m << 0 << ok << "700" << low;
        QTest::addRow("%s 65535 mA", modelName(m)) << m << 65535 << ok << "2000" << high;
    }
}

// A driver reporting a current outside 700 to 2000 mA: the field shows what it said, and the
// next Write sends the clamped value and shows it.
void TestParameterOps::extremeCurrentShownThenClamped() {
    QFETCH(SimModel, model);
    QFETCH(int, reported);
    QFETCH(QString, readStatus);
    QFETCH(QString, clamped);
    QFETCH(QByteArray, frame);
    DriverRig rig(model);
    rig.tool.setParam(ParamOutputCurrent, 0, 0, quint32(reported));
    rig.open(true, 0);
    rig.click("btnCurrentPrgrammingRead");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), readStatus, OpBoundMs);
    // A read does not limit the value, so the user sees what the driver really reported. 65535
    // also shows that the two bytes are not taken as a signed number, which would give -1.
    QCOMPARE(rig.shown("lineEditCurrent"), QString::number(reported));
    // The field still holds the reported value, so this click takes a number nobody typed through
    // the same clamp.
    rig.click("btnCurrentPrgramming");
    QCOMPARE(rig.shown("lineEditCurrent"), clamped);
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btnCurrentPrgramming")->isEnabled(), OpBoundMs);
    // Exactly two frames, the query and the write: correcting the field must not trigger a
    // transfer of its own.
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>({bytes({250, 7, 21, 41, 16, 0, 79}), frame}));
    QCOMPARE(rig.tool.param(ParamOutputCurrent, 0), quint32(clamped.toInt()));
}

// Eleven operations, each run with a driver that answers and with one that stays silent, make 22
// rows. The expected text is the same in both cases, as a broadcast write has no failure to
// report.
void TestParameterOps::broadcastTexts_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("text");
    // Holds what the two variants of an operation have in common; the loop at the end adds the
    // answered flag.
    struct Row {
        SimModel model;
        QStringList setup;
        const char* write;
        const char* read;
        QByteArray frame;
        QString text;
    };
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;
    const QString mode = "Write address mode in broadcast way.",
                  level = "Write default level in broadcast way.",
                  address = "Write DMX512 address in broadcast way.",
                  current = "Current program in broadcast way.";
    // Channels follow the same rules as with a single driver: the level goes to channel 0 without
    // Multiple, the current selector works without it, and TX2 sends its CH02 as 2.
    const Row rows[] = {
        {tx3,
         {Multiple},
         "btnWritePersonality",
         "btnReadPersonality",
         bytes({250, 7, 21, 0, 0, 1, 23}),
         mode},
        {tx3,
         {"spinDefaultlevel=128"},
         "btnWriteRDMFeature",
         "btnReadRDMFeature",
         bytes({250, 7, 21, 16, 0, 128, 166}),
         level},
        {tx3,
         {Multiple, "cbPersonalityChannel=2", "spinDefaultlevel=128"},
         "btnWriteRDMFeature",
         "btnReadRDMFeature",
         bytes({250, 7, 21, 16, 2, 128, 168}),
         level},
        {tx3,
         {"spinBoxAddress=300"},
         "btnWriteRDMAddr",
         "btnReadRDMAddr",
         bytes({250, 8, 21, 1, 0, 1, 44, 69}),
         address},
        {tx3,
         {"cbChannel=3", "lineEditCurrent=1500"},
         "btnCurrentPrgramming",
         "btnCurrentPrgrammingRead",
         bytes({250, 8, 21, 41, 2, 5, 220, 35}),
         current},
        {tx2,
         {Multiple},
         "btnWritePersonality",
         "btnReadPersonality",
         bytes({250, 7, 21, 0, 0, 1, 23}),
         mode},
        {tx2,
         {Multiple, "cbDeviceAddr=1", "spinBoxAddress=300"},
         "btnWriteRDMAddr",
         "btnReadRDMAddr",
         bytes({250, 8, 21, 1, 2, 1, 44, 71}),
         address},
        {tx2,
         {"cbChannel=2", "lineEditCurrent=1500"},
         "btnCurrentPrgramming",
         "btnCurrentPrgrammingRead",
         bytes({250, 8, 21, 41, 2, 5, 220, 35}),
         current},
        {tx1,
         {"spinDefaultlevel=128"},
         "btnWriteRDMFeature",
         "btnReadRDMFeature",
         bytes({250, 7, 21, 16, 0, 128, 166}),
         level},
        {tx1,
         {"spinBoxAddress=300"},
         "btnWriteRDMAddr",
         "btnReadRDMAddr",
         bytes({250, 8, 21, 1, 0, 1, 44, 69}),
         address},
        {tx1,
         {"lineEditCurrent=650"},
         "btnCurrentPrgramming",
         "btnCurrentPrgrammingRead",
         bytes({250, 8, 21, 41, 0, 2, 188, 254}),
         current},
    };
    // The setup is part of the tag because two TX3 rows use the same level button and differ just
    // in their setup.
    for (const Row& r : rows)
        for (bool answered : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3 (%4)")
                                         .arg(modelName(r.model), r.write, answered ? "answered" : "failed",
                                              r.setup.join(QLatin1String(", ")))))
                << r.model << r.setup << QString(r.write) << QString(r.read) << answered << r.frame << r.text;
}

// In broadcast mode a write sends the frame of the form's values, reports its broadcast text on
// state 3 and on state 4 alike; the write can be repeated and the read stays off.
void TestParameterOps::broadcastTexts() {
    QFETCH(SimModel, model);
    QFETCH(QStringList, setup);
    QFETCH(QString, write);
    QFETCH(QString, read);
    QFETCH(bool, answered);
    QFETCH(QByteArray, frame);
    QFETCH(QString, text);
    DriverRig rig(model);
    rig.open(false, 2);
    rig.set(setup);
    // The fault has no count, so it lasts through both rounds.
    if (!answered) rig.tool.injectFault(SimFault::Silent);
    QList<QByteArray> sent;
    // The second round shows that the first one left the Write button and the link ready for
    // another write.
    for (int round = 1; round <= 2; ++round) {
        rig.click(write);
        // The write holds its button in broadcast mode too, so the wait below does see it come
        // back.
        QVERIFY(!rig.button(write)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(), text, OpBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.button(write)->isEnabled(), OpBoundMs);
        QCOMPARE(rig.button(write)->text(), QStringLiteral("Write"));
        // The read button has to stay off after the write as well; giving back the whole group of
        // buttons would enable it by mistake.
        QVERIFY(!rig.button(read)->isEnabled());
        // The tool's record is not cleared between the rounds, so the expectation grows with it: a
        // silent driver ends at four frames, an answering one at two.
        sent << frame;
        if (!answered) sent << frame; // and its retry
        QCOMPARE(rig.tool.hostFrames(), sent);
        // Both rounds end with the same text. Without clearing the label, the second wait would be
        // met by the text of the first.
        rig.find<QLabel>("labelMsgStatus")->clear();
    }
}

// secondOutcome comes before firstOutcome because the second operation finishes first. The buttons
// column lists the buttons of all groups involved, partners included.
void TestParameterOps::overlappingOperationsEachFinish_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("buttons"); // all enabled at the end
    QTest::addColumn<QString>("secondOutcome");
    QTest::addColumn<QString>("firstOutcome");
    // Both operations belong to one group here, which is possible because a TX3 write leaves its
    // Read button usable.
    QTest::newRow("TX3 address write, then read")
        << SimModel::TX3 << "btnWriteRDMAddr"
        << "btnReadRDMAddr" << QStringList{"btnWriteRDMAddr", "btnReadRDMAddr"} << "Read successfully"
        << "Write successfully";
    QTest::newRow("TX2 current write, then level read")
        << SimModel::TX2 << "btnCurrentPrgramming"
        << "btnReadRDMFeature"
        << QStringList{"btnCurrentPrgramming", "btnCurrentPrgrammingRead", "btnWriteRDMFeature",
                       "btnReadRDMFeature"}
        << "Read successfully"
        << "Current program successfully";
    // On TX1 a level write disables the level read too, so the second operation has to come from
    // another group.
    QTest::newRow("TX1 level write, then address read")
        << SimModel::TX1 << "btnWriteRDMFeature"
        << "btnReadRDMAddr"
        << QStringList{"btnWriteRDMFeature", "btnReadRDMFeature", "btnWriteRDMAddr", "btnReadRDMAddr"}
        << "Read DMX512 address successfully."
        << "Write DMX512 default level successfully.";
}

// A second operation started while the first waits for its retry: each gets its own outcome,
// and every button comes back.
void TestParameterOps::overlappingOperationsEachFinish() {
    QFETCH(SimModel, model);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, buttons);
    QFETCH(QString, secondOutcome);
    QFETCH(QString, firstOutcome);
    DriverRig rig(model);
    rig.open(true, 0);
    QStringList idleTexts;
    for (const QString& b : buttons)
        idleTexts << rig.button(b)->text();
    // The single refusal is used up by the first operation, so the second one succeeds at its
    // first attempt.
    rig.tool.injectFault(SimFault::WrongFirstByte, 1);
    QSignalSpy states(rig.port.get(), &SerialPort::SigOPState);
    rig.click(first);
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 1, OpBoundMs); // the first waits for its retry
    // The start text of the first operation, kept to prove further down that the second outcome is
    // a different text and not a leftover.
    const QString firstStart = rig.status();
    rig.click(second);
    QTRY_VERIFY_WITH_TIMEOUT(rig.button(second)->isEnabled(), OpBoundMs); // the second is over
    QCOMPARE(rig.status(), secondOutcome);
    QVERIFY(secondOutcome != firstStart);
    // This needs the retry pause to outlast the whole second operation. A timing table with a
    // shorter pause would let the first finish early and fail here.
    QVERIFY(!rig.button(first)->isEnabled()); // the first still waits
    QTRY_VERIFY_WITH_TIMEOUT(rig.button(first)->isEnabled(), OpBoundMs);
    // The status shows whichever operation ended last, so the text of the second is replaced by
    // that of the first.
    QCOMPARE(rig.status(), firstOutcome);
    QStringList texts;
    for (const QString& b : buttons) {
        QVERIFY2(rig.button(b)->isEnabled(), qPrintable(b));
        texts << rig.button(b)->text();
    }
    QCOMPARE(texts, idleTexts);
    // The first attempt, the second operation's frame and the retry of the first. A fourth frame
    // would mean that the second was retried as well.
    QCOMPARE(rig.tool.hostFrames().size(), 3);
}

// The wait is the number of polls the link grants an answer. It is set per operation and does not
// follow the model alone: TX1 waits 10 for an address write but 5 for an address read, and a
// current write gets 10 on TX3 but 5 on TX1.
void TestParameterOps::waitCounts_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("wait");
    const SimModel tx3 = SimModel::TX3, tx1 = SimModel::TX1;
    QTest::newRow("TX3 address mode write") << tx3 << "btnWritePersonality" << 10;
    QTest::newRow("TX3 address mode read") << tx3 << "btnReadPersonality" << 10;
    QTest::newRow("TX3 level write") << tx3 << "btnWriteRDMFeature" << 10;
    QTest::newRow("TX3 level read") << tx3 << "btnReadRDMFeature" << 10;
    QTest::newRow("TX3 address write") << tx3 << "btnWriteRDMAddr" << 10;
    QTest::newRow("TX3 address read") << tx3 << "btnReadRDMAddr" << 10;
    QTest::newRow("TX3 current write") << tx3 << "btnCurrentPrgramming" << 10;
    QTest::newRow("TX3 current read") << tx3 << "btnCurrentPrgrammingRead" << 5;
    QTest::newRow("TX2 current read") << SimModel::TX2 << "btnCurrentPrgrammingRead" << 5;
    QTest::newRow("TX1 level write") << tx1 << "btnWriteRDMFeature" << 10;
    QTest::newRow("TX1 level read") << tx1 << "btnReadRDMFeature" << 10;
    QTest::newRow("TX1 address write") << tx1 << "btnWriteRDMAddr" << 10;
    QTest::newRow("TX1 address read") << tx1 << "btnReadRDMAddr" << 5;
    QTest::newRow("TX1 current write") << tx1 << "btnCurrentPrgramming" << 5;
    QTest::newRow("TX1 current read") << tx1 << "btnCurrentPrgrammingRead" << 5;
}

// The wait count, seen from outside: with polls of 40 ms an answer 300 ms late is in time for a
// wait of 10 polls (400 ms) and too late for one of 5 (200 ms), whose first attempt then fails.
// The margins of 100 ms either way hold under load: a poll that overruns only makes its wait
// longer, and the late answer would need five overruns of 20 ms each to be caught.
void TestParameterOps::waitCounts() {
    QFETCH(SimModel, model);
    QFETCH(QString, button);
    QFETCH(int, wait);
    // Starts from the default table, not the shortened one that init has set, because the delay of
    // 300 ms is real time.
    Timing t;
    t.pollMs = 40;
    setTiming(t);
    DriverRig rig(model);
    rig.open(true, 0);
    // Applies to one answer, with no particular frame named, and delays it by 300 ms.
    rig.tool.injectFault(SimFault::Late, 1, {}, 300);
    QSignalSpy states(rig.port.get(), &SerialPort::SigOPState);
    rig.click(button);
    // Returns at the first state the link reports, which is the one that matters; what follows a
    // retry is not looked at.
    QVERIFY(states.wait(2000));
    // Only 10 and 5 fit this check. Any other count would be expected to time out, and 8 polls,
    // for example, make 320 ms, which is too close to the delay to give a stable result.
    QCOMPARE(states.at(0).at(0).toInt(), wait == 10 ? int(OPStateAcked) : int(OPStateRetryPending));
}

// Each of these test sources gets a main function of its own here, so they are built as separate
// programs.
QTEST_MAIN(TestParameterOps)
#include "tst_parameterops.moc"
