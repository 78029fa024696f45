// The add-on dialog as a whole: what it opens with, the model variants, broadcast mode,
// closing (by the user or on tool loss) and operations of two groups at once.

#include "addonrig.h"
#include "frames.h"
#include "style.h"
#include "timing.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

using namespace frames;

// Drives the real dialog against a simulated tool and judges it by its widgets, its status line
// and the frames the tool received. Nearly all checks follow one path: build an AddonRig, prepare
// the tool's parameters or a fault, click a button, let the event loop run until a condition
// holds, then compare. A rig belongs to one run of a test function, so widgets and frame records
// start afresh. The timing settings are shared by the whole process, and a test that changes them
// relies on cleanup() to restore them.
class TestAddonWin : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void opensWithTitleStatusAndTab();
    void texts();
    void spinBoxes();
    void fonts();
    void fieldsAndEnabledStatesAtOpening();
    void openingSendsNothing();
    void counterRowsPerModel_data();
    void counterRowsPerModel();
    void broadcastKeepsReadButtonsDisabled_data();
    void broadcastKeepsReadButtonsDisabled();
    void toolLossCloses();
    void closingMidOperationSendsNothingMore_data();
    void closingMidOperationSendsNothingMore();
    void closingDuringARetryCancelsTheRetry();
    void twoGroupsAtOnceBothFinish();
    void shortAnswerFailsTheRead_data();
    void shortAnswerFailsTheRead();
    void stepsArePaused_data();
    void stepsArePaused();
};

// QtTest calls this after each test function and each data row, even a failed one, so the long
// step pause set in stepsArePaused() cannot leak into the next run.
void TestAddonWin::cleanup() {
    setTiming(Timing());
}

// The dialog opens on the "Smart timer dim" page, which is index 1. Tests that look at or use the
// CLO page therefore select index 0 first where visibility matters.
void TestAddonWin::opensWithTitleStatusAndTab() {
    AddonRig rig;
    QCOMPARE(rig.win->windowTitle(), QStringLiteral("Add-on functions"));
    QCOMPARE(rig.status(), QStringLiteral("Add-on functions"));
    auto* tabs = rig.find<QTabWidget>("tabWidget");
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("Tab_STD"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Constant lumen output"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Smart timer dim"));
    QCOMPARE(rig.win->styleSheet(), commonStyleSheet());
    QCOMPARE(rig.find<QLabel>("LabelStatus")->frameShape(), QFrame::Box);
}

// Each form check below opens one dialog and goes through its whole table; a failure lists every
// mismatch.

namespace {
// Widgets missing from the dialog are mismatches too.
QWidget* widgetOf(const AddonRig& rig, const QString& name, QStringList& mismatches) {
    // Searches the whole child tree by object name. A null result has already been noted in the
    // list, so callers just skip that widget and go on with the table.
    auto* w = rig.win->findChild<QWidget*>(name);
    if (!w) mismatches << name + QStringLiteral(": no such widget");
    return w;
}
} // namespace

// Keys are object names, which need not match their captions or run in order. The comparison is
// exact, so changing a caption in the form means changing its row here as well.
void TestAddonWin::texts() {
    const QList<QPair<QString, QString>> rows{
        {"groupBox_24", "Constant lumen output curve"},
        {"groupBox_25", "Setting"},
        {"label_151", "kHours"},
        {"label_152", "Percent/%"},
        {"btnReadCLO", "Read"},
        {"btnWriteCLO", "Write"},
        {"groupBox_26", "Information"},
        {"label_69", "CH1 current time"},
        {"label_71", "CH2 current time"},
        {"label_73", "CH3 current time"},
        {"label_51", "hours"},
        {"label_75", "hours"},
        {"label_78", "hours"},
        {"btnReadCLOCurrentTime_2", "Read"},
        {"btnWriteCLOCurrentTime", "Clear"},
        {"btnCLOEnable", "Enable"},
        {"btnCLODisable", "Disable"},
        {"groupBox_27", "Smart timer dim curve"},
        {"groupBox_28", "Config"},
        {"label_157", "Midnight Shfit"},
        {"label_156", "mins"},
        {"btnReadSTDMode", "Read"},
        {"btnWriteSTDMode", "Write"},
        {"groupBox_29", "Parameters"},
        {"label_153", "Steps/6min"},
        {"label_154", "Percent/%"},
        {"label_155", "FadeTime/s"},
        {"btnReadSTD", "Read"},
        {"btnWriteSTD", "Write"},
    };
    AddonRig rig;
    QStringList mismatches;
    for (const auto& [name, text] : rows) {
        QWidget* w = widgetOf(rig, name, mismatches);
        if (!w) continue;
        // A group box keeps its caption in "title", while labels and buttons use "text". Reading
        // the wrong property would give an empty string and so a false mismatch.
        const char* property = qobject_cast<QGroupBox*>(w) ? "title" : "text";
        const QString got = w->property(property).toString();
        if (got != text) mismatches << QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(name, got, text);
    }
    // The joined list is the failure message, so one run shows all the differences at once instead
    // of stopping at the first.
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("; "))));
}

void TestAddonWin::spinBoxes() {
    // The expected range and opening value of one spin box, looked up by object name.
    struct Box {
        QString name;
        int min, max, value;
    };
    QVector<Box> boxes;
    // Opening values are derived from the point number: hours run 0, 10, ... 70 and percents 50,
    // 55, ... 85. For point 8 that is (8 - 1) * 10 = 70 and 45 + 5 * 8 = 85.
    for (int i = 1; i <= 8; ++i) {
        boxes.append({QStringLiteral("spinBoxCLOHour%1").arg(i), 0, 255, (i - 1) * 10});
        boxes.append({QStringLiteral("spinBoxCLOPercent%1").arg(i), 50, 100, 45 + 5 * i});
    }
    // The five steps open at 10, 20, ... 50 percent with a fade time of 1. The upper limit of 10
    // for the fade matches the cap that fadeFromByte() applies.
    for (int i = 1; i <= 5; ++i) {
        boxes.append({QStringLiteral("spinBoxSTDPercent%1").arg(i), 0, 100, 10 * i});
        boxes.append({QStringLiteral("spinBoxSTDFadeTime%1").arg(i), 0, 10, 1});
    }
    AddonRig rig;
    QStringList mismatches;
    for (const Box& b : boxes) {
        auto* box = qobject_cast<QSpinBox*>(widgetOf(rig, b.name, mismatches));
        if (!box) continue;
        if (box->minimum() != b.min || box->maximum() != b.max || box->value() != b.value)
            mismatches << QStringLiteral("%1 is %2..%3 at %4, not %5..%6 at %7")
                              .arg(b.name)
                              .arg(box->minimum())
                              .arg(box->maximum())
                              .arg(box->value())
                              .arg(b.min)
                              .arg(b.max)
                              .arg(b.value);
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("; "))));
}

void TestAddonWin::fonts() {
    // The expected size and weight for one widget; the family is Arial for all of them and is
    // checked in the loop.
    struct Font {
        const char* name;
        int pointSize;
        bool bold;
    };
    // A sample of widgets per style: the tabs, group boxes and entry fields are bold, whereas
    // labels, buttons and the mode list are not. A style sheet or parent font that spills over to
    // the wrong kind shows up here.
    QVector<Font> fonts;
    for (const char* n : {"tabWidget", "groupBox_24", "groupBox_29", "spinBoxCLOHour2", "spinBoxSTDFadeTime5",
                          "timeEditSTDTime3", "lineEditCLOCurrentTimes1", "lineEditSTDMidnightShift"})
        fonts.append({n, 12, true});
    for (const char* n :
         {"label_151", "label_69", "label_157", "btnReadCLO", "btnCLOEnable", "btnWriteSTD", "ComBoxSTDMode"})
        fonts.append({n, 12, false});
    fonts.append({"LabelStatus", 10, false});
    AddonRig rig;
    QStringList mismatches;
    for (const Font& want : fonts) {
        QWidget* w = widgetOf(rig, QString::fromLatin1(want.name), mismatches);
        if (!w) continue;
        // The font is read from the widget itself, so what it inherits from its parents counts
        // too.
        const QFont f = w->font();
        if (f.family() != QLatin1String("Arial") || f.pointSize() != want.pointSize || f.bold() != want.bold)
            mismatches << QStringLiteral("%1 is %2 %3%4, not Arial %5%6")
                              .arg(QLatin1String(want.name), f.family())
                              .arg(f.pointSize())
                              .arg(f.bold() ? " bold" : "")
                              .arg(want.pointSize)
                              .arg(want.bold ? " bold" : "");
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("; "))));
}

// These are the fields as they stand before anything has been read from the tool. Other tests
// build on them: the broadcast writes expect frames made from these values, and the short-answer
// test expects them unchanged.
void TestAddonWin::fieldsAndEnabledStatesAtOpening() {
    AddonRig rig;
    for (const char* n : {"lineEditCLOCurrentTimes1", "lineEditCLOCurrentTimes2", "lineEditCLOCurrentTimes3",
                          "lineEditSTDMidnightShift"}) {
        auto* e = rig.find<QLineEdit>(n);
        QCOMPARE(e->text(), QStringLiteral("0"));
        QCOMPARE(e->maxLength(), 599);
        QVERIFY(!e->isReadOnly());
        QVERIFY(e->isEnabled());
    }
    auto* mode = rig.find<QComboBox>("ComBoxSTDMode");
    QCOMPARE(mode->currentIndex(), 0);
    QStringList items;
    for (int i = 0; i < mode->count(); ++i)
        items << mode->itemText(i);
    QCOMPARE(items, (QStringList{"Disable", "Fixed timer", "Midnight centric timer", "Ratio rescale timer"}));

    // These opening times match neither list that stdPresetTimes() returns, so do not derive one
    // from the other.
    const QList<QTime> times{QTime(2, 0), QTime(5, 0), QTime(9, 0), QTime(12, 0), QTime(0, 0)};
    for (int i = 0; i < 5; ++i) {
        auto* t = rig.find<QTimeEdit>(qPrintable(QStringLiteral("timeEditSTDTime%1").arg(i + 1)));
        QCOMPARE(t->time(), times[i]);
        QCOMPARE(t->displayFormat(), QStringLiteral("h:mm"));
    }
    // The hour of point 1 is the one field here that opens disabled. A finished CLO read leaves it
    // enabled, as twoGroupsAtOnceBothFinish() checks.
    QVERIFY(!rig.enabled("spinBoxCLOHour1"));
    for (const char* n : {"spinBoxCLOHour2", "btnReadCLO", "btnWriteCLO", "btnReadCLOCurrentTime_2",
                          "btnWriteCLOCurrentTime", "btnCLOEnable", "btnCLODisable", "btnReadSTDMode",
                          "btnWriteSTDMode", "btnReadSTD", "btnWriteSTD", "timeEditSTDTime1"})
        QVERIFY2(rig.enabled(n), n);
}

void TestAddonWin::openingSendsNothing() {
    AddonRig rig;
    // The first frame on the wire is the one the user asks for.
    rig.click("btnCLOEnable");
    // The two buttons swap once the command has succeeded, so waiting for both states also waits
    // for the exchange to end.
    QTRY_VERIFY(rig.enabled("btnCLODisable") && !rig.enabled("btnCLOEnable"));
    // Comparing the whole list catches a stray earlier frame without a fixed wait. The second byte
    // is the frame's length, and the last is the low byte of the sum of the others: 250 + 7 + 21 +
    // 22 + 0 + 1 = 301, less 256 leaves 45. Lists given to AddonRig::frame() stop before that last
    // byte.
    QCOMPARE(rig.frames(), (QList<QByteArray>{bytes({250, 7, 21, 22, 0, 1, 45})}));
}

// The two-channel model hides the middle row and shows its second channel in the third row,
// relabelled "CH2". This goes with counterChannels() returning 0 and 2 for type 6029. The
// single-channel row still expects "CH3", as the label is hidden, not renamed.
void TestAddonWin::counterRowsPerModel_data() {
    QTest::addColumn<int>("guiType");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("third");
    QTest::addColumn<QString>("thirdLabel");
    QTest::newRow("three-channel") << 166 << true << true << "CH3 current time";
    QTest::newRow("two-channel") << 6029 << false << true << "CH2 current time";
    QTest::newRow("single-channel") << 170 << false << false << "CH3 current time";
}

void TestAddonWin::counterRowsPerModel() {
    QFETCH(int, guiType);
    QFETCH(bool, second);
    QFETCH(bool, third);
    QFETCH(QString, thirdLabel);
    AddonRig rig(SimModel::TX3, guiType);
    // isVisible() is true only if all the parents are visible too. Without this switch the CLO
    // page would be hidden behind the other tab and even the first row would fail.
    rig.find<QTabWidget>("tabWidget")->setCurrentIndex(0);
    for (const char* n : {"label_69", "lineEditCLOCurrentTimes1", "label_51"})
        QVERIFY2(rig.find<QWidget>(n)->isVisible(), n);
    for (const char* n : {"label_71", "lineEditCLOCurrentTimes2", "label_75"})
        QCOMPARE(rig.find<QWidget>(n)->isVisible(), second);
    for (const char* n : {"label_73", "lineEditCLOCurrentTimes3", "label_78"})
        QCOMPARE(rig.find<QWidget>(n)->isVisible(), third);
    QCOMPARE(rig.find<QLabel>("label_73")->text(), thirdLabel);
}

// Each write appears twice, once succeeding and once failing, because both endings turn buttons
// back on and either could wrongly include the read buttons.
void TestAddonWin::broadcastKeepsReadButtonsDisabled_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("endText");
    // The first frame of the write from the fields the dialog opens with, as addressed mode
    // sends it: the time of point 1 (0 h), the counter of channel 1 cleared, the switch off
    // (mode "Disable"), the time of step 1 (2:00).
    QTest::addColumn<QByteArray>("firstFrame");
    const QByteArray cloTime = bytes({250, 8, 21, 23, 0, 0, 0, 46});
    const QByteArray counter = bytes({250, 10, 21, 25, 0, 0, 0, 0, 0, 50});
    const QByteArray stdSwitch = bytes({250, 7, 21, 26, 0, 0, 48});
    const QByteArray stdTime = AddonRig::frame({250, 8, 21, 27, 0, 0, 20});
    QTest::newRow("CLO write") << "btnWriteCLO" << false << "Write CLO info successfully." << cloTime;
    QTest::newRow("CLO write failed") << "btnWriteCLO" << true << "Write CLO info failed." << cloTime;
    QTest::newRow("counter clear") << "btnWriteCLOCurrentTime" << false
                                   << "Write CLO current time successfully." << counter;
    QTest::newRow("counter clear failed")
        << "btnWriteCLOCurrentTime" << true << "Write CLO current time failed." << counter;
    QTest::newRow("STD mode write") << "btnWriteSTDMode" << false << "Write STD mode successfully."
                                    << stdSwitch;
    QTest::newRow("STD mode write failed")
        << "btnWriteSTDMode" << true << "Write STD mode failed." << stdSwitch;
    QTest::newRow("STD schedule write")
        << "btnWriteSTD" << false << "Write STD parameters successfully." << stdTime;
    QTest::newRow("STD schedule write failed")
        << "btnWriteSTD" << true << "Write STD parameters failed." << stdTime;
}

void TestAddonWin::broadcastKeepsReadButtonsDisabled() {
    QFETCH(QString, write);
    QFETCH(bool, fails);
    QFETCH(QString, endText);
    QFETCH(QByteArray, firstFrame);
    AddonRig rig(SimModel::TX3, 166, 1);
    const char* reads[] = {"btnReadCLO", "btnReadCLOCurrentTime_2", "btnReadSTDMode", "btnReadSTD"};
    for (const char* r : reads)
        QVERIFY2(!rig.enabled(r), r);
    // The fault has to be in place before the click; otherwise the first frame could be answered
    // and the write would end differently.
    if (fails) rig.tool.injectFault(SimFault::Silent);
    rig.click(qPrintable(write));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), endText, OperationTimeoutMs);
    // The read buttons are looked at again only after the write button is back. By then the
    // operation has restored its buttons, so a read button switched on by mistake would show.
    QTRY_VERIFY(rig.enabled(qPrintable(write)));
    for (const char* r : reads)
        QVERIFY2(!rig.enabled(r), r);
    // Writes are sent as in addressed mode.
    QVERIFY(!rig.frames().isEmpty());
    QCOMPARE(rig.frames().first(), firstFrame);
}

// First a call with true, which must leave the dialog open, then a real loss through the port
// scan.
void TestAddonWin::toolLossCloses() {
    AddonRig rig;
    rig.win->ToolDisconnected(true);
    QVERIFY(rig.win->isVisible());
    rig.port->StartScanSerialDetect();
    // The scan must have listed the port before it is unplugged, or there would be no
    // disappearance to notice and the dialog would stay open.
    QTRY_COMPARE(rig.port->listedPorts(), QStringList{"ttyUSB0"});
    rig.tool.setToolPlugged(false);
    QTRY_VERIFY(!rig.win->isVisible());
}

// The close points lie inside each operation: 3 of 16 frames for the CLO read, 5 of 16 for the
// write, 4 and 2 of 15 for the schedule, and 1 of 3 for the short ones. A value at or past the
// total would test a finished operation instead.
void TestAddonWin::closingMidOperationSendsNothingMore_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("closeAfterFrames");
    QTest::addColumn<bool>("byToolLoss");
    QTest::newRow("CLO read, closed by the user") << "btnReadCLO" << 3 << false;
    QTest::newRow("CLO write, closed by the user") << "btnWriteCLO" << 5 << false;
    QTest::newRow("STD schedule read, closed on a lost tool") << "btnReadSTD" << 4 << true;
    QTest::newRow("STD schedule write, closed by the user") << "btnWriteSTD" << 2 << false;
    QTest::newRow("counter read, closed by the user") << "btnReadCLOCurrentTime_2" << 1 << false;
    QTest::newRow("STD mode write, closed by the user") << "btnWriteSTDMode" << 1 << false;
}

void TestAddonWin::closingMidOperationSendsNothingMore() {
    QFETCH(QString, button);
    QFETCH(int, closeAfterFrames);
    QFETCH(bool, byToolLoss);
    AddonRig rig;
    rig.find<QTabWidget>("tabWidget")->setCurrentIndex(button.contains("CLO") ? 0 : 1);
    rig.click(qPrintable(button));
    // Uses >= because more than one frame may go out between two looks at the condition.
    QTRY_VERIFY(rig.frames().size() >= closeAfterFrames);
    // The signal is emitted directly rather than by unplugging the tool, so the dialog closes at
    // this point and not whenever the next scan comes round.
    if (byToolLoss)
        emit rig.port->SigConnectedState(false);
    else
        rig.win->close();
    // The count is taken right after closing, before the event loop runs again. A frame sent by a
    // leftover timer would therefore come on top of it and be caught below.
    const int sent = rig.frames().size();
    QVERIFY(!rig.win->isVisible());
    // Operations are children of the window, so an empty list means that none is left to send a
    // further step.
    QTRY_VERIFY(rig.win->findChildren<Operation*>().isEmpty());
    // Nothing may happen now: wait for many times the pause and report delay that a next
    // step would take, and see that no frame came.
    QTest::qWait(10 * (timing().stepPauseMs + timing().reportDelayMs));
    QCOMPARE(rig.frames().size(), sent);
}

void TestAddonWin::closingDuringARetryCancelsTheRetry() {
    AddonRig rig;
    // The second frame of a CLO read goes unanswered: its retry would follow after the pause.
    const QByteArray level1 = AddonRig::frame({250, 7, 21, 24, 16, 0});
    // Only the second frame is matched, so the first read step succeeds and the operation is
    // caught waiting on an unanswered frame.
    rig.tool.injectFault(SimFault::Silent, -1, AddonRig::is(level1));
    rig.find<QTabWidget>("tabWidget")->setCurrentIndex(0);
    rig.click("btnReadCLO");
    QTRY_COMPARE(rig.frames().size(), 2);
    rig.win->close();
    // Three times the retry pause plus an allowance for polling and reporting; a retry that
    // survived the close would have gone out well within it.
    QTest::qWait(3 * (timing().retryPauseMs + 10 * timing().pollMs + timing().reportDelayMs));
    QCOMPARE(rig.frames().size(), 2);
    // The last frame is still the unanswered one, so neither a repeat nor the next step followed.
    QCOMPARE(rig.frames().last(), level1);
}

// Starts the CLO read, the counter read and the schedule read so that they overlap, and checks
// that none loses, repeats or mixes up its answers.
void TestAddonWin::twoGroupsAtOnceBothFinish() {
    AddonRig rig;
    for (int i = 0; i < 8; ++i) {
        // The values differ from what the dialog opens with, so a field that was not filled cannot
        // pass. Point 8 has index 7 and gets 5 + 20 * 7 = 145 hours; a level byte of 255 is shown
        // as 100 percent.
        rig.tool.setParam(ParamCloTimeStep, 0, i, quint32(5 + 20 * i));
        rig.tool.setParam(ParamCloLevelStep, 0, i, 255);
    }
    for (int i = 0; i < 5; ++i)
        rig.tool.setParam(ParamStdLevelStep, 0, i, 0);
    rig.tool.setParam(ParamOperatingTime, 1, 0, 7200);

    rig.find<QTabWidget>("tabWidget")->setCurrentIndex(0);
    rig.click("btnReadCLO");
    // Two frames prove that the CLO read is under way before the others start; otherwise the reads
    // might run one after another and the test would say little.
    QTRY_VERIFY(rig.frames().size() >= 2);
    rig.click("btnReadCLOCurrentTime_2");
    rig.find<QTabWidget>("tabWidget")->setCurrentIndex(1);
    rig.click("btnReadSTD");

    QTRY_VERIFY_WITH_TIMEOUT(rig.enabled("btnReadCLO") && rig.enabled("btnReadSTD") &&
                                 rig.enabled("btnReadCLOCurrentTime_2"),
                             OperationTimeoutMs);
    QCOMPARE(rig.find<QSpinBox>("spinBoxCLOHour8")->value(), 145);
    QCOMPARE(rig.find<QSpinBox>("spinBoxCLOPercent8")->value(), 100);
    // Channel 1 of the tool is the second row, and 7200 s is shown as "2.0".
    QCOMPARE(rig.find<QLineEdit>("lineEditCLOCurrentTimes2")->text(), QStringLiteral("2.0"));
    QCOMPARE(rig.find<QSpinBox>("spinBoxSTDPercent5")->value(), 0);
    // Fields and write buttons of all three groups must be usable again, including
    // spinBoxCLOHour1, which opens disabled.
    for (const char* n : {"btnWriteCLO", "btnWriteCLOCurrentTime", "btnWriteSTD", "spinBoxCLOHour1",
                          "spinBoxSTDFadeTime5", "timeEditSTDTime5"})
        QVERIFY2(rig.enabled(n), n);
    // Each frame went once: 16 + 3 + 15.
    QCOMPARE(rig.frames().size(), 34);
}

void TestAddonWin::shortAnswerFailsTheRead_data() {
    // A lone 1 acknowledges the exchange but carries no value: the read fails at that step
    // rather than show a made-up value.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("firstFrame");
    QTest::addColumn<QString>("failed");
    QTest::addColumn<QString>("untouched");
    QTest::addColumn<QString>("before");
    QTest::newRow("CLO curve") << "btnReadCLO" << AddonRig::frame({250, 7, 21, 23, 16, 0})
                               << "Read CLO info failed."
                               << "spinBoxCLOHour1"
                               << "0";
    QTest::newRow("counters") << "btnReadCLOCurrentTime_2" << AddonRig::frame({250, 7, 21, 25, 16, 0})
                              << "Read CLO current time failed."
                              << "lineEditCLOCurrentTimes1"
                              << "0";
    QTest::newRow("STD mode") << "btnReadSTDMode" << bytes({250, 7, 21, 26, 16, 0, 64})
                              << "Read smart time dim mode failed."
                              << "ComBoxSTDMode"
                              << "Disable";
    QTest::newRow("STD schedule") << "btnReadSTD" << AddonRig::frame({250, 7, 21, 27, 16, 0})
                                  << "Read STD parameters failed."
                                  << "timeEditSTDTime1"
                                  << "2:00";
}

// One run covers one read: the tool holds good values but gives a truncated answer, and the field
// must keep its old text.
void TestAddonWin::shortAnswerFailsTheRead() {
    QFETCH(QString, button);
    QFETCH(QByteArray, firstFrame);
    QFETCH(QString, failed);
    QFETCH(QString, untouched);
    QFETCH(QString, before);
    AddonRig rig;
    // Each value would look different from the opening one if it got through: 9 hours, 3600 s as
    // "1.0", a switched-on mode, and step 100 as 10:00. Without them an overwritten field could
    // pass unnoticed.
    rig.tool.setParam(ParamCloTimeStep, 0, 0, 9);
    rig.tool.setParam(ParamOperatingTime, 0, 0, 3600);
    rig.tool.setParam(ParamStdSwitch, 0, 0, 1);
    rig.tool.setParam(ParamStdTimeStep, 0, 0, 100);
    rig.tool.injectFault(SimFault::Short, 1);
    rig.find<QTabWidget>("tabWidget")->setCurrentIndex(button.contains("STD") ? 1 : 0);
    rig.click(qPrintable(button));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), failed, OperationTimeoutMs);
    QTRY_VERIFY(rig.enabled(qPrintable(button)));
    // Exactly one frame: the short answer is neither retried nor followed by the next step.
    QCOMPARE(rig.frames(), QList<QByteArray>{firstFrame});
    QWidget* w = rig.find<QWidget>(qPrintable(untouched));
    // Number and time fields share QAbstractSpinBox::text(), a combo box gives its current entry,
    // and the rest must be a QLineEdit. A row naming another kind of widget would end in a null
    // pointer here.
    const QString shown = qobject_cast<QAbstractSpinBox*>(w) ? qobject_cast<QAbstractSpinBox*>(w)->text()
                          : qobject_cast<QComboBox*>(w)      ? qobject_cast<QComboBox*>(w)->currentText()
                                                             : qobject_cast<QLineEdit*>(w)->text();
    QCOMPARE(shown, before);
}

// The two flags mark pauses outside the steps: the CLO write waits before its first frame, and the
// STD mode write waits before the first and after the last. A false flag means the pause is not
// checked, not that its absence is.
void TestAddonWin::stepsArePaused_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("done");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("pauseBeforeFirst");
    QTest::addColumn<bool>("pauseAfterLast");
    QTest::newRow("CLO read") << "btnReadCLO"
                              << "Read CLO info successfully." << 16 << false << false;
    QTest::newRow("CLO write") << "btnWriteCLO"
                               << "Write CLO info successfully." << 16 << true << false;
    QTest::newRow("counter read") << "btnReadCLOCurrentTime_2"
                                  << "Read CLO current time successfully." << 3 << false << false;
    QTest::newRow("counter clear") << "btnWriteCLOCurrentTime"
                                   << "Write CLO current time successfully." << 3 << false << false;
    QTest::newRow("STD mode read") << "btnReadSTDMode"
                                   << "Read STD mode successfully." << 3 << false << false;
    QTest::newRow("STD mode write") << "btnWriteSTDMode"
                                    << "Write STD mode successfully." << 3 << true << true;
    QTest::newRow("STD schedule read") << "btnReadSTD"
                                       << "Read STD parameters successfully." << 15 << false << false;
    QTest::newRow("STD schedule write") << "btnWriteSTD"
                                        << "Write STD parameters successfully." << 15 << false << false;
}

void TestAddonWin::stepsArePaused() {
    QFETCH(QString, button);
    QFETCH(QString, done);
    QFETCH(int, frames);
    QFETCH(bool, pauseBeforeFirst);
    QFETCH(bool, pauseAfterLast);
    AddonRig rig;
    // A step pause well above the lateness of the poll below and of a loaded machine's timers,
    // so that a missing pause cannot pass for one.
    Timing t = timing();
    // Must be set before the click, and the expected times below are computed from timing()
    // afterwards so that they follow this value: 100 ms becomes 100000 us.
    t.stepPauseMs = 100;
    setTiming(t);
    // The three frames of the STD mode read are counted with the switch on in the tool.
    rig.tool.setParam(ParamStdSwitch, 0, 0, 1);
    rig.find<QTabWidget>("tabWidget")->setCurrentIndex(button.contains("STD") ? 1 : 0);
    const qint64 pauseUs = qint64(timing().stepPauseMs) * 1000;
    const qint64 reportUs = qint64(timing().reportDelayMs) * 1000;

    // The moment the status line first shows the end, looked at every millisecond. A poll can
    // only see it late, by far less than the step pause unless the machine stalls that long.
    qint64 doneUs = -1;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    // Only the first sighting is kept. The lambda holds references to locals, which is sound
    // because the timer is declared after them and so is destroyed first, even if a check below
    // returns early.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (doneUs < 0 && rig.status() == done) doneUs = rig.tool.nowUs();
    });
    poll.start(1);
    // Taken from the tool's clock, as doneUs is, so both can be compared directly with the times
    // in its records.
    const qint64 clickedUs = rig.tool.nowUs();
    rig.click(qPrintable(button));
    QTRY_VERIFY_WITH_TIMEOUT(doneUs >= 0, OperationTimeoutMs);
    poll.stop();
    QCOMPARE(rig.status(), done);

    QList<SimRecord> sent, answers;
    // Splits the record by direction while keeping its order. With equal counts and no faults,
    // answers[i - 1] belongs to sent[i - 1], which the loop below depends on.
    for (const SimRecord& r : rig.tool.records())
        (r.fromHost ? sent : answers) << r;
    QCOMPARE(sent.size(), frames);
    QCOMPARE(answers.size(), frames);
    // Each next frame waits for the answer's report and the step pause.
    for (int i = 1; i < sent.size(); ++i)
        QVERIFY2(sent[i].atUs - answers[i - 1].atUs >= reportUs + pauseUs,
                 qPrintable(QStringLiteral("frame %1 came %2 us after the answer before it")
                                .arg(i + 1)
                                .arg(sent[i].atUs - answers[i - 1].atUs)));
    // No answer precedes the first frame, so only the step pause is due, without the report delay.
    if (pauseBeforeFirst) QVERIFY(sent.first().atUs - clickedUs >= pauseUs);
    // The end is shown only after the last answer has been reported and a further pause has
    // passed. Late polling can only lengthen this span, so by itself it cannot make the check
    // fail.
    if (pauseAfterLast) QVERIFY(doneUs - answers.last().atUs >= reportUs + pauseUs);
}

// Creates the application object that widgets and their event loop need, unlike the main used for
// the plain value tests.
QTEST_MAIN(TestAddonWin)
#include "tst_addonwin.moc"
