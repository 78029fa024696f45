/*
 * Drives the detection dialog against a simulated tool and compares what the user sees (log,
 * button, combo box, indicators) with the frames that reached the tool. A detection first reads
 * the product index and, if that fails, asks whether the driver is in its bootloader; either step
 * may be tried twice. Exchanges run while the event loop turns, so the tests click, check the
 * immediate state, then wait with QTRY macros for the button to come back. The timing set before a
 * SimProgram is built decides how long the failures take.
 */
#include "detectionlog.h"
#include "frames.h"
#include "simprogram.h"
#include "testsupport.h"

#include <QtTest>

using namespace frames;

namespace {

// Filter for injectFault: the fault is spent on the product read alone, so the tool check and the
// bootloader check go through untouched.
bool isProductRead(const QByteArray& f) {
    return f == CMDReadProductIndex();
}

// Milliseconds between the time stamps of the first lines carrying two messages.
int msBetween(const WinScanDriver& dialog, const QString& from, const QString& to) {
    QTime a, b;
    for (const QString& line : dialog.uiScanDriverType->textBrowserLog->toPlainText().split('\n')) {
        const QTime at = QTime::fromString(line.left(12), QStringLiteral("hh:mm:ss.zzz"));
        if (!a.isValid() && line.mid(13) == from) a = at;
        if (!b.isValid() && line.mid(13) == to) b = at;
    }
    if (!a.isValid() || !b.isValid()) return -1;
    const int ms = a.msecsTo(b);
    // The stamps carry no date, so a run across midnight gives a negative difference: 23:59:59.900
    // to 00:00:00.100 is -86399800 ms, and adding a day's 86400000 gives the true 200.
    return ms < 0 ? ms + 24 * 3600 * 1000 : ms;
}
} // namespace

// Detection: the product index read, the bootloader check, Broadcast, and the tool lost midway.
class TestDetection : public QObject {
    Q_OBJECT
private slots:
    // Qt calls init and cleanup around each data row as well as each test function, so a test that
    // sets its own timing does not pass it on to the next.
    void init() { setTiming(shellTiming()); }
    void cleanup() { setTiming(Timing()); }
    void outcomes_data();
    void outcomes();
    void productReadFailsAfterAboutSixAndAHalfSeconds();
    void broadcastBeforeAnyTool();
    void failedDetectionAfterASuccessfulOne();
    void toolLostDuringADetection();
    void otherListenersKeepTheirStates();
};

// The driverType codes and the combo box positions are separate numberings: TX3 is code 1 at index
// 0, TX2 code 3 at index 1, TX1 code 2 at index 2. Code 0 stands for an unrecognized product, 254
// for update mode and 255 for no result. The frames column leaves out the tool check, which
// outcomes() puts in front.
void TestDetection::outcomes_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("inBootloader");
    QTest::addColumn<bool>("powered");
    QTest::addColumn<int>("product");      // -1: the model's own
    QTest::addColumn<int>("productFault"); // -1: none; else one SimFault on the first product read
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("driverType");
    QTest::addColumn<int>("comboIndex");
    QTest::addColumn<bool>("driverLed");
    QTest::addColumn<bool>("typeLed");
    QTest::addColumn<QList<QByteArray>>("frames");

    const QByteArray rpi = CMDReadProductIndex(), cbm = CMDCheckBootloaderMode();
    const int tx3 = int(SimModel::TX3), tx2 = int(SimModel::TX2), tx1 = int(SimModel::TX1);
    // The tail shared by the rows whose bootloader check fails as well: its own first failure and
    // retry, then the request to choose by hand.
    const QStringList bootCheckFails{FirstFailed, TryAgain, "Can not check the driver type.",
                                     "Please choose the driver manually."};

    QTest::newRow("three-channel") << tx3 << false << true << -1 << -1
                                   << QStringList{Start, "DRELVO-TX3 has been detected."} << 1 << 0 << true
                                   << true << QList<QByteArray>{rpi};
    QTest::newRow("two-channel") << tx2 << false << true << -1 << -1
                                 << QStringList{Start, "DRELVO-TX2 has been detected."} << 3 << 1 << true
                                 << true << QList<QByteArray>{rpi};
    QTest::newRow("single-channel") << tx1 << false << true << -1 << -1
                                    << QStringList{Start, "DRELVO-TX1 has been detected."} << 2 << 2 << true
                                    << true << QList<QByteArray>{rpi};
    // The driver did answer, so both indicators go on although the index matches no model, and no
    // bootloader check follows.
    QTest::newRow("unknown product") << tx3 << false << true << 0x0101 << -1
                                     << QStringList{Start, "Could not recognize the driver type.",
                                                    "Please choose the driver type manually."}
                                     << 0 << 0 << true << true << QList<QByteArray>{rpi};
    // The fault swallows one read only; the second is answered, so the product frame appears twice
    // and detection ends as usual.
    QTest::newRow("answered on the retry")
        << tx2 << false << true << -1 << int(SimFault::Silent)
        << QStringList{Start, FirstFailed, TryAgain, "DRELVO-TX2 has been detected."} << 3 << 1 << true
        << true << QList<QByteArray>{rpi, rpi};
    // A driver in the bootloader leaves both product reads unanswered but answers the first
    // bootloader check: three frames in all. It counts as connected, with its type still unknown.
    QTest::newRow("in the bootloader")
        << tx3 << true << true << -1 << -1
        << QStringList{Start,     FirstFailed,   TryAgain,
                       NotNormal, CheckUpdating, "The driver is in update mode."}
        << 254 << 0 << true << false << QList<QByteArray>{rpi, rpi, cbm};
    // Both steps use up their two tries, which makes four frames. The + binds tighter than <<, so
    // the two lists are joined before the row receives them.
    QTest::newRow("no answer at all")
        << tx3 << false << false << -1 << -1
        << QStringList{Start, FirstFailed, TryAgain, NotNormal, CheckUpdating} + bootCheckFails << 255 << 0
        << false << false << QList<QByteArray>{rpi, rpi, cbm, cbm};
    // An answer too short to hold the product index is a failed read.
    QTest::newRow("answer too short") << tx3 << false << true << -1 << int(SimFault::Short)
                                      << QStringList{Start, NotNormal, CheckUpdating} + bootCheckFails << 255
                                      << 0 << false << false << QList<QByteArray>{rpi, cbm, cbm};
}

void TestDetection::outcomes() {
    QFETCH(int, model);
    QFETCH(bool, inBootloader);
    QFETCH(bool, powered);
    QFETCH(int, product);
    QFETCH(int, productFault);
    QFETCH(QStringList, log);
    QFETCH(int, driverType);
    QFETCH(int, comboIndex);
    QFETCH(bool, driverLed);
    QFETCH(bool, typeLed);
    QFETCH(QList<QByteArray>, frames);

    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    p.tool.setDrivers(SimModel(model), 1, inBootloader);
    // The index is split into two bytes: 0x0101 gives high 1 and low 1. The driver is read,
    // changed and written back so that its other fields stay as setDrivers left them.
    if (product >= 0) {
        SimDriver d = p.tool.driver(0);
        d.productHigh = quint8(product >> 8);
        d.productLow = quint8(product);
        p.tool.setDriver(0, d);
    }
    p.tool.setPower(powered);
    if (productFault >= 0) p.tool.injectFault(SimFault(productFault), 1, isProductRead);
    Ui_DialogScanForDrivers& ui = p.ui();

    // The click only starts the detection. The checks right after it see the waiting state because
    // no event loop has run in between to deliver an answer.
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QCOMPARE(ui.ButtonDriverType->text(), QString("Detecting..."));
    QVERIFY(!ui.ButtonDriverType->isEnabled());
    QVERIFY(!ui.ComBoxDriverType->isEnabled());
    QVERIFY(p.dialog().isVisible()); // "Detect" opens nothing

    // The button being enabled again marks the end of the detection, so everything below is
    // compared only after this wait.
    QTRY_VERIFY(ui.ButtonDriverType->isEnabled());
    QCOMPARE(ui.ButtonDriverType->text(), QString("OK"));
    QCOMPARE(logAfter(p.dialog(), ToolFound), log);
    QCOMPARE(p.dialog().DriverType, driverType);
    QCOMPARE(ui.ComBoxDriverType->currentIndex(), comboIndex);
    QVERIFY(ui.ComBoxDriverType->isEnabled());
    QCOMPARE(ui.btnStateDriverConnected->isEnabled(), driverLed);
    QCOMPARE(ui.btnStateDriverType->isEnabled(), typeLed);
    QVERIFY(ui.btnStateToolConnected->isEnabled());
    // The tool check comes from the search at start-up, before the click; an extra or missing
    // retry would show up in this list.
    QCOMPARE(p.tool.hostFrames(), QList<QByteArray>{CMDCheckTool()} + frames);
}

void TestDetection::productReadFailsAfterAboutSixAndAHalfSeconds() {
    // Replaces the short timing from init() with the default one, before the program is built,
    // since this test measures real durations.
    setTiming(Timing());
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    p.tool.setDrivers(SimModel::TX3, 1, true);
    Ui_DialogScanForDrivers& ui = p.ui();
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);

    // The wait ends as soon as the message appears, while the bootloader check is still running;
    // the checks below depend on that moment.
    QTRY_VERIFY_WITH_TIMEOUT(logMessages(p.dialog()).contains(NotNormal), 10000);
    // While the bootloader check runs, both driver indicators are red and the button waits.
    QVERIFY(!ui.btnStateDriverConnected->isEnabled());
    QVERIFY(!ui.btnStateDriverType->isEnabled());
    QCOMPARE(ui.ButtonDriverType->text(), QString("Detecting..."));
    const int ms = msBetween(p.dialog(), Start, NotNormal);
    QVERIFY2(ms >= 6000 && ms <= 7000, qPrintable(QString::number(ms)));

    QTRY_VERIFY_WITH_TIMEOUT(ui.ButtonDriverType->isEnabled(), 3000);
    QCOMPARE(logAfter(p.dialog(), CheckUpdating), QStringList{"The driver is in update mode."});
    QVERIFY(ui.btnStateDriverConnected->isEnabled());
    QVERIFY(!ui.btnStateDriverType->isEnabled());
}

// The button's two properties have separate sources: its text follows the Broadcast box (OK when
// ticked, Detect when not), and whether it is enabled follows the presence of the tool.
void TestDetection::broadcastBeforeAnyTool() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, false);
    Ui_DialogScanForDrivers& ui = p.ui();
    ui.checkBoxCommWay->click();
    QCOMPARE(ui.ButtonDriverType->text(), QString("OK"));
    QVERIFY(!ui.ButtonDriverType->isEnabled());
    QVERIFY(ui.ComBoxDriverType->isEnabled());
    QCOMPARE(
        logAfter(p.dialog(), "Can not find the tool."),
        (QStringList{"Configure the GUI into broadcast way.", "Please choose the driver type manually."}));

    // A press on the disabled button does nothing.
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QVERIFY(p.dialog().isVisible());

    ui.checkBoxCommWay->click();
    QCOMPARE(ui.ButtonDriverType->text(), QString("Detect"));
    QVERIFY(!ui.ButtonDriverType->isEnabled());
    QVERIFY(!ui.ComBoxDriverType->isEnabled());
    QCOMPARE(logMessages(p.dialog()).last(), ToolFound);
    // With no tool plugged in, neither ticking nor unticking may send a frame.
    QVERIFY(p.tool.hostFrames().isEmpty());

    // Ticked when the tool turns up: the button comes ready to confirm.
    ui.checkBoxCommWay->click();
    p.tool.setToolPlugged(true);
    QTRY_VERIFY(ui.ButtonDriverType->isEnabled());
    QCOMPARE(ui.ButtonDriverType->text(), QString("OK"));
    QVERIFY(ui.checkBoxCommWay->isChecked());
}

void TestDetection::failedDetectionAfterASuccessfulOne() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    p.tool.setDrivers(SimModel::TX1);
    Ui_DialogScanForDrivers& ui = p.ui();
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE(ui.ButtonDriverType->text(), QString("OK"));
    QCOMPARE(p.dialog().DriverType, 2);

    // After a success the button says OK, and a press would confirm. Ticking and unticking
    // Broadcast brings Detect back, so that a second detection can start.
    ui.checkBoxCommWay->click();
    ui.checkBoxCommWay->click();
    QCOMPARE(ui.ButtonDriverType->text(), QString("Detect"));
    p.tool.setPower(false);
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE(ui.ButtonDriverType->text(), QString("OK"));
    QCOMPARE(p.dialog().DriverType, 255);
    // Index 2 is left over from the TX1 found before: a failed detection resets DriverType to 255
    // but does not touch the selection.
    QCOMPARE(ui.ComBoxDriverType->currentIndex(), 2); // the combo box decides now
    const QStringList second = logAfter(p.dialog(), ToolFound);
    // Only the second detection may follow ToolFound here; lines of the first would make the list
    // longer.
    QCOMPARE(second,
             (QStringList{Start, FirstFailed, TryAgain, NotNormal, CheckUpdating, FirstFailed, TryAgain,
                          "Can not check the driver type.", "Please choose the driver manually."}));
}

void TestDetection::toolLostDuringADetection() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    p.tool.setPower(false);
    Ui_DialogScanForDrivers& ui = p.ui();
    QSignalSpy exchangeStates(&p.link(), &SerialPort::SigExchangeState);
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    // Waiting for the first failure places the unplugging inside the retry, with an exchange still
    // open.
    QTRY_VERIFY(logMessages(p.dialog()).contains(FirstFailed));

    p.tool.setToolPlugged(false);
    const QStringList fresh{"Port: ttyUSB0 has been removed.", "Start scan all connected ports.",
                            "Can not find the tool."};
    // The whole log is compared, so the lines of the broken-off detection must be gone as well.
    QTRY_COMPARE(logMessages(p.dialog()), fresh);
    // The abandoned read runs out in the link; none of its states reaches the fresh dialog.
    QTRY_VERIFY(std::any_of(exchangeStates.begin(), exchangeStates.end(),
                            [](const QList<QVariant>& s) { return s.at(1).toInt() >= 3; }));
    // Lets signals still queued for the dialog arrive; a late state would then alter the log
    // compared next.
    QCoreApplication::processEvents();
    QCOMPARE(logMessages(p.dialog()), fresh);
    QCOMPARE(ui.ButtonDriverType->text(), QString("Detect"));
    QVERIFY(!ui.ButtonDriverType->isEnabled());
    QCOMPARE(p.dialog().DriverType, 255);
    QVERIFY(!p.tool.hostFrames().contains(CMDCheckBootloaderMode()));

    // Back in and powered: the next detection runs once.
    p.tool.setPower(true);
    p.tool.setToolPlugged(true);
    QTRY_COMPARE(logMessages(p.dialog()).last(), ToolFound);
    // Drops the frames of the lost detection and of the new tool search, so that the list below
    // holds the next detection alone. A handler left connected twice would show there as a second
    // product read.
    p.tool.clearRecords();
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE(ui.ButtonDriverType->text(), QString("OK"));
    QCOMPARE(logAfter(p.dialog(), ToolFound), (QStringList{Start, "DRELVO-TX3 has been detected."}));
    QCOMPARE(p.tool.hostFrames(), QList<QByteArray>{CMDReadProductIndex()});
    QCOMPARE(p.dialog().DriverType, 1);
}

void TestDetection::otherListenersKeepTheirStates() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    p.tool.setDrivers(SimModel::TX3, 1, true); // through both steps
    QSignalSpy states(&p.link(), &SerialPort::SigOPState);
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE(p.ui().ButtonDriverType->text(), QString("OK"));
    // The spy stands for any other receiver of the link's states. The driver is in its bootloader
    // so that the dialog goes through both steps before it stops listening.
    QCOMPARE(states.count(), 4); // 1, 2, 4 of the product read, 3 of the bootloader check

    p.link().SerialWrite(CMDCheckBootloaderMode(), 10);
    // A direct write after the dialog has finished must still reach the spy: had the dialog
    // disconnected every receiver of the signal, the count would stay at 4.
    QTRY_COMPARE(states.count(), 5);
    QCOMPARE(states.last().at(0).toInt(), 3);
}

QTEST_MAIN(TestDetection)
#include "tst_detection.moc"
