// The driver session on the simulated tool: which frames each operation puts on the wire, in
// which order, and what it makes of the answers, faults included.

#include "driversession.h"
#include "frames.h"
#include "hexwriter.h"
#include "scratchfile.h"
#include "serialport.h"
#include "simtool.h"
#include "timing.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace frames;
using Frames = QList<QByteArray>;

// Qt Test keeps table cells as QVariant, so an enum used in addColumn and QFETCH is declared as a
// metatype here, at global scope and ahead of its first use.
Q_DECLARE_METATYPE(DriverModel)
Q_DECLARE_METATYPE(SimModel)

namespace {
// The session on the simulated tool's port, open.
struct Bench {
    // The order of the three members matters: members are built from top to bottom, the link needs
    // the tool and the session needs the link. They are destroyed in reverse, so the session goes
    // before what it refers to.
    SimTool tool;
    SerialPort link{simBackend(tool)};
    DriverSession session{link};

    // With `boot` true the simulated driver starts in its bootloader instead of its application.
    // The driver is set up before the port opens. Tests such as detect() compare hostFrames()
    // without clearing the records first, so they count on the opening leaving no frame there.
    explicit Bench(SimModel model = SimModel::TX3, bool boot = false) {
        tool.setDrivers(model, 1, boot);
        link.openPort(QStringLiteral("ttyUSB0"));
    }
};

// The lookup is dereferenced unchecked, so the name must be in that model's table: "channels"
// works for TX2 and TX3 but not for TX1, as modelTableRows shows. assign() keeps the address of
// the result, so the entry has to outlive the value built from it.
const Parameter& param(DriverModel m, const char* name) {
    return *findParameter(m, QString::fromLatin1(name));
}

// `channel` is the position among the model's channels, counted from 0, not the number on the
// wire: on TX2 position 1 goes out as channel 2. Values that have no channel, such as "ntc-type",
// take -1.
ParameterValue assign(DriverModel m, const char* name, int channel, int value) {
    return {&param(m, name), channel, value};
}

// "name=value", or "name@channel=value" for a value per channel; -1 for a failed read.
QString describe(const ParameterValue& v) {
    // The text depends on the parameter's own perChannel flag, not on the channel passed, so the
    // -1 given for a value without channels does not show up in the result.
    const QString name = v.parameter->perChannel
                             ? QStringLiteral("%1@%2").arg(v.parameter->name).arg(v.channel)
                             : v.parameter->name;
    return QStringLiteral("%1=%2").arg(name).arg(v.value.value_or(-1));
}

// Keeps the order of the values, so a comparison with an expected list checks the order of the
// report as well as its content.
QStringList describe(const QVector<ParameterValue>& values) {
    QStringList out;
    for (const ParameterValue& v : values)
        out << describe(v);
    return out;
}

} // namespace

// Each test builds its own Bench, so no driver state, fault or stop request carries over to the
// next. The slots ending in _data fill the rows for the test of the same name. What the tests do
// share is the global timing table, which init and cleanup manage.
class TestDriverSession : public QObject {
    Q_OBJECT
private slots:
    // Dividing the waits by 20 keeps the retries and pauses short. It runs before the test body,
    // so the table is in place when the Bench is made.
    void init() { setTiming(Timing().scaledDown(20)); }
    // Qt Test runs this after a failed test too, where QCOMPARE has returned early, so the
    // shortened waits do not outlast the test.
    void cleanup() { setTiming(Timing()); }

    void modelTableRows_data();
    void modelTableRows();
    void toolCheck();
    void detect_data();
    void detect();
    void readsEveryParameterOnEveryChannel_data();
    void readsEveryParameterOnEveryChannel();
    void olderDriverSkipsTheNtcType();
    void writeThenReadBack_data();
    void writeThenReadBack();
    void readBackDifferenceNamesTheValue();
    void broadcastWritesWithoutReadingBack();
    void silentDriverStopsTheWritesThere();
    void splitAnswerIsTakenWhole();
    void stopEndsAfterTheExchangeInFlight();
    void profileValuesFollowTheWindowsRules_data();
    void profileValuesFollowTheWindowsRules();
    void saveWritesAProfileThatAppliesBack();
    void readsTheAddonSettings();
    void writesAnAddonOperationWhole();
    void flashSendsTheImageAndInformation();
    void flashNamesTheBlockThatFailed();
    void flashRefusesAnImageOfAnotherSizeBeforeAnyFrame_data();
    void flashRefusesAnImageOfAnotherSizeBeforeAnyFrame();
    void flashEntersFromTheApplication();
    void stepPauseAfterAnUnansweredEnterCommand();
    void stopDuringTheDownload();
};

// The masks carry one bit per wire channel number. TX3 has bits 0, 1 and 2, and with bit 0 set in
// each mask that gives 1, 3, 5 and 7. The second channel of TX2 is number 2, so its mask is 1 + 4
// = 5 and not 3.
void TestDriverSession::modelTableRows_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QVector<int>>("masks");
    QTest::addColumn<QStringList>("names");
    // The order counts: a full read reports its values in this sequence. TX1 has a single channel
    // and so lacks the first two names.
    const QStringList multi{"channels", "address-mode", "level",      "address",
                            "current",  "ntc-type",     "otp-trigger"};
    QTest::newRow("tx3") << DriverModel::TX3 << QVector<int>{1, 3, 5, 7} << multi;
    QTest::newRow("tx2") << DriverModel::TX2 << QVector<int>{1, 5} << multi;
    QTest::newRow("tx1") << DriverModel::TX1 << QVector<int>{1}
                         << QStringList{"level", "address", "current", "ntc-type", "otp-trigger"};
}

void TestDriverSession::modelTableRows() {
    QFETCH(DriverModel, model);
    QFETCH(QVector<int>, masks);
    QFETCH(QStringList, names);
    QCOMPARE(modelInfo(model).channelMasks(), masks);
    QStringList got;
    for (const Parameter& p : parameters(model))
        got << p.name;
    QCOMPARE(got, names);
    // Both lookups must lead back to the model they started from. Two models sharing a word or a
    // detected type would break this for at least one of them.
    QCOMPARE(modelByWord(modelInfo(model).word), std::optional<DriverModel>(model));
    QCOMPARE(modelByDetectedType(modelInfo(model).detectedType), std::optional<DriverModel>(model));
}

// Tells two bad answers apart: a wrong first byte counts as Refused, unreadable bytes as Garbled.
// Each fault is injected for one answer, so the first does not spill into the check that follows
// it.
void TestDriverSession::toolCheck() {
    Bench b;
    QCOMPARE(b.session.checkTool(), ExchangeFailure::None);
    QCOMPARE(b.tool.hostFrames(), Frames{CMDCheckTool()});
    b.tool.injectFault(SimFault::WrongFirstByte, 1);
    QCOMPARE(b.session.checkTool(), ExchangeFailure::Refused);
    b.tool.injectFault(SimFault::Garbage, 1);
    QCOMPARE(b.session.checkTool(), ExchangeFailure::Garbled);
}

// In the columns productIndex and firmware, -1 stands for a value the detection did not obtain.
// The expected frames are the complete traffic, so an extra read fails the row just as a missing
// one does.
void TestDriverSession::detect_data() {
    QTest::addColumn<SimModel>("sim");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("detectedType");
    QTest::addColumn<int>("productIndex");
    QTest::addColumn<int>("firmware"); // -1: not read
    QTest::addColumn<Frames>("frames");
    const QByteArray pi = CMDReadProductIndex();
    // Of these rows this one alone expects a firmware version, hence its second frame. The index
    // 166 is the low byte with a high byte of 0, while the tx2 row's 0x178D is 23 x 256 + 141 =
    // 6029.
    QTest::newRow("tx3") << SimModel::TX3 << false << int(Detection::Normal) << 1 << 166 << 3
                         << Frames{pi, CMDReadFwVersion()};
    QTest::newRow("tx2") << SimModel::TX2 << false << int(Detection::Normal) << 3 << 0x178D << -1
                         << Frames{pi};
    QTest::newRow("tx1") << SimModel::TX1 << false << int(Detection::Normal) << 2 << 170 << -1 << Frames{pi};
    // The product index goes unanswered twice (first attempt and retry) before the mode check.
    QTest::newRow("update mode") << SimModel::TX3 << true << int(Detection::Update) << 254 << -1 << -1
                                 << Frames{pi, pi, CMDCheckBootloaderMode()};
}

void TestDriverSession::detect() {
    QFETCH(SimModel, sim);
    QFETCH(bool, boot);
    Bench b(sim, boot);
    const Detection d = b.session.detect();
    QTEST(int(d.mode), "mode");
    QTEST(d.detectedType, "detectedType");
    QFETCH(int, productIndex);
    QCOMPARE(d.productIndex.value_or(-1), productIndex);
    QTEST(d.firmwareVersion.value_or(-1), "firmware");
    QTEST(b.tool.hostFrames(), "frames");
}

// `numbers` maps a channel's position in the report to its number on the wire. The two agree on
// TX3 and TX1; on TX2 position 1 is wire number 2.
void TestDriverSession::readsEveryParameterOnEveryChannel_data() {
    QTest::addColumn<SimModel>("sim");
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QVector<int>>("numbers");
    QTest::newRow("tx3") << SimModel::TX3 << DriverModel::TX3 << QVector<int>{0, 1, 2};
    QTest::newRow("tx2: CH02 is channel number 2") << SimModel::TX2 << DriverModel::TX2 << QVector<int>{0, 2};
    QTest::newRow("tx1") << SimModel::TX1 << DriverModel::TX1 << QVector<int>{0};
}

// Values are planted under wire numbers and expected back under positions, so a mix-up of the two
// shows. On TX2, i = 1 stores level 11, address 301 and current 801 under channel 2, and the
// report must say level@1=11, address@1=301 and current@1=801.
void TestDriverSession::readsEveryParameterOnEveryChannel() {
    QFETCH(SimModel, sim);
    QFETCH(DriverModel, model);
    QFETCH(QVector<int>, numbers);
    Bench b(sim);
    // A value of its own for every parameter and channel, none of them a default.
    for (int i = 0; i < numbers.size(); ++i) {
        b.tool.setParam(ParamPowerOnLevel, numbers[i], 0, 10 + i);
        b.tool.setParam(ParamDmxAddress, numbers[i], 0, 300 + i);
        b.tool.setParam(ParamOutputCurrent, numbers[i], 0, 800 + i);
    }
    b.tool.setParam(ParamChannelState, 0, 0, 1);
    b.tool.setParam(ParamAddressMode, 0, 0, 5); // any answer but 0 is multiple address
    b.tool.setParam(ParamNtcType, 0, 0, 7);     // any answer but 0 is 10K
    b.tool.setParam(ParamOtp, 0, 0, 95);

    const ReadReport r = b.session.read(model);
    QCOMPARE(int(r.outcome), int(Outcome::Done));
    // The window's start-up read (channel 1 of each value), then the other channels.
    Frames expected;
    // Two orders are built side by side. `expected` follows the wire, where the first channel of
    // each value comes before the remaining channels; `want` follows the parameter table, where a
    // value's channels stand together. For TX3 that makes 15 frames for 13 reported values, the
    // two extra frames being the NTC support check.
    QStringList got, want;
    // TX1 has neither of these two values, so its read starts directly with the power-on level.
    // The address mode stored as 5 is expected as 1.
    if (modelInfo(model).hasChannelState) {
        expected << CMDReadChannelState() << CMDReadAddrMode();
        want << "channels=1"
             << "address-mode=1";
    }
    expected << CMDReadPowerOnLevel(0) << CMDReadDMXAddr(0) << CMDReadCurrentProgramming(0);
    // The models that check NTC support ask the product index first; a product whose index has
    // the low byte 92 or 166 is asked its firmware version as well.
    if (modelInfo(model).checksNtcSupport) {
        expected << CMDReadProductIndex();
        // The low byte is taken from the simulated driver, so the expected frames follow the
        // product it plays.
        const int low = b.tool.driver(0).productLow;
        if (low == 92 || low == 166) expected << CMDReadFwVersion();
    }
    expected << CMDReadNTCType() << CMDReadOTP();
    for (int i = 0; i < numbers.size(); ++i)
        want << QStringLiteral("level@%1=%2").arg(i).arg(10 + i);
    for (int i = 0; i < numbers.size(); ++i)
        want << QStringLiteral("address@%1=%2").arg(i).arg(300 + i);
    for (int i = 0; i < numbers.size(); ++i)
        want << QStringLiteral("current@%1=%2").arg(i).arg(800 + i);
    // Starts at 1 because position 0 was read in the first pass. With the single channel of TX1
    // these three loops add nothing.
    for (int i = 1; i < numbers.size(); ++i)
        expected << CMDReadPowerOnLevel(numbers[i]);
    for (int i = 1; i < numbers.size(); ++i)
        expected << CMDReadDMXAddr(numbers[i]);
    for (int i = 1; i < numbers.size(); ++i)
        expected << CMDReadCurrentProgramming(numbers[i]);
    want << "ntc-type=1"
         << "otp-trigger=95";
    got = describe(r.values);
    QCOMPARE(got, want);
    QCOMPARE(b.tool.hostFrames(), expected);
}

// Low byte 92 with firmware version 2 is a product without the NTC type. The read must report the
// value as unsupported rather than failed, and must stop at the two support frames without asking
// for the type itself.
void TestDriverSession::olderDriverSkipsTheNtcType() {
    Bench b;
    // `d` is a copy, so the changes take effect on the simulated driver when setDriver hands it
    // back.
    SimDriver d = b.tool.driver();
    d.productLow = 92;
    d.firmwareVersion = 2;
    b.tool.setDriver(0, d);
    const ReadReport r = b.session.read(DriverModel::TX3, {&param(DriverModel::TX3, "ntc-type")});
    QCOMPARE(int(r.outcome), int(Outcome::Done));
    QCOMPARE(r.values.size(), 1);
    QVERIFY(r.values[0].unsupported);
    QCOMPARE(b.tool.hostFrames(), (Frames{CMDReadProductIndex(), CMDReadFwVersion()}));

    // Nor is it written: the OTP write leaves it out as the window's does, and says it does not
    // apply. The trigger point it writes with it is the driver's own, read first.
    b.tool.clearRecords();
    // The last two arguments are broadcast and read back, in that order; here the write goes to
    // one driver and is checked afterwards.
    const WriteReport w =
        b.session.write(DriverModel::TX3, {assign(DriverModel::TX3, "ntc-type", -1, 1)}, false, true);
    QCOMPARE(int(w.outcome), int(Outcome::Done));
    // There is one state for each value passed in. A value that does not apply leaves the outcome
    // at Done, so a caller has to look at the states to learn that nothing was written for it.
    QCOMPARE(w.states, QVector<WriteReport::State>{WriteReport::State::NotApplicable});
    // The trigger point read first, 100, goes back as point 0, and point 1 is written 10 above it,
    // 110. No CMDWriteNTCType appears between the support check and these writes. Reading back
    // repeats the support check and then reads only the trigger point.
    QCOMPARE(b.tool.hostFrames(), (Frames{CMDReadOTP(), CMDReadProductIndex(), CMDReadFwVersion(), CMDWriteOTP(0, 100),
                                          CMDWriteOTP(1, 110), CMDReadProductIndex(), CMDReadFwVersion(),
                                          CMDReadOTP()}));
}

// The rows give channels by position and the frames by wire number. A value outside the OTP group
// takes one write and one read; a value within it brings the rest of its group along.
void TestDriverSession::writeThenReadBack_data() {
    QTest::addColumn<SimModel>("sim");
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("value");
    QTest::addColumn<Frames>("frames");
    QTest::newRow("tx3 address CH03") << SimModel::TX3 << DriverModel::TX3 << "address" << 2 << 300
                                      << Frames{CMDWriteAddr(2, 300), CMDReadDMXAddr(2)};
    // Position 1 becomes wire channel 2 in both the write and the read back, as TX2 has no channel
    // number 1.
    QTest::newRow("tx2 level CH02") << SimModel::TX2 << DriverModel::TX2 << "level" << 1 << 77
                                    << Frames{CMDWritePowerOnLevel(2, 77), CMDReadPowerOnLevel(2)};
    QTest::newRow("tx1 current") << SimModel::TX1 << DriverModel::TX1 << "current" << 0 << 1500
                                 << Frames{CMDCurrentProgramming(0, 1500), CMDReadCurrentProgramming(0)};
    QTest::newRow("tx3 channels") << SimModel::TX3 << DriverModel::TX3 << "channels" << -1 << 5
                                  << Frames{CMDWriteChannelState(5), CMDReadChannelState()};
    QTest::newRow("tx2 address mode") << SimModel::TX2 << DriverModel::TX2 << "address-mode" << -1 << 1
                                      << Frames{CMDWriteAddrMode(1), CMDReadAddrMode()};
    // The values of the OTP group go as the window's OTP write sends them, the one not given
    // read from the driver first, and come back as its OTP read reads them.
    QTest::newRow("tx1 otp: trigger, maximum point, the NTC type it has")
        << SimModel::TX1 << DriverModel::TX1 << "otp-trigger" << -1 << 85
        << Frames{CMDReadNTCType(), CMDWriteOTP(0, 85), CMDWriteOTP(1, 95), CMDWriteNTCType(0),
                  CMDReadNTCType(), CMDReadOTP()};
    // On TX3 the NTC type goes out before the two trigger points, while the TX1 and TX2 rows send
    // it after them. The support check runs once ahead of the writes and again ahead of the read
    // back.
    QTest::newRow("tx3 ntc type: support check first")
        << SimModel::TX3 << DriverModel::TX3 << "ntc-type" << -1 << 1
        << Frames{CMDReadOTP(),         CMDReadProductIndex(), CMDReadFwVersion(), CMDWriteNTCType(1),
                  CMDWriteOTP(0, 100),  CMDWriteOTP(1, 110),   CMDReadProductIndex(), CMDReadFwVersion(),
                  CMDReadNTCType(),     CMDReadOTP()};
    // TX2 makes no support check, so neither the product index nor the firmware version is read
    // here.
    QTest::newRow("tx2 ntc type") << SimModel::TX2 << DriverModel::TX2 << "ntc-type" << -1 << 1
                                  << Frames{CMDReadOTP(), CMDWriteOTP(0, 100), CMDWriteOTP(1, 110),
                                            CMDWriteNTCType(1), CMDReadNTCType(), CMDReadOTP()};
}

void TestDriverSession::writeThenReadBack() {
    QFETCH(SimModel, sim);
    QFETCH(DriverModel, model);
    QFETCH(QString, name);
    QFETCH(int, channel);
    QFETCH(int, value);
    Bench b(sim);
    const WriteReport r = b.session.write(model, {{findParameter(model, name), channel, value}}, false, true);
    QCOMPARE(int(r.outcome), int(Outcome::Done));
    // Counts the values asked for, not the frames: the tx1 otp row sends three write frames and
    // still reports 1.
    QCOMPARE(r.written, 1);
    QTEST(b.tool.hostFrames(), "frames");
}

// The driver answers the address write but keeps its old value, which the read back alone can
// reveal. The address sits between two other values to show that the one before it counts as
// written and the one after it is not tried.
void TestDriverSession::readBackDifferenceNamesTheValue() {
    Bench b;
    SimDriver d = b.tool.driver();
    d.ignoresWrites << ParamDmxAddress;
    // Channel 1 holds 7, a value different from the 300 about to be written, so the ignored write
    // shows as a difference and 7 is what the report must return.
    d.params[SimDriver::key(ParamDmxAddress, 1, 0)] = 7;
    b.tool.setDriver(0, d);
    const WriteReport r = b.session.write(DriverModel::TX3,
                                          {assign(DriverModel::TX3, "level", 1, 20),
                                           assign(DriverModel::TX3, "address", 1, 300),
                                           assign(DriverModel::TX3, "current", 1, 900)},
                                          false, true);
    QCOMPARE(int(r.outcome), int(Outcome::Differs));
    // The level alone counts. The address was sent but read back differently, so it is not
    // included.
    QCOMPARE(r.written, 1);
    QVERIFY(r.at);
    QCOMPARE(r.at->parameter->name, QStringLiteral("address"));
    QCOMPARE(r.at->channel, 1);
    QCOMPARE(r.readBack, std::optional<int>(7));
    // Nothing after the difference.
    QCOMPARE(b.tool.hostFrames().last(), CMDReadDMXAddr(1));
}

void TestDriverSession::broadcastWritesWithoutReadingBack() {
    Bench b;
    b.tool.injectFault(SimFault::Silent); // many drivers at once: no answer to judge
    // Broadcast and read back are both requested, and broadcast wins: no read frame is expected.
    // Silence from the driver, which would fail a write to a single driver, leaves the outcome at
    // Done with both values counted.
    const WriteReport r = b.session.write(
        DriverModel::TX3,
        {assign(DriverModel::TX3, "level", 0, 20), assign(DriverModel::TX3, "address", 0, 9)}, true, true);
    QCOMPARE(int(r.outcome), int(Outcome::Done));
    QCOMPARE(r.written, 2);
    // Each written twice (first attempt and retry), none read.
    QCOMPARE(b.tool.hostFrames(), (Frames{CMDWritePowerOnLevel(0, 20), CMDWritePowerOnLevel(0, 20),
                                          CMDWriteAddr(0, 9), CMDWriteAddr(0, 9)}));
}

// The fault matches the address write alone, so the level before it succeeds and the current after
// it must not be sent. Writes and read backs alternate value by value, which is why the level is
// already verified when the address fails.
void TestDriverSession::silentDriverStopsTheWritesThere() {
    Bench b;
    const QByteArray addressWrite = CMDWriteAddr(0, 9);
    // The count of -1 sets no limit, so the retry goes unanswered like the first attempt. The
    // frame is captured by value because the tool, declared earlier, outlives the local variable.
    b.tool.injectFault(SimFault::Silent, -1,
                       [addressWrite](const QByteArray& f) { return f == addressWrite; });
    const WriteReport r =
        b.session.write(DriverModel::TX3,
                        {assign(DriverModel::TX3, "level", 0, 20), assign(DriverModel::TX3, "address", 0, 9),
                         assign(DriverModel::TX3, "current", 0, 900)},
                        false, true);
    QCOMPARE(int(r.outcome), int(Outcome::Failed));
    QCOMPARE(r.written, 1);
    QCOMPARE(r.at->parameter->name, QStringLiteral("address"));
    QCOMPARE(b.tool.hostFrames(),
             (Frames{CMDWritePowerOnLevel(0, 20), CMDReadPowerOnLevel(0), addressWrite, addressWrite}));
}

void TestDriverSession::splitAnswerIsTakenWhole() {
    Bench b;
    b.tool.setParam(ParamDmxAddress, 0, 0, 0x1234);
    // One byte, then the rest 16 ms later: a USB adapter's latency timer expiring mid-answer.
    b.tool.injectFault(SimFault::Split, 1, {}, 16);
    const ReadReport r = b.session.read(DriverModel::TX3, {&param(DriverModel::TX3, "address")});
    // 0x1234 has two different bytes, so an answer cut short or put together in the wrong order
    // cannot pass for the right value.
    QCOMPARE(r.values.first().value, std::optional<int>(0x1234));
    // Taken whole at the first attempt: no retry was needed.
    QCOMPARE(b.tool.hostFrames().count(CMDReadDMXAddr(0)), 1);
    // The other two channels answered whole, at their first attempt.
    QCOMPARE(r.values.at(1).value, std::optional<int>(1));
    QCOMPARE(r.values.at(2).value, std::optional<int>(1));
}

// The stop is requested from inside the progress signal, while read() is still running. The values
// obtained so far stay in the report: three exchanges, three values. The request also outlasts the
// call, so the detect() that follows finds no model and sends no frame.
void TestDriverSession::stopEndsAfterTheExchangeInFlight() {
    Bench b;
    int seen = 0;
    connect(&b.session, &DriverSession::progress, &b.session, [&](int done, int, const QString&) {
        seen = done;
        if (done == 3) b.session.requestStop(); // while the pause before the fourth read runs
    });
    const ReadReport r = b.session.read(DriverModel::TX3);
    QCOMPARE(int(r.outcome), int(Outcome::Stopped));
    QCOMPARE(seen, 3);
    QCOMPARE(r.values.size(), 3);
    QCOMPARE(b.tool.hostFrames().size(), 3);
    // A new call after a stop sends nothing either.
    QVERIFY(!b.session.detect().model);
    QCOMPARE(b.tool.hostFrames().size(), 3);
}

void TestDriverSession::profileValuesFollowTheWindowsRules_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("values");
    // CH02 off and CH03 on give 1 + 4 = 5. Address mode 0 puts level and address on position 0
    // whatever their selectors say, with 999 held to 255 and 0 raised to 1. The current keeps a
    // channel of its own, its selector 3 ending at the last position, 2. The NTC type 4 becomes 1.
    QTest::newRow("tx3 single address: level and address on CH01, clamped")
        << DriverModel::TX3
        << QByteArray("[ChannelState]\nCH02=0\nCH03=2\n[OPMode]\nAddressMode=0\n[DefaultLevel]\nChannel=2\n"
                      "Value=999\n[DMXAddr]\nChannel=1\nValue=0\n[CurrentProgram]\nChannel=3\nCurrent=1500\n"
                      "[General]\nOTPNTCType=4\nOTPTriggerPoint=130\n")
        // A trigger point out of its range has no fallback: the window keeps its value, nothing is written.
        << QStringList{"channels=5",  "address-mode=0", "level@0=255",
                       "address@0=1", "current@2=1500", "ntc-type=1"};
    // Selectors count from 0, so Channel=1 is the second channel, and with address mode 1 they
    // decide where level and address go. The ini has no [General] section: the NTC type falls back
    // to 0 and the trigger point to 100.
    QTest::newRow("tx2 multiple address: the selectors' channels")
        << DriverModel::TX2
        << QByteArray("[ChannelState]\nCH02=0\n[OPMode]\nAddressMode=1\n[DefaultLevel]\nChannel=1\nValue=40\n"
                      "[DMXAddr]\nChannel=1\nValue=200\n[CurrentProgram]\nChannel=0\nCurrent=800\n")
        << QStringList{"channels=1",    "address-mode=1", "level@1=40",     "address@1=200",
                       "current@0=800", "ntc-type=0",     "otp-trigger=100"};
    // Numbers beyond the range are held to its end, 600 to 512 and 5000 to 2000, while text that
    // is not a number takes the fallback, 100 for the trigger point. This model's profile keeps
    // its values in [General] and names no channels.
    QTest::newRow("tx1: free text held to the range, garbage falls back")
        << DriverModel::TX1
        << QByteArray("[General]\nDMX512DefaultLevel=12\nDMX512Address=600\nCurrentProgramming=5000\n"
                      "OTPTriggerPoint=abc\n")
        << QStringList{"level@0=12", "address@0=512", "current@0=2000", "ntc-type=0", "otp-trigger=100"};
}

void TestDriverSession::profileValuesFollowTheWindowsRules() {
    QFETCH(DriverModel, model);
    QFETCH(QByteArray, ini);
    QTemporaryDir dir;
    // profileValues is static and needs neither a session nor a port. Its result is optional: a
    // file that does not exist gives no list at all, which the last check of this test tells apart
    // from a list of fallbacks.
    const auto values = DriverSession::profileValues(writeScratchFile(dir, "p.ini", ini), model);
    QVERIFY(values);
    const QStringList got = describe(*values);
    QTEST(got, "values");
    QVERIFY(!DriverSession::profileValues(dir.filePath("missing.ini"), model));
}

// A round trip through the file: values set on the driver, saved, then parsed again must come out
// the same. The profile holds one channel for each per-channel value, so a TX2 with two channels
// still gives a single level, address and current, here those of position 0.
void TestDriverSession::saveWritesAProfileThatAppliesBack() {
    Bench b(SimModel::TX2);
    b.tool.setParam(ParamChannelState, 0, 0, 1);
    b.tool.setParam(ParamPowerOnLevel, 0, 0, 33);
    b.tool.setParam(ParamDmxAddress, 0, 0, 410);
    b.tool.setParam(ParamOutputCurrent, 0, 0, 950);
    b.tool.setParam(ParamOtp, 0, 0, 80);
    QTemporaryDir dir;
    const QString path = dir.filePath("tx2.ini");
    QCOMPARE(int(b.session.save(DriverModel::TX2, path).outcome), int(Outcome::Done));
    const auto values = DriverSession::profileValues(path, DriverModel::TX2);
    QVERIFY(values);
    QCOMPARE(describe(*values), (QStringList{"channels=1", "address-mode=0", "level@0=33", "address@0=410",
                                             "current@0=950", "ntc-type=0", "otp-trigger=80"}));
}

void TestDriverSession::readsTheAddonSettings() {
    Bench b(SimModel::TX2);
    b.tool.setParam(ParamCloSwitch, 0, 0, 1);
    // The counter is stored under wire number 2 and expected in counterSeconds[1], because
    // counterChannels lists the numbers 0 and 2.
    b.tool.setParam(ParamOperatingTime, 2, 0, 5400);
    b.tool.setParam(ParamStdSwitch, 0, 0, 1);
    // The shift travels as one byte in two's complement: -30 is stored as 256 - 30 = 226, and the
    // report must turn it back into -30.
    b.tool.setParam(ParamStdMidnightShift, 0, 0, quint8(-30));
    const AddonReport r = b.session.readAddon(DriverModel::TX2);
    QCOMPARE(int(r.outcome), int(Outcome::Done));
    const AddonSettings& s = r.settings;
    QCOMPARE(s.cloOn, std::optional<bool>(true));
    QCOMPARE(s.cloHours.size(), 8);
    QCOMPARE(s.cloHours[3], std::optional<int>(30));   // the simulated driver's point 4
    // Levels are reported as a percentage of 255: 204 / 255 = 80 %.
    QCOMPARE(s.cloPercent[0], std::optional<int>(80)); // level 204
    QCOMPARE(s.counterChannels, (QVector<int>{0, 2}));
    QCOMPARE(s.counterSeconds[1], std::optional<quint32>(5400));
    QCOMPARE(s.midnightShift, std::optional<int>(-30));
    QCOMPARE(s.stdFadeSeconds[0], std::optional<int>(1));
    QCOMPARE(s.stdPercent[0], std::optional<int>(50));
    const Frames sent = b.tool.hostFrames();
    QCOMPARE(sent.first(), readParameter(ParamCloSwitch));
    QVERIFY(sent.contains(CMDReadCLOCurrentTime(2)));
    QVERIFY(!sent.contains(CMDReadCLOCurrentTime(1))); // the two-channel driver has no counter 2
}

void TestDriverSession::writesAnAddonOperationWhole() {
    // The midnight shift goes with the mode: on a driver whose smart timer dim is off, the mode
    // read first is "Disable" and the shift is read all the same; then the dialog's mode write,
    // and its read back.
    Bench b(SimModel::TX1);
    // One setting is asked for, but the mode goes out with it, so the driver's current mode is
    // read first and sent back unchanged around the new shift.
    const AddonWriteReport r =
        b.session.writeAddon(DriverModel::TX1, {{{QStringLiteral("std-midnight-shift")}, -30}}, false, true);
    QCOMPARE(int(r.outcome), int(Outcome::Done));
    QCOMPARE(r.written, 1);
    // Verified rather than merely written, because the read back was requested and returned the
    // same shift.
    QCOMPARE(int(r.states.first()), int(AddonWriteReport::State::Verified));
    QCOMPARE(b.tool.hostFrames(), (Frames{CMDReadSTDEnable(), CMDReadSTDMidnightShift(), CMDSTDEnable(false),
                                          CMDSTDMode(0), CMDWriteMid(-30), CMDReadSTDEnable(),
                                          CMDReadSTDMidnightShift()}));
    // The driver holds the raw byte: -30 as 256 - 30 = 226.
    QCOMPARE(b.tool.param(ParamStdMidnightShift), 226u);

    // A broadcast cannot read what it does not write: nothing is sent.
    b.tool.clearRecords();
    const AddonWriteReport refused =
        b.session.writeAddon(DriverModel::TX1, {{{QStringLiteral("clo-level"), 2}, 70}}, true, false);
    QCOMPARE(int(refused.outcome), int(Outcome::Failed));
    QVERIFY(b.tool.hostFrames().isEmpty());
}

// A complete download to a driver already in its bootloader, which the last argument of flash()
// says as well. The 1300 bytes make three blocks, 512 + 512 + 276. The simulated driver's flash
// and its records are then compared with what was sent.
void TestDriverSession::flashSendsTheImageAndInformation() {
    Bench b(SimModel::TX1, true);
    const QByteArray image = hexwriter::pattern(1300);
    // The first three numbers are the application's size, word and version, the last three those
    // of the bootloader. An application download uses the first group, so the zeros play no part
    // here.
    const QByteArray info = hexwriter::programInfo(1300, 0xA1B2C3D4, 7, 0, 0, 0);
    QSignalSpy progress(&b.session, &DriverSession::progress);
    const FlashReport r = b.session.flash(DriverModel::TX1, image, info, FlashKind::Application, true);
    QCOMPARE(int(r.outcome), int(Outcome::Done));
    QCOMPARE(r.blockCount, 3);
    const SimDriver d = b.tool.driver();
    QCOMPARE(d.flash, image);
    QCOMPARE(d.infoRecords.value(InfoRecordImageSize), 1300u);
    QCOMPARE(d.infoRecords.value(InfoRecordInfoWord), 0xA1B2C3D4u);
    QCOMPARE(d.version, 7);
    QCOMPARE(d.bootFlag, 0); // the single-channel driver takes the boot flag
    // The exit command comes last, after the image and its information have been written.
    QCOMPARE(b.tool.hostFrames().last(), CMDExit());
    QVERIFY(progress.count() >= 3);
}

// A block goes over the wire as its bare bytes, so the fault can recognise it by comparing the
// whole frame. This relies on the pattern differing between the first two blocks; if they were
// equal, the first one would be silenced too.
void TestDriverSession::flashNamesTheBlockThatFailed() {
    Bench b(SimModel::TX3, true);
    const QByteArray image = hexwriter::pattern(1300);
    const QByteArray info = hexwriter::programInfo(1300, 1, 1, 0, 0, 0);
    // The second block goes unanswered: its first byte is the pattern's byte 512.
    const QByteArray second = image.mid(512, 512);
    b.tool.injectFault(SimFault::Silent, -1, [second](const QByteArray& f) { return f == second; });
    const FlashReport r = b.session.flash(DriverModel::TX3, image, info, FlashKind::Application, true);
    QCOMPARE(int(r.outcome), int(Outcome::Failed));
    QCOMPARE(int(r.failure), int(FlashReport::Download));
    QCOMPARE(int(r.step), int(DownloadStep::Block));
    // Blocks are counted from 0, so 1 is the second block.
    QCOMPARE(r.block, 1);
    // After a failed download the exit command is not sent, so the driver is not told to leave its
    // bootloader with half an image.
    QVERIFY(!b.tool.hostFrames().contains(CMDExit()));
}

// Each row records a size that does not fit the 1300 bytes for the chosen kind. In the first two
// rows the bootloader's field does hold 1300, so a check against the wrong field would let them
// through.
void TestDriverSession::flashRefusesAnImageOfAnotherSizeBeforeAnyFrame_data() {
    QTest::addColumn<bool>("inUpdateMode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("info");
    // The image is 1300 bytes.
    QTest::newRow("one byte more recorded") << false << int(FlashKind::Application)
                                            << hexwriter::programInfo(1301, 1, 1, 1300, 1, 1);
    QTest::newRow("in update mode") << true << int(FlashKind::Application)
                                    << hexwriter::programInfo(1299, 1, 1, 1300, 1, 1);
    // Information without a recorded size is refused like a wrong size, not taken as permission to
    // go on.
    QTest::newRow("no size recorded") << false << int(FlashKind::Application) << hexwriter::erased(2048);
    // The bootloader's size is its own field: the application's matching does not do.
    QTest::newRow("bootloader") << false << int(FlashKind::Bootloader)
                                << hexwriter::programInfo(1300, 1, 1, 1280, 1, 1);
}

void TestDriverSession::flashRefusesAnImageOfAnotherSizeBeforeAnyFrame() {
    QFETCH(bool, inUpdateMode);
    QFETCH(int, kind);
    QFETCH(QByteArray, info);
    // The flag sets the state of the simulated driver and is also passed to flash(), so the two
    // agree. With it false, the size check must come before the enter command too, or that frame
    // would be recorded.
    Bench b(SimModel::TX2, inUpdateMode);
    const FlashReport r =
        b.session.flash(DriverModel::TX2, hexwriter::pattern(1300), info, FlashKind(kind), inUpdateMode);
    QCOMPARE(int(r.outcome), int(Outcome::Failed));
    QCOMPARE(int(r.failure), int(FlashReport::SizeMismatch));
    // The driver was left as it was: not a frame went out.
    QCOMPARE(b.tool.hostFrames(), Frames());
}

// With the last argument false the session must first bring the driver from its application into
// the bootloader. The first five frames fix the order of that entry; the image, 512 + 88 bytes, is
// then checked on the driver itself.
void TestDriverSession::flashEntersFromTheApplication() {
    Bench b(SimModel::TX2, false);
    const QByteArray image = hexwriter::pattern(600);
    const FlashReport r = b.session.flash(DriverModel::TX2, image, hexwriter::programInfo(600, 9, 3, 0, 0, 0),
                                          FlashKind::Application, false);
    QCOMPARE(int(r.outcome), int(Outcome::Done));
    // The enter command, the mode check, the two enter frames of every download, the erase.
    QCOMPARE(b.tool.hostFrames().mid(0, 5),
             (Frames{CMDEnterBLApp(), CMDCheckMCUMode(), CMDEnterBL(), CMDEnterBL(), CMDEraseFlash()}));
    QCOMPARE(b.tool.driver().flash, image);
    QCOMPARE(b.tool.hostFrames().last(), CMDExit());
}

void TestDriverSession::stepPauseAfterAnUnansweredEnterCommand() {
    // A step pause long enough to stand out from every other wait of the entry.
    Timing t = Timing().scaledDown(20);
    // Changed after the scaling, so this pause alone keeps a length that stands out. init() has
    // already set a table for this test, which setTiming replaces here; cleanup() restores the
    // defaults.
    t.stepPauseMs = 400;
    setTiming(t);
    // A driver already in its bootloader does not answer the enter command; the mode check,
    // which follows all the same, finds it there.
    Bench b(SimModel::TX2, true);
    const QByteArray image = hexwriter::pattern(100);
    const FlashReport r = b.session.flash(DriverModel::TX2, image, hexwriter::programInfo(100, 1, 1, 0, 0, 0),
                                          FlashKind::Application, false);
    QCOMPARE(int(r.outcome), int(Outcome::Done));
    // The enter command goes out twice because the first attempt is retried. Keeping the last
    // enter frame and the first mode check measures the shortest span between the two, so the time
    // spent on the retry cannot make up for a missing pause.
    qint64 lastEnterUs = -1, checkUs = -1;
    for (const SimRecord& rec : b.tool.records()) {
        if (!rec.fromHost) continue;
        if (rec.bytes == CMDEnterBLApp()) lastEnterUs = rec.atUs;
        if (rec.bytes == CMDCheckMCUMode() && checkUs < 0) checkUs = rec.atUs;
    }
    QVERIFY(lastEnterUs >= 0 && checkUs > lastEnterUs);
    // The retry's wait (5 polls) and the report delay, then the step pause: never less than it.
    QVERIFY2(checkUs - lastEnterUs >= 400 * 1000, qPrintable(QString::number(checkUs - lastEnterUs)));
}

void TestDriverSession::stopDuringTheDownload() {
    Bench b(SimModel::TX3, true);
    const QByteArray image = hexwriter::pattern(1300);
    const QByteArray info = hexwriter::programInfo(1300, 1, 1, 0, 0, 0);
    // During a download the first argument of progress is a percentage, while a read passes the
    // number of values done. The first figure above 0 comes with the first block: 1 x 98 / 3 =
    // 32.67, reported as 33.
    connect(&b.session, &DriverSession::progress, &b.session, [&](int percent, int, const QString& step) {
        if (step == QLatin1String("download") && percent > 0) b.session.requestStop();
    });
    const FlashReport r = b.session.flash(DriverModel::TX3, image, info, FlashKind::Application, true);
    QCOMPARE(int(r.outcome), int(Outcome::Stopped));
    QCOMPARE(r.percent, 33); // after the first of three blocks
    // The download ended between exchanges: no block past the one in flight, no information, no exit.
    QVERIFY(b.tool.driver().blocks.size() <= 2);
    // The version is written after the blocks, so its untouched -1 shows that the stopped download
    // did not go on to the program information.
    QCOMPARE(b.tool.driver().version, -1);
    QVERIFY(!b.tool.hostFrames().contains(CMDExit()));
}

// Runs the tests under a QCoreApplication: the event loop that timers and signals need is there,
// and no display is required.
QTEST_GUILESS_MAIN(TestDriverSession)
#include "tst_driversession.moc"
