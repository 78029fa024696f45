// The start-up read of each model window: frames in order, what the widgets show, which widgets
// come back, the retry texts, the fallbacks of failed and short steps, and the final text.

#include "driverrig.h"
#include "timing.h"

#include <QtTest>

using namespace frames;

namespace {
// Both texts end the read, and the tests wait for one of them as the sign that it is over. A
// failed NTC type step alone still ends with this one, so it does not prove that every step was
// answered.
const QString Success = QStringLiteral("Read information successfully.");
const QString Partly = QStringLiteral("Part of the parameters read failed.");

// The widgets each model disables for its start-up read.
QStringList heldDuringRead(SimModel model) {
    // Only buttons are held here; the input fields and the NTC type box of this window are not in
    // the list. A test that expects cbNTCType to be off for TX1 therefore has to add that name
    // itself, as failingAndShortSteps does.
    if (model == SimModel::TX1)
        return {"btnReadRDMFeature",    "btnWriteRDMFeature",       "btnReadRDMAddr", "btnWriteRDMAddr",
                "btnCurrentPrgramming", "btnCurrentPrgrammingRead", "btnOTP",         "btnOTPRead",
                "btnDimming",           "btnAddonFunctions",        "btnConfig"};
    // TX3 and TX2 share this list, which also holds the input fields. The strings are object names
    // that the rig looks widgets up by, so their spelling must follow the windows exactly,
    // "Prgramming" included.
    return {"cbPersonality",
            "cbPersonalityChannel",
            "cbDeviceAddr",
            "cbChannel",
            "cbNTCType",
            "spinDefaultlevel",
            "spinBoxAddress",
            "lineEditCurrent",
            "lineEditHighOTP",
            "btnWritePersonality",
            "btnReadPersonality",
            "btnWriteRDMFeature",
            "btnReadRDMFeature",
            "btnWriteRDMAddr",
            "btnReadRDMAddr",
            "btnCurrentPrgramming",
            "btnCurrentPrgrammingRead",
            "btnOTP",
            "btnOTPRead",
            "btnDimming",
            "btnAddonFunctions",
            "btnConfig"};
}

// Sets the driver's parameters from "param=value" entries (channel 0).
void setDriver(SimTool& tool, const QStringList& entries) {
    // Each entry is cut at its '=': the part before it is the parameter number, narrowed to 8
    // bits, and the rest is the value. A part that is not a number becomes 0 without any error, so
    // entries are best built with entry().
    for (const QString& e : entries)
        tool.setParam(quint8(e.section('=', 0, 0).toInt()), 0, 0, e.section('=', 1).toUInt());
}

QString entry(Param p, int v) {
    // Writes the enumerator's number, not its name, because setDriver turns the text back with
    // toInt(). entry(ParamDmxAddress, 300) gives that number followed by "=300".
    return QStringLiteral("%1=%2").arg(int(p)).arg(v);
}

// The order counts, since the tests compare whole lists. Product index and firmware version come
// before the NTC type because their answers decide whether the NTC type is asked for at all;
// ntcSupportCheck covers the shorter sequences.
const QList<QByteArray> Tx3Frames = {CMDReadChannelState(),
                                     CMDReadAddrMode(),
                                     CMDReadPowerOnLevel(),
                                     CMDReadDMXAddr(),
                                     CMDReadCurrentProgramming(),
                                     CMDReadProductIndex(),
                                     CMDReadFwVersion(),
                                     CMDReadNTCType(),
                                     CMDReadOTP()};
// The same order as for TX3 without product index and firmware version: this model asks for the
// NTC type with no support check before it.
const QList<QByteArray> Tx2Frames = {
    CMDReadChannelState(),       CMDReadAddrMode(), CMDReadPowerOnLevel(), CMDReadDMXAddr(),
    CMDReadCurrentProgramming(), CMDReadNTCType(),  CMDReadOTP()};
// With a single channel there is no channel state or address mode to ask for, so the read starts
// at the power-on level. The five frames here are also the five states that
// singleChannelReadLeavesOtherListeners counts.
const QList<QByteArray> Tx1Frames = {CMDReadPowerOnLevel(), CMDReadDMXAddr(), CMDReadCurrentProgramming(),
                                     CMDReadNTCType(), CMDReadOTP()};

// Works on its own copy of the list, so the shared constants stay whole. Every equal frame is
// removed and the others keep their order: Tx3Frames without the NTC type frame has 8 entries
// instead of 9.
QList<QByteArray> without(QList<QByteArray> frames, const QByteArray& f) {
    frames.removeAll(f);
    return frames;
}
} // namespace

// Each test builds its own DriverRig, so no driver contents, faults or recorded frames pass from
// one data row to the next. The usual order is to prepare the simulated driver and its faults,
// attach the watchers, open the window, wait for the final text and only then compare. The timing
// is the one thing set outside the rig.
class TestInitialRead : public QObject {
    Q_OBJECT
private slots:
    // Runs before every data row and shortens the waits, so retries do not take their full time.
    // The status texts do not follow it: the expected ones still say 3 s.
    void init() { setTiming(Timing().scaledDown(10)); }
    // Runs after a failed row too, so the shortened timing does not outlast the row that used it.
    void cleanup() { setTiming(Timing()); }

    void widgetsHeldUntilTheirStep_data();
    void widgetsHeldUntilTheirStep();
    void answeringDriver_data();
    void answeringDriver();
    void ntcSupportCheck_data();
    void ntcSupportCheck();
    void failingAndShortSteps_data();
    void failingAndShortSteps();
    void lastStepRetryHoldsTheDialogButtons_data();
    void lastStepRetryHoldsTheDialogButtons();
    void userOperationDuringTheReadKeepsItsButton();
    void singleChannelReadLeavesOtherListeners();
};

void TestInitialRead::widgetsHeldUntilTheirStep_data() {
    // QFETCH finds a column by its name and checks its type, so both must be the same here and in
    // the test function.
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QByteArray>("firstFrame");
    QTest::newRow("TX3") << SimModel::TX3 << CMDReadChannelState();
    QTest::newRow("TX2") << SimModel::TX2 << CMDReadChannelState();
    // TX1 has no channel state step, so its first frame is the power-on level.
    QTest::newRow("TX1") << SimModel::TX1 << CMDReadPowerOnLevel();
}

// While the first step waits for its retry, everything the read will fill or enable stays held.
void TestInitialRead::widgetsHeldUntilTheirStep() {
    QFETCH(SimModel, model);
    QFETCH(QByteArray, firstFrame);
    DriverRig rig(model);
    // The count of 1 silences only the first try. The retry is answered, which is why this read
    // can still end with the success text.
    rig.faultOn(SimFault::Silent, firstFrame, 1);
    // Attached before the window opens, so that the very first state is counted.
    QSignalSpy states(rig.port.get(), &SerialPort::SigOPState);
    rig.open(false, 0);
    QCOMPARE(rig.status(), model == SimModel::TX1 ? QStringLiteral("Reading basic information from driver...")
                                                  : QStringLiteral("Connected"));
    // The first state means that the first try has failed and the retry is still to come. The
    // checks down to the frame comparison depend on that moment: they must not run the event loop,
    // or the retry could be answered and widgets released in between.
    QTRY_COMPARE(states.count(), 1);
    for (const QString& name : heldDuringRead(model))
        QVERIFY2(!rig.find<QWidget>(name)->isEnabled(), qPrintable(name));
    // Channel 1 cannot be deselected: its box is checked and locked from the start, and
    // answeringDriver finds it still locked after the read.
    if (model != SimModel::TX1) {
        QVERIFY(rig.find<QCheckBox>("checkBoxChannelMask1")->isChecked());
        QVERIFY(!rig.find<QCheckBox>("checkBoxChannelMask1")->isEnabled());
    }
    // A retry is recorded as a further frame, so a single entry proves that the retry has not gone
    // out and that no later step has overtaken the waiting one.
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>({firstFrame}));
    QTRY_COMPARE(rig.status(), Success);
}

// Parameters a row leaves out keep the simulated driver's own values, which show as 33K for the
// NTC type and 1200 for the current in the rows that check them. A widget missing from the "shows"
// column is not checked for its text.
void TestInitialRead::answeringDriver_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QStringList>("driver");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("shows");    // "widget=text"
    QTest::addColumn<QStringList>("disabled"); // of the widgets held during the read, those still off
    QTest::addColumn<QStringList>("unchecked");
    const QStringList tx3 = {
        entry(ParamChannelState, 3), entry(ParamAddressMode, 1),      entry(ParamPowerOnLevel, 99),
        entry(ParamDmxAddress, 300), entry(ParamOutputCurrent, 1500), entry(ParamNtcType, 1),
        entry(ParamOtp, 95)};
    // The channel state is a bit mask: 3 is binary 011, so boxes 1 and 2 are checked and box 3 is
    // not. The NTC type box shows the value read but stays off, which holds for the other TX3 rows
    // too.
    QTest::newRow("TX3")
        << SimModel::TX3 << tx3 << Tx3Frames
        << QStringList{"cbPersonality=Multiple address", "spinDefaultlevel=99", "spinBoxAddress=300",
                       "lineEditCurrent=1500",           "cbNTCType=10K",       "lineEditHighOTP=95"}
        << QStringList{"cbNTCType"} << QStringList{"checkBoxChannelMask3"};
    // 5 is binary 101, so only box 2 is cleared. Single address mode also leaves the channel and
    // device address boxes off, as they have a use only with several addresses.
    QTest::newRow("TX3 single address, channels 5")
        << SimModel::TX3 << QStringList{entry(ParamChannelState, 5), entry(ParamAddressMode, 0)} << Tx3Frames
        << QStringList{"cbPersonality=Single address", "cbNTCType=33K", "lineEditCurrent=1200"}
        << QStringList{"cbNTCType", "cbPersonalityChannel", "cbDeviceAddr"}
        << QStringList{"checkBoxChannelMask2"};
    // 9 is binary 1001. Cut down to three bits it would be 1 and clear boxes 2 and 3; the empty
    // last column expects every box to stay checked instead, so an out-of-range state is not
    // applied bit by bit. Address mode 2 counts as multiple address.
    QTest::newRow("TX3 address mode 2, channels 9") // neither answer is one the driver should give
        << SimModel::TX3 << QStringList{entry(ParamChannelState, 9), entry(ParamAddressMode, 2)} << Tx3Frames
        << QStringList{"cbPersonality=Multiple address"} << QStringList{"cbNTCType"} << QStringList();
    QTest::newRow("TX3 channels 1") << SimModel::TX3 << QStringList{entry(ParamChannelState, 1)} << Tx3Frames
                                    << QStringList()
                                    << QStringList{"cbNTCType", "cbPersonalityChannel", "cbDeviceAddr"}
                                    << QStringList{"checkBoxChannelMask2", "checkBoxChannelMask3"};
    // The same driver contents as in the first TX3 row, but here the NTC type box is released
    // after the read, so nothing is left disabled.
    QTest::newRow("TX2")
        << SimModel::TX2 << QStringList{entry(ParamChannelState, 3),
                                        entry(ParamAddressMode, 1),
                                        entry(ParamPowerOnLevel, 99),
                                        entry(ParamDmxAddress, 300),
                                        entry(ParamOutputCurrent, 1500),
                                        entry(ParamNtcType, 1),
                                        entry(ParamOtp, 95)}
        << Tx2Frames
        << QStringList{"cbPersonality=Multiple address", "spinDefaultlevel=99", "spinBoxAddress=300",
                       "lineEditCurrent=1500",           "cbNTCType=10K",       "lineEditHighOTP=95"}
        << QStringList() << QStringList{"checkBoxChannelMask2"};
    // Two channels allow a state of at most 3. The low two bits of 5 are 01 and would clear box 2,
    // yet it must stay checked, so this is the out-of-range case again. With 7 in the next row
    // both low bits are set.
    QTest::newRow("TX2 channels 5") << SimModel::TX2 << QStringList{entry(ParamChannelState, 5)} << Tx2Frames
                                    << QStringList{"cbNTCType=33K"}
                                    << QStringList{"cbPersonalityChannel", "cbDeviceAddr"} << QStringList();
    QTest::newRow("TX2 channels 7") << SimModel::TX2 << QStringList{entry(ParamChannelState, 7)} << Tx2Frames
                                    << QStringList() << QStringList{"cbPersonalityChannel", "cbDeviceAddr"}
                                    << QStringList();
    QTest::newRow("TX1") << SimModel::TX1
                         << QStringList{entry(ParamPowerOnLevel, 99), entry(ParamDmxAddress, 300),
                                        entry(ParamOutputCurrent, 1500), entry(ParamNtcType, 1),
                                        entry(ParamOtp, 95)}
                         << Tx1Frames
                         << QStringList{"spinDefaultlevel=99", "spinBoxAddress=300", "lineEditCurrent=1500",
                                        "cbNTCType=10K", "lineEditHighOTP=95"}
                         << QStringList() << QStringList();
    // 600 lies beyond the 512 slots of a DMX universe. The box shows 512, and the read still
    // counts as successful.
    QTest::newRow("TX1 address 600") << SimModel::TX1 << QStringList{entry(ParamDmxAddress, 600)} << Tx1Frames
                                     << QStringList{"spinBoxAddress=512", "lineEditCurrent=1200"}
                                     << QStringList() << QStringList();
}

void TestInitialRead::answeringDriver() {
    QFETCH(SimModel, model);
    QFETCH(QStringList, driver);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, shows);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, unchecked);
    // In place before the window exists, so a question raised at any point of the read would be
    // recorded.
    ScriptedPrompts prompts;
    DriverRig rig(model);
    // The driver's contents and the text trail must both be ready before open(), which starts the
    // read and shows the first text.
    setDriver(rig.tool, driver);
    TextTrail watch(rig);
    rig.open(false, 0);
    QTRY_COMPARE(rig.status(), Success);
    const QString first = model == SimModel::TX1 ? "Reading basic information from driver..." : "Connected";
    // Exactly two texts: any retry or failure text in between would add an entry, even if the read
    // recovered and ended well.
    QCOMPARE(watch.texts(), QStringList({first, Success}));
    QCOMPARE(rig.tool.hostFrames(), frames);
    for (const QString& s : shows)
        QCOMPARE(rig.shown(s.section('=', 0, 0)), s.section('=', 1));
    // Checks both directions: a name in "disabled" must be off and every other held widget must be
    // on again.
    for (const QString& name : heldDuringRead(model))
        QVERIFY2(rig.find<QWidget>(name)->isEnabled() == !disabled.contains(name), qPrintable(name));
    if (model != SimModel::TX1) {
        for (QCheckBox* box : rig.window()->findChildren<QCheckBox*>())
            QVERIFY2(box->isChecked() == !unchecked.contains(box->objectName()),
                     qPrintable(box->objectName()));
        QVERIFY(!rig.find<QCheckBox>("checkBoxChannelMask1")->isEnabled());
    }
    QVERIFY(prompts.asked.isEmpty()); // boxes set from the driver ask nothing
}

// The simulated driver holds NTC type 1, shown as 10K. So 10K proves that the value was read, and
// 33K that the step was left out and the fallback shown.
void TestInitialRead::ntcSupportCheck_data() {
    QTest::addColumn<int>("productLow");
    QTest::addColumn<int>("version");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QString>("ntc");
    QTest::newRow("166, version 3: read") << 166 << 3 << Tx3Frames << "10K";
    QTest::newRow("166, version 2: left out") << 166 << 2 << without(Tx3Frames, CMDReadNTCType()) << "33K";
    QTest::newRow("92, version 3: read") << 92 << 3 << Tx3Frames << "10K";
    QTest::newRow("92, version 1: left out") << 92 << 1 << without(Tx3Frames, CMDReadNTCType()) << "33K";
    // Version 1 would rule out the NTC type for products 166 and 92. Here it is read all the same,
    // because the version is not asked for and so cannot count.
    QTest::newRow("other product: no version asked")
        << 141 << 1 << without(Tx3Frames, CMDReadFwVersion()) << "10K";
}

// An older three-channel driver takes the NTC type only from firmware version 3 on.
void TestInitialRead::ntcSupportCheck() {
    QFETCH(int, productLow);
    QFETCH(int, version);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QString, ntc);
    DriverRig rig(SimModel::TX3);
    // d is a copy, so the changes below reach the simulated driver only through setDriver(). That
    // has to happen before open(), since the read asks for the product index and version by
    // itself.
    SimDriver d = rig.tool.driver(0);
    d.productLow = quint8(productLow);
    d.firmwareVersion = quint8(version);
    d.params[SimDriver::key(ParamNtcType, 0, 0)] = 1;
    rig.tool.setDriver(0, d);
    rig.open(false, 0);
    QTRY_COMPARE(rig.status(), Success);
    QCOMPARE(rig.tool.hostFrames(), frames);
    QCOMPARE(rig.shown("cbNTCType"), ntc);
    // Off in every row: a supported NTC type is shown in this window but cannot be chosen.
    QVERIFY(!rig.find<QComboBox>("cbNTCType")->isEnabled());
}

// Two kinds of failure are told apart. Silence is retried once, so the frame goes out twice; a
// short answer counts as an answer, goes out once and leads straight to the fallback. Not every
// retry is announced: several TX3 and TX2 rows expect no waiting text although the frame is sent
// twice.
void TestInitialRead::failingAndShortSteps_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QByteArray>("frame");   // the step that fails
    QTest::addColumn<bool>("shortAnswer");   // the lone byte 1 instead of no answer
    QTest::addColumn<QStringList>("preset"); // what the user typed before the answer came
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("shows");
    QTest::addColumn<QStringList>("disabled");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;
    const QString reading = "Reading basic information from driver...", wait = "Wait for 3s to retry.";
    const QStringList ntcOff = {"cbNTCType"};

    // The user's 7 and the driver's 9 must both give way to the fallback 255, so the row shows
    // that the field is really overwritten and not just left alone.
    QTest::newRow("TX1 level") << tx1 << CMDReadPowerOnLevel() << false << QStringList{"spinDefaultlevel=7"}
                               << QStringList{reading, "Read default level failed. and Wait 3s to try again.",
                                              "Try reading default level again.", Partly}
                               << QStringList{"spinDefaultlevel=255"} << QStringList();
    QTest::newRow("TX1 level, short")
        << tx1 << CMDReadPowerOnLevel() << true << QStringList{"spinDefaultlevel=7"}
        << QStringList{reading, Partly} << QStringList{"spinDefaultlevel=255"} << QStringList();
    QTest::newRow("TX1 address") << tx1 << CMDReadDMXAddr() << false << QStringList{"spinBoxAddress=5"}
                                 << QStringList{reading, "Read DMX address failed. and Wait 3s to try again.",
                                                "Try reading DMX address again.", Partly}
                                 << QStringList{"spinBoxAddress=1"} << QStringList();
    QTest::newRow("TX1 address, short")
        << tx1 << CMDReadDMXAddr() << true << QStringList{"spinBoxAddress=5"} << QStringList{reading, Partly}
        << QStringList{"spinBoxAddress=1"} << QStringList();
    QTest::newRow("TX1 current") << tx1 << CMDReadCurrentProgramming() << false
                                 << QStringList{"lineEditCurrent=999"}
                                 << QStringList{reading,
                                                "Read programmed current failed. and Wait 3s to try again.",
                                                "Try reading programmed current again.", Partly}
                                 << QStringList{"lineEditCurrent=1200"} << QStringList();
    // The NTC type is the step that is not counted: its failure ends with the success text and is
    // visible only in the 33K fallback and the disabled box.
    QTest::newRow("TX1 NTC type alone")
        << tx1 << CMDReadNTCType() << false << QStringList() << QStringList{reading, wait, Success}
        << QStringList{"cbNTCType=33K"} << ntcOff;
    QTest::newRow("TX1 NTC type, short")
        << tx1 << CMDReadNTCType() << true << QStringList() << QStringList{reading, Success}
        << QStringList{"cbNTCType=33K"} << ntcOff;
    QTest::newRow("TX1 OTP") << tx1 << CMDReadOTP() << false << QStringList{"lineEditHighOTP=77"}
                             << QStringList{reading, "Read OTP failed. and Wait 3s to try again.",
                                            "Try reading OTP again.", Partly}
                             << QStringList{"lineEditHighOTP=100"} << QStringList();
    QTest::newRow("TX1 OTP, short") << tx1 << CMDReadOTP() << true << QStringList{"lineEditHighOTP=77"}
                                    << QStringList{reading, Partly} << QStringList{"lineEditHighOTP=100"}
                                    << QStringList();

    // The driver would answer 1, which clears boxes 2 and 3. The test function checks separately
    // that they stay checked when this step fails.
    QTest::newRow("TX3 channel state") << tx3 << CMDReadChannelState() << false << QStringList()
                                       << QStringList{"Connected", wait, Partly} << QStringList() << ntcOff;
    QTest::newRow("TX3 channel state, short") << tx3 << CMDReadChannelState() << true << QStringList()
                                              << QStringList{"Connected", Partly} << QStringList() << ntcOff;
    QTest::newRow("TX3 address mode")
        << tx3 << CMDReadAddrMode() << false << QStringList() << QStringList{"Connected", wait, Partly}
        << QStringList{"cbPersonality=Single address"}
        << QStringList{"cbNTCType", "cbPersonalityChannel", "cbDeviceAddr"};
    QTest::newRow("TX3 level") << tx3 << CMDReadPowerOnLevel() << false << QStringList()
                               << QStringList{"Connected", wait, Partly}
                               << QStringList{"spinDefaultlevel=255"} << ntcOff;
    QTest::newRow("TX3 address") << tx3 << CMDReadDMXAddr() << false << QStringList()
                                 << QStringList{"Connected", wait, Partly} << QStringList{"spinBoxAddress=1"}
                                 << ntcOff;
    // The current falls back to 2000 for TX3 and TX2, but to 1200 for TX1.
    QTest::newRow("TX3 current, short")
        << tx3 << CMDReadCurrentProgramming() << true << QStringList() << QStringList{"Connected", Partly}
        << QStringList{"lineEditCurrent=2000"} << ntcOff;
    // Without a product index the NTC type is still read, hence 10K and not the fallback. The
    // failed step itself is counted, so the final text is the partial one. A missing firmware
    // version has the same outcome.
    QTest::newRow("TX3 product index")
        << tx3 << CMDReadProductIndex() << false << QStringList() << QStringList{"Connected", Partly}
        << QStringList{"cbNTCType=10K"} << ntcOff;
    QTest::newRow("TX3 product index, short")
        << tx3 << CMDReadProductIndex() << true << QStringList() << QStringList{"Connected", Partly}
        << QStringList{"cbNTCType=10K"} << ntcOff;
    QTest::newRow("TX3 firmware version")
        << tx3 << CMDReadFwVersion() << false << QStringList() << QStringList{"Connected", Partly}
        << QStringList{"cbNTCType=10K"} << ntcOff;
    QTest::newRow("TX3 NTC type alone")
        << tx3 << CMDReadNTCType() << false << QStringList() << QStringList{"Connected", wait, Success}
        << QStringList{"cbNTCType=33K"} << ntcOff;
    QTest::newRow("TX3 OTP") << tx3 << CMDReadOTP() << false << QStringList()
                             << QStringList{"Connected", Partly} << QStringList{"lineEditHighOTP=100"}
                             << ntcOff;

    QTest::newRow("TX2 channel state")
        << tx2 << CMDReadChannelState() << false << QStringList() << QStringList{"Connected", wait, Partly}
        << QStringList() << QStringList();
    // Unlike the channel state step of this model, this one retries without a waiting text. The
    // fallback is single address, although the driver holds mode 1, and that keeps the channel and
    // device address boxes off.
    QTest::newRow("TX2 address mode")
        << tx2 << CMDReadAddrMode() << false << QStringList() << QStringList{"Connected", Partly}
        << QStringList{"cbPersonality=Single address"} << QStringList{"cbPersonalityChannel", "cbDeviceAddr"};
    QTest::newRow("TX2 current") << tx2 << CMDReadCurrentProgramming() << false << QStringList()
                                 << QStringList{"Connected", Partly} << QStringList{"lineEditCurrent=2000"}
                                 << QStringList();
    QTest::newRow("TX2 NTC type alone")
        << tx2 << CMDReadNTCType() << false << QStringList() << QStringList{"Connected", wait, Success}
        << QStringList{"cbNTCType=33K"} << ntcOff;
    QTest::newRow("TX2 NTC type, short")
        << tx2 << CMDReadNTCType() << true << QStringList() << QStringList{"Connected", Success}
        << QStringList{"cbNTCType=33K"} << ntcOff;
    QTest::newRow("TX2 OTP, short") << tx2 << CMDReadOTP() << true << QStringList()
                                    << QStringList{"Connected", Partly} << QStringList{"lineEditHighOTP=100"}
                                    << QStringList();
}

// A step that fails after its retry, or answers without the value, takes its fallback and the
// read goes on; the final text tells whether a counted step failed.
void TestInitialRead::failingAndShortSteps() {
    QFETCH(SimModel, model);
    QFETCH(QByteArray, frame);
    QFETCH(bool, shortAnswer);
    QFETCH(QStringList, preset);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, shows);
    QFETCH(QStringList, disabled);
    DriverRig rig(model);
    // What the driver would answer, so that a widget showing it would betray a made-up read.
    setDriver(rig.tool, {entry(ParamChannelState, 1), entry(ParamAddressMode, 1), entry(ParamPowerOnLevel, 9),
                         entry(ParamDmxAddress, 300), entry(ParamOutputCurrent, 900), entry(ParamNtcType, 1),
                         entry(ParamOtp, 95)});
    // No count is given, so the fault also meets the retry and the step fails for good.
    rig.faultOn(shortAnswer ? SimFault::Short : SimFault::Silent, frame);
    TextTrail watch(rig);
    rig.open(false, 0);
    // Entered after open() has started the read but before the event loop delivers an answer, so
    // the fallback arrives on top of the user's text. Set any earlier, there would be no window to
    // type into.
    rig.set(preset);
    const QString last = statuses.last();
    // Waits longer than the default 5 s of QTRY_COMPARE, to leave room for a step that has to time
    // out twice with a pause between the tries.
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), last, 10000);
    QCOMPARE(watch.texts(), statuses);
    QCOMPARE(rig.tool.hostFrames().count(frame), shortAnswer ? 1 : 2);
    for (const QString& s : shows)
        QCOMPARE(rig.shown(s.section('=', 0, 0)), s.section('=', 1));
    // The row's disabled names are added because cbNTCType is not in TX1's held list and would
    // otherwise go unchecked. For the other models some names are just tested twice.
    for (const QString& name : heldDuringRead(model) + disabled)
        QVERIFY2(rig.find<QWidget>(name)->isEnabled() == !disabled.contains(name), qPrintable(name));
    if (model != SimModel::TX1 && frame == CMDReadChannelState()) {
        QVERIFY(rig.find<QCheckBox>("checkBoxChannelMask2")->isChecked());
        if (model == SimModel::TX3) QVERIFY(rig.find<QCheckBox>("checkBoxChannelMask3")->isChecked());
    }
}

void TestInitialRead::lastStepRetryHoldsTheDialogButtons_data() {
    QTest::addColumn<SimModel>("model");
    QTest::newRow("TX3") << SimModel::TX3;
    QTest::newRow("TX2") << SimModel::TX2;
    QTest::newRow("TX1") << SimModel::TX1;
}

// The dialog buttons and Dimming come back only with the outcome of the last step's retry.
void TestInitialRead::lastStepRetryHoldsTheDialogButtons() {
    QFETCH(SimModel, model);
    DriverRig rig(model);
    // Silences only the first try of the last step. Every other step has been answered by then, so
    // nothing but this retry can be holding the buttons.
    rig.faultOn(SimFault::Silent, CMDReadOTP(), 1);
    QList<int> states;
    QObject::connect(rig.port.get(), &SerialPort::SigOPState, rig.port.get(), [&](int s) { states << s; });
    rig.open(false, 0);
    // Checked at once after this state, before the retry can be answered; another wait here would
    // let the buttons come back.
    QTRY_VERIFY(states.contains(OPStateRetryPending));
    for (const char* name : {"btnDimming", "btnAddonFunctions", "btnConfig"})
        QVERIFY2(!rig.button(name)->isEnabled(), name);
    QTRY_COMPARE(rig.status(), Success);
    for (const char* name : {"btnDimming", "btnAddonFunctions", "btnConfig", "btnOTP", "btnOTPRead"})
        QVERIFY2(rig.button(name)->isEnabled(), name);
}

// A parameter read started while the start-up read retries the same group's step keeps its
// button held: the step's re-enabling on each state does not free a button in use.
void TestInitialRead::userOperationDuringTheReadKeepsItsButton() {
    DriverRig rig(SimModel::TX3);
    // Both faults stay on, so each read goes through its retry and the two overlap. The channel
    // argument makes the frames differ, which lets the user's tries be counted apart from the
    // start-up step's.
    rig.faultOn(SimFault::Silent, CMDReadPowerOnLevel(0)); // the start-up step: channel 1
    rig.faultOn(SimFault::Silent, CMDReadPowerOnLevel(1)); // the user's read: CH02
    // Null until the window is open. The trail below is created before that and calls its
    // condition from the start, so the condition has to accept null.
    QPushButton* read = nullptr;
    // Never shown usable while its read is in flight.
    TextTrail watch(rig,
                    [&] { return !read || read->text() != QLatin1String("Reading") || !read->isEnabled(); });
    rig.open(false, 0);
    read = rig.button("btnReadRDMFeature");
    QTRY_VERIFY(read->isEnabled()); // the level step's first state enables its group
    // Multiple address comes first: the channel box is usable only in that mode. Channel entry 1
    // then makes the click send the frame for channel 1, the one silenced above.
    rig.set({"cbPersonality=1", "cbPersonalityChannel=1"});
    rig.click("btnReadRDMFeature");
    QCOMPARE(read->text(), QStringLiteral("Reading"));
    // Both end, in either order.
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btnDimming")->isEnabled(), 10000); // the start-up read is over
    // The button's own text tells when the user's read has ended; the start-up read has no
    // influence on it.
    QTRY_COMPARE(read->text(), QStringLiteral("Read"));
    QCOMPARE(rig.tool.hostFrames().count(CMDReadPowerOnLevel(1)), 2); // the user's read and its retry
    QVERIFY(read->isEnabled());
    // The condition was checked along the way, so even a brief release of the button during its
    // read would be counted, which the final state alone could not show.
    QCOMPARE(watch.broken(), 0);
}

// The single-channel window's start-up read ends without cutting other listeners off the link.
void TestInitialRead::singleChannelReadLeavesOtherListeners() {
    DriverRig rig(SimModel::TX1);
    QList<int> heard;
    QObject listener;
    QObject::connect(rig.port.get(), &SerialPort::SigOPState, &listener, [&](int s) { heard << s; });
    rig.open(false, 0);
    QTRY_COMPARE(rig.status(), Success);
    // One state for each of the five TX1 steps. This is the base for the counts of 6 and 7 below.
    QCOMPARE(heard.size(), 5);
    // Written straight to the port, past the window. If the window had dropped all connections of
    // the signal at the end of its read, the count would stay at 5.
    rig.port->SerialWrite(CMDReadProductIndex(), 10);
    QTRY_COMPARE(heard.size(), 6);
    // The window's own operations still get their states too.
    rig.click("btnReadRDMAddr");
    QTRY_COMPARE(rig.status(), QStringLiteral("Read DMX512 address successfully."));
    // The window's own read adds exactly one state for this listener, so the window and the
    // listener hear the same signal side by side.
    QCOMPARE(heard.size(), 7);
}

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestInitialRead)
#include "tst_initialread.moc"
