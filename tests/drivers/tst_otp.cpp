// Over-temperature protection in the three model windows: the trigger point's entry rule and
// its frames, the write and read orders per model and mode (with the three-channel NTC support
// check both ways), failures and their texts, the buttons while a sequence runs, and the pauses.

#include "driverrig.h"
#include "timing.h"

#include <QtTest>

// Clicks the over-temperature buttons of a model window against a simulated driver and compares
// what went over the wire with literal frames. A _data function supplies the rows; the test of the
// same name builds a DriverRig, prepares the driver and its faults, opens the window, clicks
// btnOTP or btnOTPRead and waits for the final status text. The sequences run in the event loop,
// so the frames and the end state are judged after that wait, while texts and buttons set by the
// click itself are checked at once. Rows share nothing but the timing table, which init and
// cleanup set around each of them.
Q_DECLARE_METATYPE(SimFault)

namespace {
// The expected frames are spelled out byte by byte, so a mistake in the program's own frame
// builders cannot creep into the expectation. In each of them the second byte is the frame's
// length and the last is the low byte of the sum of the others: for Trig100, 250 + 9 + 21 + 44 +
// 100 = 424, and 424 - 256 = 168. Whoever changes a value must change the last byte with it.
const QByteArray ProductIndex = bytes({250, 7, 21, 54, 16, 0, 92});
const QByteArray FwVersion = bytes({250, 7, 21, 39, 16, 0, 77});
// Byte 5 is the index of the NTC selector: 0 for 33K, 1 for 10K. ReadNtc asks for the same
// parameter and differs in byte 4, 16 instead of 0.
const QByteArray Ntc33K = bytes({250, 7, 21, 55, 0, 0, 77});
const QByteArray Ntc10K = bytes({250, 7, 21, 55, 0, 1, 78});
const QByteArray Trig100 = bytes({250, 9, 21, 44, 0, 0, 0, 100, 168});
const QByteArray Max110 = bytes({250, 9, 21, 44, 0, 1, 0, 110, 179});
const QByteArray ReadNtc = bytes({250, 7, 21, 55, 16, 0, 93});
const QByteArray ReadOtp = bytes({250, 7, 21, 44, 16, 0, 82});

// The status is compared as a whole, so these must match the windows' texts to the letter; ReadOk
// ends without a full stop, ReadFailed with one.
const QString Written = QStringLiteral("Write OTP successfully.");
const QString WriteFailed = QStringLiteral("Write OTP failed.");
const QString Broadcast = QStringLiteral("Write OTP in broadcast way.");
const QString ReadOk = QStringLiteral("Read successfully");
const QString ReadFailed = QStringLiteral("Read OTP failed.");

using Frames = QList<QByteArray>;

// The frames that carry a temperature (parameter 44 written).
Frames temperatureFrames(const Frames& sent) {
    // ReadOtp names parameter 44 as well but is 7 bytes long, so the length is what keeps queries
    // out. Testing it first also makes at(3) valid for a record shorter than four bytes.
    Frames out;
    for (const QByteArray& f : sent)
        if (f.size() == 9 && quint8(f.at(3)) == 44) out << f;
    return out;
}

// The driver's product index low byte and firmware version.
void setProduct(SimTool& tool, int productLow, int firmware) {
    // The record is fetched, changed in two fields and stored again, so the rest of the simulated
    // driver stays as it was. Both numbers are cut to a byte: the -1 of the data rows would become
    // 255, which is why callers skip this function for it.
    SimDriver d = tool.driver(0);
    d.productLow = quint8(productLow);
    d.firmwareVersion = quint8(firmware);
    tool.setDriver(0, d);
}

// Both buttons captured at one moment, so the four checks made on them describe the same state.
struct Buttons {
    bool writeEnabled;
    QString writeText;
    bool readEnabled;
    QString readText;
};

Buttons otpButtons(const DriverRig& rig) {
    // Both buttons are looked up afresh on each call and must exist in the window under test.
    QPushButton* write = rig.button("btnOTP");
    QPushButton* read = rig.button("btnOTPRead");
    return {write->isEnabled(), write->text(), read->isEnabled(), read->text()};
}

// A macro and not a function: QCOMPARE returns from the function it stands in, so inside a helper
// a failure would end the helper and the test would run on. The do/while makes it one statement,
// which the unbraced if/else in writeFailures needs. The texts must be string literals, as
// QStringLiteral wraps them, and an argument must not use the name b, which the macro declares
// itself.
#define COMPARE_BUTTONS(rig, we, wt, re, rt)                                                                 \
    do {                                                                                                     \
        const Buttons b = otpButtons(rig);                                                                   \
        QCOMPARE(b.writeEnabled, we);                                                                        \
        QCOMPARE(b.writeText, QStringLiteral(wt));                                                           \
        QCOMPARE(b.readEnabled, re);                                                                         \
        QCOMPARE(b.readText, QStringLiteral(rt));                                                            \
    } while (0)
} // namespace

// Qt Test runs the private slots in the order of their declaration and finds a test's rows by the
// name with _data appended, so renaming a test means renaming its partner too. The two tests
// without a partner each play one fixed scenario.
class TestOtp : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, so each row starts from the same shortened table.
    void init() { setTiming(Timing().scaledDown(10)); }
    // Called after a failed row as well, so the special table that pauses installs does not reach
    // the next row.
    void cleanup() { setTiming(Timing()); }

    void triggerPointEntry_data();
    void triggerPointEntry();
    void writeOrders_data();
    void writeOrders();
    void writeFailures_data();
    void writeFailures();
    void readOrders_data();
    void readOrders();
    void readFailures_data();
    void readFailures();
    void buttonsWhileInFlight_data();
    void buttonsWhileInFlight();
    void readEndingDuringAWriteKeepsItsButtonHeld();
    void ntcTypeIsTakenWhenItsStepIsSent();
    void pauses_data();
    void pauses();
};

// The entry rule as rows: plain digits are forced into 70 to 120 and a forced value replaces the
// text; anything else counts as 100 and the text stays as typed. The last column is what the field
// must show afterwards.
void TestOtp::triggerPointEntry_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("commway");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Frames>("temperatures");
    QTest::addColumn<QString>("shown");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;
    // The second frame carries the maximum point, which is the trigger point plus 10. It follows
    // the forced value and is not limited itself: 130 typed gives 120 and then 130.
    const Frames at70{bytes({250, 9, 21, 44, 0, 0, 0, 70, 138}), bytes({250, 9, 21, 44, 0, 1, 0, 80, 149})};
    const Frames at120{bytes({250, 9, 21, 44, 0, 0, 0, 120, 188}),
                       bytes({250, 9, 21, 44, 0, 1, 0, 130, 199})};
    const Frames at100{Trig100, Max110};
    const Frames at95{bytes({250, 9, 21, 44, 0, 0, 0, 95, 163}), bytes({250, 9, 21, 44, 0, 1, 0, 105, 174})};

    QTest::newRow("TX2 65") << tx2 << 0 << "65" << at70 << "70";
    QTest::newRow("TX2 130") << tx2 << 0 << "130" << at120 << "120";
    QTest::newRow("TX2 empty") << tx2 << 0 << "" << at100 << "";
    QTest::newRow("TX2 abc") << tx2 << 0 << "abc" << at100 << "abc";
    // QString::toInt would accept -80. Treated as a number it would be raised to 70, so the
    // expected 100 shows that a sign disqualifies the entry.
    QTest::newRow("TX2 signed") << tx2 << 0 << "-80" << at100 << "-80";
    QTest::newRow("TX2 blank inside") << tx2 << 0 << "9 5" << at100 << "9 5";
    QTest::newRow("TX2 70 kept") << tx2 << 0 << "70" << at70 << "70";
    QTest::newRow("TX2 120 kept") << tx2 << 0 << "120" << at120 << "120";
    QTest::newRow("TX2 95") << tx2 << 0 << "95" << at95 << "95";
    // The value 95 is in range, so nothing is replaced and the zero stays in the field.
    QTest::newRow("TX2 leading zero") << tx2 << 0 << "095" << at95 << "095";
    QTest::newRow("TX2 huge") << tx2 << 0 << "99999999999999999999999" << at120 << "120";
    // 4294967396 is 2^32 + 100. Cut to 32 bits it would pass as 100; the row expects it to be
    // treated as too large, like the row above, whose number does not even fit 64 bits.
    QTest::newRow("TX2 wraps to 100 if taken as int") << tx2 << 0 << "4294967396" << at120 << "120";
    QTest::newRow("TX1 65") << tx1 << 0 << "65" << at70 << "70";
    QTest::newRow("TX1 empty") << tx1 << 0 << "" << at100 << "";
    QTest::newRow("TX3 65") << tx3 << 0 << "65" << at70 << "70";
    QTest::newRow("TX3 130") << tx3 << 0 << "130" << at120 << "120";
    QTest::newRow("TX3 broadcast empty") << tx3 << 2 << "" << at100 << "";
    QTest::newRow("TX1 broadcast 0") << tx1 << 2 << "0" << at70 << "70";
}

void TestOtp::triggerPointEntry() {
    QFETCH(SimModel, model);
    QFETCH(int, commway);
    QFETCH(QString, typed);
    QFETCH(Frames, temperatures);
    QFETCH(QString, shown);
    DriverRig rig(model);
    rig.open(true, commway);
    rig.set({"lineEditHighOTP=" + typed});
    rig.click("btnOTP");
    // Checked without waiting: the click itself sets the start text and corrects the field, before
    // any answer can arrive.
    QCOMPARE(rig.status(), QStringLiteral("Write OTP"));
    QCOMPARE(rig.shown("lineEditHighOTP"), shown);
    QTRY_COMPARE(rig.status(), commway ? Broadcast : Written);
    QCOMPARE(temperatureFrames(rig.tool.hostFrames()), temperatures);
    // Checked again at the end, since the steps of the sequence must not rewrite the field.
    QCOMPARE(rig.shown("lineEditHighOTP"), shown);
    // What the driver keeps.
    QCOMPARE(int(rig.tool.param(44, 0, 0)), int(quint8(temperatures[0].at(7))));
    // The third argument of param matches byte 5 of the frame, 0 for the trigger point and 1 for
    // the maximum. The cast to quint8 matters where char is signed: the 130 of at120 would
    // otherwise read as -126.
    QCOMPARE(int(rig.tool.param(44, 0, 1)), int(quint8(temperatures[1].at(7))));
}

// TX3 asks for the product index first and sends the NTC type, where supported, before the
// temperatures; TX2 and TX1 ask nothing and send the type last. In the TX3 rows product 141 takes
// the type whatever its version, while 166 and 92 are asked for their firmware, which decides.
void TestOtp::writeOrders_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("commway");
    QTest::addColumn<int>("productLow"); // -1: the simulated driver's own
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("ntcBefore");   // the selector's index when Write is pressed
    QTest::addColumn<bool>("ntcEnabled"); // and whether it is enabled then
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("ntcAfter");
    QTest::addColumn<bool>("ntcEnabledAfter");
    QTest::addColumn<bool>("readEnabledAfter");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;

    QTest::newRow("TX3 product 166, firmware 3: takes the type")
        << tx3 << 0 << 166 << 3 << 1 << false << Frames{ProductIndex, FwVersion, Ntc10K, Trig100, Max110}
        << Written << "10K" << true << true;
    // With no type support the selector falls back from 10K to 33K and is disabled, although it
    // was enabled when Write was pressed.
    QTest::newRow("TX3 product 166, firmware 2: no type")
        << tx3 << 0 << 166 << 2 << 1 << true << Frames{ProductIndex, FwVersion, Trig100, Max110} << Written
        << "33K" << false << true;
    QTest::newRow("TX3 product 92, firmware 1: no type")
        << tx3 << 0 << 92 << 1 << 1 << true << Frames{ProductIndex, FwVersion, Trig100, Max110} << Written
        << "33K" << false << true;
    // As a signed byte 200 would be -56 and fall on the same side as firmware 1, so this row also
    // holds the version to an unsigned comparison.
    QTest::newRow("TX3 product 92, firmware 200: takes the type")
        << tx3 << 0 << 92 << 200 << 0 << true << Frames{ProductIndex, FwVersion, Ntc33K, Trig100, Max110}
        << Written << "33K" << true << true;
    QTest::newRow("TX3 product 141: no version asked")
        << tx3 << 0 << 141 << 1 << 1 << false << Frames{ProductIndex, Ntc10K, Trig100, Max110} << Written
        << "10K" << true << true;
    // Product 166 with firmware 2 does not take the type, but a broadcast write asks nobody, so
    // the selector keeps 10K and stays enabled. The Read button remains off afterwards.
    QTest::newRow("TX3 broadcast: temperatures only")
        << tx3 << 2 << 166 << 2 << 1 << true << Frames{Trig100, Max110} << Broadcast << "10K" << true
        << false;
    QTest::newRow("TX2 10K") << tx2 << 0 << -1 << -1 << 1 << true << Frames{Trig100, Max110, Ntc10K}
                             << Written << "10K" << true << true;
    // A disabled selector does not suppress the type on TX2: its choice is sent all the same, and
    // the write does not enable it.
    QTest::newRow("TX2 33K, selector off")
        << tx2 << 0 << -1 << -1 << 0 << false << Frames{Trig100, Max110, Ntc33K} << Written << "33K" << false
        << true;
    QTest::newRow("TX2 broadcast") << tx2 << 2 << -1 << -1 << 1 << true << Frames{Trig100, Max110, Ntc10K}
                                   << Broadcast << "10K" << true << false;
    QTest::newRow("TX1 33K") << tx1 << 0 << -1 << -1 << 0 << true << Frames{Trig100, Max110, Ntc33K}
                             << Written << "33K" << true << true;
    QTest::newRow("TX1 broadcast 10K") << tx1 << 2 << -1 << -1 << 1 << true << Frames{Trig100, Max110, Ntc10K}
                                       << Broadcast << "10K" << true << false;
}

void TestOtp::writeOrders() {
    QFETCH(SimModel, model);
    QFETCH(int, commway);
    QFETCH(int, productLow);
    QFETCH(int, firmware);
    QFETCH(int, ntcBefore);
    QFETCH(bool, ntcEnabled);
    QFETCH(Frames, frames);
    QFETCH(QString, status);
    QFETCH(QString, ntcAfter);
    QFETCH(bool, ntcEnabledAfter);
    QFETCH(bool, readEnabledAfter);
    DriverRig rig(model);
    if (productLow >= 0) setProduct(rig.tool, productLow, firmware);
    rig.open(true, commway);
    auto* ntc = rig.find<QComboBox>("cbNTCType");
    // Index and enabled state are set after opening, so they are what the window finds when Write
    // is pressed.
    ntc->setCurrentIndex(ntcBefore);
    ntc->setEnabled(ntcEnabled);
    rig.click("btnOTP");
    QTRY_COMPARE(rig.status(), status);
    QCOMPARE(rig.tool.hostFrames(), frames);
    QCOMPARE(ntc->currentText(), ntcAfter);
    QCOMPARE(ntc->isEnabled(), ntcEnabledAfter);
    const Buttons b = otpButtons(rig);
    QVERIFY(b.writeEnabled);
    QCOMPARE(b.writeText, QStringLiteral("Write"));
    QCOMPARE(b.readEnabled, readEnabledAfter);
    QCOMPARE(b.readText, QStringLiteral("Read"));
}

void TestOtp::writeFailures_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("commway");
    QTest::addColumn<int>("productLow"); // -1: the simulated driver's own
    // A column of this type relies on the Q_DECLARE_METATYPE above, since Qt Test stores row
    // values by meta type.
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<QByteArray>("failing"); // empty: every frame
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QString>("status");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;
    const SimFault refused = SimFault::WrongFirstByte;

    // A refused or unanswered frame is sent twice, the attempt and one retry, and then ends the
    // write. TX2 and TX1 report a failed type step with a text of its own, "Write failed" instead
    // of the one in WriteFailed.
    QTest::newRow("TX2 type refused")
        << tx2 << 0 << -1 << refused << Ntc33K << Frames{Trig100, Max110, Ntc33K, Ntc33K} << "Write failed";
    QTest::newRow("TX1 type refused")
        << tx1 << 0 << -1 << refused << Ntc33K << Frames{Trig100, Max110, Ntc33K, Ntc33K} << "Write failed";
    QTest::newRow("TX2 trigger refused")
        << tx2 << 0 << -1 << refused << Trig100 << Frames{Trig100, Trig100} << WriteFailed;
    QTest::newRow("TX1 maximum unanswered")
        << tx1 << 0 << -1 << SimFault::Silent << Max110 << Frames{Trig100, Max110, Max110} << WriteFailed;
    // Product 141 skips the version query, so the type is the second step and its failure keeps
    // the temperatures from being sent.
    QTest::newRow("TX3 type refused")
        << tx3 << 0 << 141 << refused << Ntc33K << Frames{ProductIndex, Ntc33K, Ntc33K} << WriteFailed;
    // A short answer is not retried: the frame appears once and the write ends.
    QTest::newRow("TX3 product index short")
        << tx3 << 0 << 141 << SimFault::Short << ProductIndex << Frames{ProductIndex} << WriteFailed;
    QTest::newRow("TX3 product index refused")
        << tx3 << 0 << 141 << refused << ProductIndex << Frames{ProductIndex, ProductIndex} << WriteFailed;
    QTest::newRow("TX3 version short")
        << tx3 << 0 << 166 << SimFault::Short << FwVersion << Frames{ProductIndex, FwVersion} << WriteFailed;
    QTest::newRow("TX3 maximum refused")
        << tx3 << 0 << 141 << refused << Max110 << Frames{ProductIndex, Ntc33K, Trig100, Max110, Max110}
        << WriteFailed;
    QTest::newRow("TX3 broadcast, no answers") << tx3 << 2 << -1 << SimFault::Silent << QByteArray()
                                               << Frames{Trig100, Trig100, Max110, Max110} << Broadcast;
    QTest::newRow("TX2 broadcast, no answers")
        << tx2 << 2 << -1 << SimFault::Silent << QByteArray()
        << Frames{Trig100, Trig100, Max110, Max110, Ntc33K, Ntc33K} << Broadcast;
}

// A failed step ends the write there with its text; what was acknowledged before stays written.
// In broadcast mode nothing fails.
void TestOtp::writeFailures() {
    QFETCH(SimModel, model);
    QFETCH(int, commway);
    QFETCH(int, productLow);
    QFETCH(SimFault, fault);
    QFETCH(QByteArray, failing);
    QFETCH(Frames, frames);
    QFETCH(QString, status);
    DriverRig rig(model);
    if (productLow >= 0) setProduct(rig.tool, productLow, 1);
    rig.open(true, commway);
    // An empty array stands for a fault on all frames; otherwise just the named frame meets it,
    // and the steps before it succeed.
    if (failing.isEmpty())
        rig.tool.injectFault(fault);
    else
        rig.faultOn(fault, failing);
    TextTrail watch(rig);
    rig.click("btnOTP");
    QTRY_COMPARE(rig.status(), status);
    // The first entry of the trail is skipped. The rest must be exactly the start text and the
    // final text, so a text flashing up in between fails the row.
    QCOMPARE(watch.texts().mid(1), QStringList({"Write OTP", status}));
    QCOMPARE(rig.tool.hostFrames(), frames);
    if (commway == 0)
        COMPARE_BUTTONS(rig, true, "Write", true, "Read");
    else
        COMPARE_BUTTONS(rig, true, "Write", false, "Read");
    if (failing == Ntc33K && status == QLatin1String("Write failed")) {
        // Both temperatures were acknowledged before the type failed.
        QCOMPARE(rig.tool.param(44, 0, 0), 100u);
        QCOMPARE(rig.tool.param(44, 0, 1), 110u);
    }
}

void TestOtp::readOrders_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("productLow"); // -1: the simulated driver's own
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("ntcType"); // what the driver holds
    QTest::addColumn<int>("trigger");
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QString>("ntcShown");
    QTest::addColumn<QString>("triggerShown");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;

    QTest::newRow("TX2") << tx2 << -1 << -1 << 1 << 95 << Frames{ReadNtc, ReadOtp} << "10K"
                         << "95";
    // The driver holds 7 and the selector must show 10K, so a type other than 0 or 1 has to be
    // handled too.
    QTest::newRow("TX2 type 7 is 10K") << tx2 << -1 << -1 << 7 << 100 << Frames{ReadNtc, ReadOtp} << "10K"
                                       << "100";
    // 300 is 1 * 256 + 44, so both value bytes have to be used. A read shows it as it is, without
    // the limit of 120 that a write applies.
    QTest::newRow("TX1") << tx1 << -1 << -1 << 0 << 300 << Frames{ReadNtc, ReadOtp} << "33K"
                         << "300";
    QTest::newRow("TX3 product 166, firmware 3")
        << tx3 << 166 << 3 << 1 << 85 << Frames{ProductIndex, FwVersion, ReadNtc, ReadOtp} << "10K"
        << "85";
    // The driver holds type 1, yet 33K is expected: the type is not read, and the selector stands
    // at index 0 before the click.
    QTest::newRow("TX3 product 166, firmware 2: no type read")
        << tx3 << 166 << 2 << 1 << 85 << Frames{ProductIndex, FwVersion, ReadOtp} << "33K"
        << "85";
    QTest::newRow("TX3 product 92, firmware 0: no type read")
        << tx3 << 92 << 0 << 1 << 120 << Frames{ProductIndex, FwVersion, ReadOtp} << "33K"
        << "120";
    QTest::newRow("TX3 product 141: no version read")
        << tx3 << 141 << 0 << 1 << 70 << Frames{ProductIndex, ReadNtc, ReadOtp} << "10K"
        << "70";
}

// The read takes the NTC type from byte 1 and the trigger point from bytes 1 and 2; it leaves
// the selector's enabled state alone.
void TestOtp::readOrders() {
    QFETCH(SimModel, model);
    QFETCH(int, productLow);
    QFETCH(int, firmware);
    QFETCH(int, ntcType);
    QFETCH(int, trigger);
    QFETCH(Frames, frames);
    QFETCH(QString, ntcShown);
    QFETCH(QString, triggerShown);
    DriverRig rig(model);
    if (productLow >= 0) setProduct(rig.tool, productLow, firmware);
    // The local variable frames does not get in the way of the namespace: before :: the language
    // looks up just namespaces and types.
    rig.tool.setParam(frames::ParamNtcType, 0, 0, quint32(ntcType));
    rig.tool.setParam(frames::ParamOtp, 0, 0, quint32(trigger));
    rig.open(true, 0);
    // Both passes use the same open window, so the records are cleared to compare each read's
    // frames alone.
    for (bool selectorEnabled : {false, true}) {
        rig.tool.clearRecords();
        auto* ntc = rig.find<QComboBox>("cbNTCType");
        ntc->setCurrentIndex(0);
        ntc->setEnabled(selectorEnabled);
        // A 1 that no row expects, so the trigger point shown afterwards must come from the
        // answer.
        rig.set({"lineEditHighOTP=1"});
        TextTrail watch(rig);
        rig.click("btnOTPRead");
        QTRY_COMPARE(rig.status(), ReadOk);
        QCOMPARE(watch.texts().mid(1), QStringList({"Reading OTP", ReadOk}));
        QCOMPARE(rig.tool.hostFrames(), frames);
        QCOMPARE(ntc->currentText(), ntcShown);
        QCOMPARE(ntc->isEnabled(), selectorEnabled);
        QCOMPARE(rig.shown("lineEditHighOTP"), triggerShown);
        COMPARE_BUTTONS(rig, true, "Write", true, "Read");
    }
}

void TestOtp::readFailures_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("productLow"); // -1: the simulated driver's own
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QString>("ntcShown");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;
    const SimFault refused = SimFault::WrongFirstByte;

    QTest::newRow("TX2 type refused") << tx2 << -1 << refused << ReadNtc << Frames{ReadNtc, ReadNtc} << "33K";
    QTest::newRow("TX1 type unanswered")
        << tx1 << -1 << SimFault::Silent << ReadNtc << Frames{ReadNtc, ReadNtc} << "33K";
    QTest::newRow("TX2 type short") << tx2 << -1 << SimFault::Short << ReadNtc << Frames{ReadNtc} << "33K";
    QTest::newRow("TX3 type refused")
        << tx3 << 141 << refused << ReadNtc << Frames{ProductIndex, ReadNtc, ReadNtc} << "33K";
    QTest::newRow("TX3 product index refused")
        << tx3 << 141 << refused << ProductIndex << Frames{ProductIndex, ProductIndex} << "33K";
    QTest::newRow("TX3 version short")
        << tx3 << 166 << SimFault::Short << FwVersion << Frames{ProductIndex, FwVersion} << "33K";
    // The type read earlier in the same read stays shown.
    QTest::newRow("TX2 trigger point short")
        << tx2 << -1 << SimFault::Short << ReadOtp << Frames{ReadNtc, ReadOtp} << "10K";
    // Garbage is retried like a refusal, unlike the short answer in the row above.
    QTest::newRow("TX3 trigger point garbage") << tx3 << 141 << SimFault::Garbage << ReadOtp
                                               << Frames{ProductIndex, ReadNtc, ReadOtp, ReadOtp} << "10K";
}

void TestOtp::readFailures() {
    QFETCH(SimModel, model);
    QFETCH(int, productLow);
    QFETCH(SimFault, fault);
    QFETCH(QByteArray, failing);
    QFETCH(Frames, frames);
    QFETCH(QString, ntcShown);
    DriverRig rig(model);
    if (productLow >= 0) setProduct(rig.tool, productLow, 1);
    // The driver holds 10K while the selector starts at 33K, so the text shown at the end tells
    // whether the type was taken before the read failed.
    rig.tool.setParam(frames::ParamNtcType, 0, 0, 1);
    rig.open(true, 0);
    rig.faultOn(fault, failing);
    rig.set({"lineEditHighOTP=105"});
    rig.click("btnOTPRead");
    QTRY_COMPARE(rig.status(), ReadFailed);
    QCOMPARE(rig.tool.hostFrames(), frames);
    QCOMPARE(rig.shown("cbNTCType"), ntcShown);
    QCOMPARE(rig.shown("lineEditHighOTP"), QStringLiteral("105"));
    COMPARE_BUTTONS(rig, true, "Write", true, "Read");
}

void TestOtp::buttonsWhileInFlight_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("commway");
    QTest::newRow("TX3") << SimModel::TX3 << 0;
    QTest::newRow("TX2") << SimModel::TX2 << 0;
    QTest::newRow("TX1") << SimModel::TX1 << 0;
    QTest::newRow("TX1 broadcast") << SimModel::TX1 << 2;
}

// A write holds both buttons, texts unchanged; a read holds only its own, which reads
// "Reading". They hold through the retries until the sequence ends.
void TestOtp::buttonsWhileInFlight() {
    QFETCH(SimModel, model);
    QFETCH(int, commway);
    const bool broadcast = commway != 0;
    DriverRig rig(model);
    rig.open(true, commway);
    // One refusal forces one retry, which stretches the sequence enough to look at the buttons in
    // the middle of it.
    rig.tool.injectFault(SimFault::WrongFirstByte, 1);
    QSignalSpy states(rig.port.get(), &SerialPort::SigOPState);
    rig.click("btnOTP");
    COMPARE_BUTTONS(rig, false, "Write", false, "Read");
    QTRY_COMPARE(states.count(), 1); // the retry is pending
    COMPARE_BUTTONS(rig, false, "Write", false, "Read");
    QTRY_COMPARE(rig.status(), broadcast ? Broadcast : Written);
    COMPARE_BUTTONS(rig, true, "Write", !broadcast, "Read");
    if (broadcast) return; // nothing is read in broadcast mode

    // The spy still holds the write's states; without clearing, the count of 1 below would not
    // mark the read's own retry.
    states.clear();
    rig.tool.injectFault(SimFault::WrongFirstByte, 1);
    rig.click("btnOTPRead");
    COMPARE_BUTTONS(rig, true, "Write", false, "Reading");
    QTRY_COMPARE(states.count(), 1);
    COMPARE_BUTTONS(rig, true, "Write", false, "Reading");
    QTRY_COMPARE(rig.status(), ReadOk);
    COMPARE_BUTTONS(rig, true, "Write", true, "Read");
}

// The Write button stays usable during a read. A write started then holds the Read button
// until the write is over, even when the read ends first.
void TestOtp::readEndingDuringAWriteKeepsItsButtonHeld() {
    DriverRig rig(SimModel::TX2);
    rig.open(true, 0);
    rig.set({"lineEditHighOTP=80"});
    // Each step's first attempt is refused: the read ends about one retry pause before the write.
    rig.faultOn(SimFault::WrongFirstByte, ReadNtc, 1);
    // The write meets two refusals, one per temperature (80 and 80 + 10), and the read meets one,
    // which is what lets the read finish first.
    rig.faultOn(SimFault::WrongFirstByte, frames::CMDWriteOTP(0, 80), 1);
    rig.faultOn(SimFault::WrongFirstByte, frames::CMDWriteOTP(1, 90), 1);
    // No events are processed between the two clicks, so the write starts while the read is surely
    // unfinished.
    rig.click("btnOTPRead");
    rig.click("btnOTP");
    COMPARE_BUTTONS(rig, false, "Write", false, "Reading");
    QTRY_COMPARE(rig.status(), ReadOk);
    // The read gives its button the idle text back but not its enabled state, which the write
    // still holds.
    COMPARE_BUTTONS(rig, false, "Write", false, "Read");
    QTRY_COMPARE(rig.status(), Written);
    COMPARE_BUTTONS(rig, true, "Write", true, "Read");
    QCOMPARE(rig.tool.hostFrames().count(ReadOtp), 1);
}

// The NTC type frame carries the selector's choice at the moment it is sent, after the
// temperatures.
void TestOtp::ntcTypeIsTakenWhenItsStepIsSent() {
    DriverRig rig(SimModel::TX1);
    rig.open(true, 0);
    rig.faultOn(SimFault::WrongFirstByte, Max110, 1);
    QSignalSpy states(rig.port.get(), &SerialPort::SigOPState);
    rig.click("btnOTP");
    // The two states are the acknowledged trigger point and the pending retry of the maximum. The
    // type step is still to come, so the selector can be changed in time.
    QTRY_COMPARE(states.count(), 2); // the trigger point is written, the maximum point retries
    rig.find<QComboBox>("cbNTCType")->setCurrentIndex(1);
    QTRY_COMPARE(rig.status(), Written);
    QCOMPARE(rig.tool.hostFrames(), Frames({Trig100, Max110, Max110, Ntc10K}));
    QCOMPARE(rig.tool.param(frames::ParamNtcType), 1u);
}

void TestOtp::pauses_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<int>("commway");
    // Per gap between two frames sent: true where the step pause comes between them.
    QTest::addColumn<QList<bool>>("paused");
    // Four gaps mean five frames: the default TX3 driver is asked for product and version and
    // takes the type. The pause then lies between trigger point and maximum. TX2 pauses there too
    // but sends the type at once, while TX1 pauses before both of its later frames.
    QTest::newRow("TX3") << SimModel::TX3 << 0 << QList<bool>{false, false, false, true};
    QTest::newRow("TX3 broadcast") << SimModel::TX3 << 2 << QList<bool>{true};
    QTest::newRow("TX2") << SimModel::TX2 << 0 << QList<bool>{true, false};
    QTest::newRow("TX1") << SimModel::TX1 << 0 << QList<bool>{true, true};
    QTest::newRow("TX1 broadcast") << SimModel::TX1 << 2 << QList<bool>{true, true};
}

// The step pause sits where each model wants it, and nowhere else. The timing table makes the
// pause long and everything else short, so that the two kinds of gap cannot be confused.
void TestOtp::pauses() {
    QFETCH(SimModel, model);
    QFETCH(int, commway);
    QFETCH(QList<bool>, paused);
    Timing t = Timing().scaledDown(100);
    t.stepPauseMs = 600;
    setTiming(t);
    DriverRig rig(model);
    rig.open(true, commway);
    rig.click("btnOTP");
    // The longest rows contain two pauses of 600 ms, so the limit of 10 s leaves ample room.
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), commway ? Broadcast : Written, 10000);
    QList<qint64> sentAt;
    for (const SimRecord& r : rig.tool.records())
        if (r.fromHost) sentAt << r.atUs;
    // Also keeps sentAt[i + 1] in range in the loop below.
    QCOMPARE(sentAt.size(), paused.size() + 1);
    for (int i = 0; i < paused.size(); ++i) {
        // The stamps are in microseconds and the division rounds down. A paused gap needs at least
        // 600 ms and another must stay under 300 ms; anything between fails either way.
        const qint64 gapMs = (sentAt[i + 1] - sentAt[i]) / 1000;
        if (paused[i])
            QVERIFY2(gapMs >= t.stepPauseMs, qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gapMs)));
        else
            QVERIFY2(gapMs < t.stepPauseMs / 2,
                     qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gapMs)));
    }
}

// Creates the application object the widgets need and runs the class. The moc include below is
// required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestOtp)
#include "tst_otp.moc"
