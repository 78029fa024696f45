// Faults on every read of the model windows' start-up read, for each model: the program is
// started, the driver detected and OK pressed, and one step of the read meets the fault. For
// each: the status texts in order, what every widget then shows (a read that failed shows its
// fallback, never a made-up value), the frames on the wire, no button left disabled, no box
// shown, and the event loop kept running.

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
const QString Success = QStringLiteral("Read information successfully.");
const QString Partly = QStringLiteral("Part of the parameters read failed.");
const QString Wait = QStringLiteral("Wait for 3s to retry.");

// What the driver holds: values that no fallback and no form default shows.
void setDriverValues(SimTool& tool) {
    tool.setParam(ParamChannelState, 0, 0, 3);
    tool.setParam(ParamAddressMode, 0, 0, 1);
    tool.setParam(ParamPowerOnLevel, 0, 0, 9);
    tool.setParam(ParamDmxAddress, 0, 0, 300);
    tool.setParam(ParamOutputCurrent, 0, 0, 900);
    tool.setParam(ParamNtcType, 0, 0, 1);
    tool.setParam(ParamOtp, 0, 0, 95);
}

// One step of a start-up read.
struct StartupRead {
    const char* name;
    QByteArray frame;
    int wait;                         // polls of its exchange
    int valueBytes;                   // bytes its answer carries after byte 0
    QStringList retryTexts;           // status texts while the link waits for the retry
    QStringList okShows;              // "widget=text" once the driver's answer is in
    QStringList failShows;            // the same when the step failed
    QStringList failDisabled = {};    // widgets a failure leaves disabled
    bool counts = true;               // a failure makes the final text "Part of the parameters read failed."
    QList<QByteArray> failSkips = {}; // frames a failure leaves out
};

struct StartupModel {
    const char* name;
    SimModel model;
    QString firstText;          // the status line as the window opens
    QStringList inputs;         // the widgets besides the buttons that the read holds
    QStringList alwaysDisabled; // of those, what a good read leaves disabled
    QVector<StartupRead> reads;
};

const QVector<StartupModel>& models() {
    const QStringList multiInputs{
        "cbPersonality",    "cbPersonalityChannel", "cbDeviceAddr",    "cbChannel",      "cbNTCType",
        "spinDefaultlevel", "spinBoxAddress",       "lineEditCurrent", "lineEditHighOTP"};
    const QStringList addressModeOff{"cbPersonalityChannel", "cbDeviceAddr"};
    const StartupRead level{
        "level", CMDReadPowerOnLevel(), 10, 1, {Wait}, {"spinDefaultlevel=9"}, {"spinDefaultlevel=255"}};
    const StartupRead address{"address",           CMDReadDMXAddr(), 10, 2, {Wait}, {"spinBoxAddress=300"},
                              {"spinBoxAddress=1"}};
    const StartupRead current{"current",
                              CMDReadCurrentProgramming(),
                              10,
                              2,
                              {Wait},
                              {"lineEditCurrent=900"},
                              {"lineEditCurrent=2000"}};
    const StartupRead ntc{"NTC type",        CMDReadNTCType(), 10,   1, {Wait}, {"cbNTCType=10K"},
                          {"cbNTCType=33K"}, {"cbNTCType"},    false};
    const StartupRead otp{"OTP", CMDReadOTP(), 10, 2, {}, {"lineEditHighOTP=95"}, {"lineEditHighOTP=100"}};
    auto silent = [](StartupRead r) {
        r.retryTexts.clear();
        return r;
    };

    static const QVector<StartupModel> table{
        {"TX3",
         SimModel::TX3,
         "Connected",
         multiInputs,
         {"cbNTCType"},
         {
             {"channel state",
              CMDReadChannelState(),
              5,
              1,
              {Wait},
              {"checkBoxChannelMask2=checked", "checkBoxChannelMask3=unchecked"},
              {"checkBoxChannelMask2=checked", "checkBoxChannelMask3=checked"}},
             {"address mode",
              CMDReadAddrMode(),
              5,
              1,
              {Wait},
              {"cbPersonality=Multiple address"},
              {"cbPersonality=Single address"},
              addressModeOff},
             level,
             address,
             current,
             // The NTC support check: a failure goes on to the NTC type read.
             {"product index", CMDReadProductIndex(), 10, 2, {}, {}, {}, {}, true, {CMDReadFwVersion()}},
             {"firmware version", CMDReadFwVersion(), 10, 1, {}, {}, {}},
             ntc,
             otp,
         }},
        {"TX2",
         SimModel::TX2,
         "Connected",
         multiInputs,
         {},
         {
             {"channel state",
              CMDReadChannelState(),
              5,
              1,
              {Wait},
              {"checkBoxChannelMask2=unchecked"},
              {"checkBoxChannelMask2=checked"}},
             {"address mode",
              CMDReadAddrMode(),
              5,
              1,
              {},
              {"cbPersonality=Multiple address"},
              {"cbPersonality=Single address"},
              addressModeOff},
             silent(level),
             silent(address),
             silent(current),
             ntc,
             otp,
         }},
        {"TX1",
         SimModel::TX1,
         "Reading basic information from driver...",
         {"cbNTCType", "spinDefaultlevel", "spinBoxAddress", "lineEditCurrent", "lineEditHighOTP"},
         {},
         {
             {"level",
              CMDReadPowerOnLevel(),
              10,
              1,
              {"Read default level failed. and Wait 3s to try again.", "Try reading default level again."},
              {"spinDefaultlevel=9"},
              {"spinDefaultlevel=255"}},
             {"address",
              CMDReadDMXAddr(),
              10,
              2,
              {"Read DMX address failed. and Wait 3s to try again.", "Try reading DMX address again."},
              {"spinBoxAddress=300"},
              {"spinBoxAddress=1"}},
             {"current",
              CMDReadCurrentProgramming(),
              10,
              2,
              {"Read programmed current failed. and Wait 3s to try again.",
               "Try reading programmed current again."},
              {"lineEditCurrent=900"},
              {"lineEditCurrent=1200"}},
             ntc,
             {"OTP",
              CMDReadOTP(),
              10,
              2,
              {"Read OTP failed. and Wait 3s to try again.", "Try reading OTP again."},
              {"lineEditHighOTP=95"},
              {"lineEditHighOTP=100"}},
         }},
    };
    return table;
}

// The frames of a good start-up read of `m`, in order.
QList<QByteArray> goodFrames(const StartupModel& m) {
    QList<QByteArray> frames;
    for (const StartupRead& r : m.reads)
        frames << r.frame;
    return frames;
}
} // namespace

class TestStartupReadFaults : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(faultTiming()); }
    void cleanup() { setTiming(Timing()); }
    // One table per model, so that they can run side by side.
    void tx3_data() { rows(0); }
    void tx3() { run(); }
    void tx2_data() { rows(1); }
    void tx2() { run(); }
    void tx1_data() { rows(2); }
    void tx1() { run(); }

private:
    void rows(int model);
    void run();
};

void TestStartupReadFaults::rows(int model) {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("read");
    QTest::addColumn<SimFault>("fault");
    const StartupModel& m = models().at(model);
    for (int r = 0; r < m.reads.size(); ++r)
        for (const ReadFault& f : readFaults())
            QTest::addRow("%s %s, %s", m.name, m.reads[r].name, f.name) << model << r << f.fault;
}

void TestStartupReadFaults::run() {
    QFETCH(int, model);
    QFETCH(int, read);
    QFETCH(SimFault, fault);
    const StartupModel& m = models().at(model);
    const StartupRead& faulted = m.reads.at(read);
    const ReadOutcome outcome = outcomeOf(fault, faulted.valueBytes);
    const bool failed = outcome == ReadOutcome::FailsAtOnce || outcome == ReadOutcome::FailsAfterRetry;

    // What the user should see once the read is over.
    QStringList texts{m.firstText};
    if (outcome == ReadOutcome::FailsAfterRetry || outcome == ReadOutcome::Recovers)
        texts << faulted.retryTexts;
    texts << (failed && faulted.counts ? Partly : Success);
    QStringList shows;
    for (const StartupRead& r : m.reads)
        shows << (&r == &faulted && failed ? r.failShows : r.okShows);
    QList<QByteArray> frames;
    for (const QByteArray& f : goodFrames(m)) {
        if (failed && faulted.failSkips.contains(f)) continue;
        for (int i = 0; i < (f == faulted.frame ? attemptsOf(outcome) : 1); ++i)
            frames << f;
    }
    const QStringList disabled = m.alwaysDisabled + (failed ? faulted.failDisabled : QStringList());

    ScriptedPrompts prompts;
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true, [&](SimTool& t) {
        t.setDrivers(m.model);
        setDriverValues(t);
    });
    Responsiveness loop;
    detect(p);
    injectReadFault(p.tool, fault, faulted.frame, faulted.wait);
    p.tool.clearRecords();
    DriverWindow* window = confirm(p);
    QVERIFY(window);
    TextTrail trail(window->findChild<QLabel*>(QStringLiteral("labelMsgStatus")), p.link());
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), texts.last(), 10000);

    QCOMPARE(trail.texts(), texts);
    QCOMPARE(p.tool.hostFrames(), frames);
    const QString wrongValue = mismatch(window, shows);
    QVERIFY2(wrongValue.isEmpty(), qPrintable(wrongValue));
    QCOMPARE(disabledButtons(window), QStringList());
    QCOMPARE(wrongEnabledState(window, m.inputs, disabled), QStringList());
    QVERIFY(prompts.asked.isEmpty());
    QVERIFY2(loop.worstGapMs() < FrozenMs, qPrintable(QString::number(loop.worstGapMs())));
}

QTEST_MAIN(TestStartupReadFaults)
#include "tst_startupreadfaults.moc"
