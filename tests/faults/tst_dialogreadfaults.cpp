// Faults on the reads of the two dialogs a model window opens: the add-on functions dialog
// (constant lumen output curve, operating-time counters, smart timer dim mode and schedule)
// and the firmware update dialog (the mode check after entering update mode). The program is
// started, the model chosen by hand, the dialog opened from the window, and one read of the
// chain meets the fault. For each: the status texts and "Tip" boxes, what the widgets show
// (values read before the fault stay, the faulted one keeps what it showed: never a made-up
// value), the frames on the wire (none after a failed step), and every widget the operation
// held given back.

#include "frames.h"
#include "readfaults.h"
#include "responsiveness.h"
#include "simprogram.h"
#include "testsupport.h"
#include "texttrail.h"
#include "widgets.h"

#include <QLabel>
#include <QtTest>

using namespace frames;

Q_DECLARE_METATYPE(SimFault)

namespace {
// What the driver holds: values that no form default shows.
const int CloHours[8] = {0, 12, 25, 33, 41, 52, 61, 77};
constexpr int CloLevel = 242; // 95 %
const quint32 CounterSeconds[3] = {5400, 100, 1};
const int StdTimes[5] = {30, 60, 70, 90, 110}; // 3:00, 6:00, 7:00, 9:00, 11:00 from midnight
constexpr int StdLevel = 230;                  // 90 %
constexpr int StdFade = 35;                    // 3 s

void setDriverValues(SimTool& tool) {
    // A product index nobody knows: the user chooses the model, and the window reads nothing.
    SimDriver d = tool.driver(0);
    d.productHigh = 1;
    d.productLow = 1;
    tool.setDriver(0, d);
    for (int i = 0; i < 8; ++i) {
        tool.setParam(ParamCloTimeStep, 0, i, CloHours[i]);
        tool.setParam(ParamCloLevelStep, 0, i, CloLevel);
    }
    for (int ch = 0; ch < 3; ++ch)
        tool.setParam(ParamOperatingTime, ch, 0, CounterSeconds[ch]);
    tool.setParam(ParamStdSwitch, 0, 0, 1);
    tool.setParam(ParamStdMode, 0, 0, 1);            // midnight centric
    tool.setParam(ParamStdMidnightShift, 0, 0, 226); // -30 minutes
    for (int i = 0; i < 5; ++i) {
        tool.setParam(ParamStdTimeStep, 0, i, StdTimes[i]);
        tool.setParam(ParamStdLevelStep, 0, i, StdLevel);
        tool.setParam(ParamStdFadeTime, 0, i, StdFade);
    }
}

// One read of an add-on operation's chain.
struct AddonRead {
    const char* name;
    const char* button;
    QList<QByteArray> chain; // the operation's frames when all goes well
    int faulted;             // the read of the chain that meets the fault
    int wait;
    int valueBytes;
    QString startText;
    QString okText;
    QString failText;
    QString failTip; // the "Tip" box of a failure (empty: none)
    QStringList okShows;
    QStringList failShows;
    QStringList held; // what the operation disables while it runs
};

QStringList numbered(const QString& pattern, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << pattern.arg(i);
    return names;
}

QStringList repeated(int count, const QString& value) {
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << value;
    return values;
}

// "name=value" for the first widgets numbered from 1 by `pattern`, one for each of `values`.
QStringList entries(const QString& pattern, const QStringList& values) {
    QStringList e;
    for (int i = 0; i < values.size(); ++i)
        e << pattern.arg(i + 1) + QLatin1Char('=') + values[i];
    return e;
}

QVector<AddonRead> cloReads() {
    QList<QByteArray> chain;
    for (int i = 0; i < 8; ++i)
        chain << CMDReadCLOTimeStep(i) << CMDReadCLOLevelStep(i);
    const QString hour = "spinBoxCLOHour%1", percent = "spinBoxCLOPercent%1";
    QStringList hours;
    for (int h : CloHours)
        hours << QString::number(h);
    const QStringList ok = entries(hour, hours) + entries(percent, repeated(8, "95"));
    const QStringList held =
        QStringList{"btnReadCLO", "btnWriteCLO"} + numbered(hour, 8) + numbered(percent, 8);
    const QString start = "Reading CLO information...", done = "Read CLO info successfully.",
                  failed = "Read CLO info failed.";
    // Point 3's time and level; its boxes keep the form's 20 and 60.
    return {
        {"CLO time of point 3", "btnReadCLO", chain, 4, 10, 1, start, done, failed, failed, ok,
         entries(hour, {"0", "12", "20"}) + entries(percent, {"95", "95", "60"}), held},
        {"CLO level of point 3", "btnReadCLO", chain, 5, 10, 1, start, done, failed, failed, ok,
         entries(hour, {"0", "12", "25"}) + entries(percent, {"95", "95", "60"}), held},
    };
}

QVector<AddonRead> counterReads() {
    const QString field = "lineEditCLOCurrentTimes%1";
    return {{"counter of channel 2",
             "btnReadCLOCurrentTime_2",
             {CMDReadCLOCurrentTime(0), CMDReadCLOCurrentTime(1), CMDReadCLOCurrentTime(2)},
             1,
             10,
             4,
             "Read CLO current time.",
             "Read CLO current time successfully.",
             "Read CLO current time failed.",
             {},
             entries(field, {"1.5", "0.0278", "0.0003"}),
             entries(field, {"1.5", "0", "0"}),
             {"btnReadCLOCurrentTime_2", "btnWriteCLOCurrentTime"}}};
}

QVector<AddonRead> stdModeReads() {
    const QList<QByteArray> chain{CMDReadSTDEnable(), CMDReadSTDMode(), CMDReadSTDMidnightShift()};
    const QStringList ok{"ComBoxSTDMode=Midnight centric timer", "lineEditSTDMidnightShift=-30"};
    const QStringList untouched{"ComBoxSTDMode=Disable", "lineEditSTDMidnightShift=0"};
    const QStringList held{"btnReadSTDMode", "btnWriteSTDMode"};
    const QString start = "Read smart time dim mode.", done = "Read STD mode successfully.",
                  failed = "Read smart time dim mode failed.";
    return {
        {"STD enable", "btnReadSTDMode", chain, 0, 5, 1, start, done, failed, {}, ok, untouched, held},
        {"STD mode", "btnReadSTDMode", chain, 1, 5, 1, start, done, failed, {}, ok, untouched, held},
        {"STD midnight shift",
         "btnReadSTDMode",
         chain,
         2,
         5,
         1,
         start,
         done,
         failed,
         {},
         ok,
         {"ComBoxSTDMode=Midnight centric timer", "lineEditSTDMidnightShift=0"},
         held},
    };
}

QVector<AddonRead> stdScheduleReads() {
    QList<QByteArray> chain;
    for (int i = 0; i < 5; ++i)
        chain << CMDReadSTDTimeStep(i) << CMDReadSTDPercent(i) << CMDReadSTDFadeTime(i);
    const QString time = "timeEditSTDTime%1", percent = "spinBoxSTDPercent%1", fade = "spinBoxSTDFadeTime%1";
    const QStringList ok = entries(time, {"3:00", "6:00", "7:00", "9:00", "11:00"}) +
                           entries(percent, repeated(5, "90")) + entries(fade, repeated(5, "3"));
    const QStringList held = numbered(time, 5) + numbered(percent, 5) + numbered(fade, 5) +
                             QStringList{"btnReadSTD", "btnWriteSTD"};
    const QString start = "Reading STD parameters...", done = "Read STD parameters successfully.",
                  failed = "Read STD parameters failed.";
    // Step 2's time, level and fade time; the form shows 5:00, 20 % and 1 s there.
    return {
        {"STD time of step 2",
         "btnReadSTD",
         chain,
         3,
         5,
         1,
         start,
         done,
         failed,
         {},
         ok,
         entries(time, {"3:00", "5:00"}) + entries(percent, {"90", "20"}) + entries(fade, {"3", "1"}),
         held},
        {"STD level of step 2",
         "btnReadSTD",
         chain,
         4,
         5,
         1,
         start,
         done,
         failed,
         {},
         ok,
         entries(time, {"3:00", "6:00"}) + entries(percent, {"90", "20"}) + entries(fade, {"3", "1"}),
         held},
        {"STD fade time of step 2",
         "btnReadSTD",
         chain,
         5,
         5,
         1,
         start,
         done,
         failed,
         {},
         ok,
         entries(time, {"3:00", "6:00"}) + entries(percent, {"90", "90"}) + entries(fade, {"3", "1"}),
         held},
    };
}

// The program with the model window of the three-channel driver open, chosen by hand.
struct Scene {
    Scene()
        : p({{"ttyUSB0", SimPortKind::Tool}}, true, setDriverValues) {
        detect(p);
        window = confirm(p);
    }
    ScriptedPrompts prompts;
    SimProgram p;
    Responsiveness loop; // from the end of start-up, which blocks by design
    DriverWindow* window = nullptr;
};
} // namespace

Q_DECLARE_METATYPE(AddonRead)

class TestDialogReadFaults : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(faultTiming()); }
    void cleanup() { setTiming(Timing()); }
    // One table per group of the add-on dialog, so that they can run side by side.
    void clo_data() { rows(cloReads()); }
    void clo() { addonRead(); }
    void counters_data() { rows(counterReads()); }
    void counters() { addonRead(); }
    void stdMode_data() { rows(stdModeReads()); }
    void stdMode() { addonRead(); }
    void stdSchedule_data() { rows(stdScheduleReads()); }
    void stdSchedule() { addonRead(); }
    void modeCheck_data();
    void modeCheck();

private:
    void rows(const QVector<AddonRead>& reads);
    void addonRead();
};

void TestDialogReadFaults::rows(const QVector<AddonRead>& reads) {
    QTest::addColumn<AddonRead>("read");
    QTest::addColumn<SimFault>("fault");
    for (const AddonRead& r : reads)
        for (const ReadFault& f : readFaults())
            QTest::addRow("%s, %s", r.name, f.name) << r << f.fault;
}

void TestDialogReadFaults::addonRead() {
    QFETCH(AddonRead, read);
    QFETCH(SimFault, fault);
    const ReadOutcome outcome = outcomeOf(fault, read.valueBytes);
    const bool failed = outcome == ReadOutcome::FailsAtOnce || outcome == ReadOutcome::FailsAfterRetry;
    const QString result = failed ? read.failText : read.okText;
    QList<QByteArray> frames = read.chain.mid(0, read.faulted);
    for (int i = 0; i < attemptsOf(outcome); ++i)
        frames << read.chain.at(read.faulted);
    if (!failed) frames += read.chain.mid(read.faulted + 1);

    Scene s;
    QVERIFY(s.window);
    withModal(buttonOf(s.window, "btnAddonFunctions"), [&](QDialog* dialog) {
        injectReadFault(s.p.tool, fault, read.chain.at(read.faulted), read.wait);
        s.p.tool.clearRecords();
        TextTrail trail(dialog->findChild<QLabel*>(QStringLiteral("LabelStatus")), s.p.link());
        press(dialog, read.button);
        QCOMPARE(wrongEnabledState(dialog, read.held, read.held), QStringList()); // all held
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(dialog), result, 15000);

        QCOMPARE(trail.texts(), (QStringList{"Add-on functions", read.startText, result}));
        QCOMPARE(s.prompts.texts(),
                 failed && !read.failTip.isEmpty() ? QStringList{read.failTip} : QStringList());
        const QString wrongValue = mismatch(dialog, failed ? read.failShows : read.okShows);
        QVERIFY2(wrongValue.isEmpty(), qPrintable(wrongValue));
        QCOMPARE(s.p.tool.hostFrames(), frames);
        QCOMPARE(wrongEnabledState(dialog, read.held, {}), QStringList());
        QCOMPARE(disabledButtons(dialog), QStringList());
    });
    QVERIFY2(s.loop.worstGapMs() < FrozenMs, qPrintable(QString::number(s.loop.worstGapMs())));
}

void TestDialogReadFaults::modeCheck_data() {
    QTest::addColumn<SimFault>("fault");
    for (const ReadFault& f : readFaults())
        QTest::newRow(f.name) << f.fault;
}

// Entering update mode from the application: the enter command is acknowledged, the mode check
// that follows meets the fault. Its answer is byte 0 alone, so only a missing or wrong one
// fails it.
void TestDialogReadFaults::modeCheck() {
    QFETCH(SimFault, fault);
    const ReadOutcome outcome = outcomeOf(fault, 0);
    const bool failed = outcome == ReadOutcome::FailsAfterRetry;
    QList<QByteArray> frames{CMDEnterBLApp()};
    for (int i = 0; i < attemptsOf(outcome); ++i)
        frames << CMDCheckMCUMode();

    Scene s;
    QVERIFY(s.window);
    withModal(buttonOf(s.window, "btnConfig"), [&](QDialog* dialog) {
        injectReadFault(s.p.tool, fault, CMDCheckMCUMode(), 10);
        s.p.tool.clearRecords();
        s.prompts.answers << true; // "Is driver in app mode?": Yes
        press(dialog, "btnEnterBL");
        QTRY_COMPARE_WITH_TIMEOUT(s.prompts.asked.size(), 2, 10000);
        QCOMPARE(s.prompts.texts(),
                 (QStringList{"Is driver in app mode?",
                              failed ? "Enter bootloader from app failed." : "MCU is in updating mode."}));
        QCOMPARE(s.prompts.asked.first().kind, QStringLiteral("question"));
        for (const ScriptedPrompts::Asked& a : s.prompts.asked)
            QCOMPARE(a.title, QStringLiteral("Tip"));
        QCOMPARE(s.p.tool.hostFrames(), frames);
        QVERIFY(s.p.tool.driver(0).bootloader); // the enter command got through
        QCOMPARE(disabledButtons(dialog), QStringList());
        QVERIFY(dialog->isVisible());
    });
    QVERIFY2(s.loop.worstGapMs() < FrozenMs, qPrintable(QString::number(s.loop.worstGapMs())));
}

QTEST_MAIN(TestDialogReadFaults)
#include "tst_dialogreadfaults.moc"
