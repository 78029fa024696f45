// Each driver operation as the core describes it, pinned to figures worked out by hand: the tag,
// the frame's bytes (checksum included), the wait count, the step pauses around each row, and
// where a row goes when it gets no usable answer; then the branches the rows take on answers.
// The windows and the driver session both run these descriptions, so a change here changes
// every front end at once; this test is what tells such a change from the figures.

#include "addonops.h"
#include "addonvalues.h"
#include "otp.h"
#include "parameterops.h"
#include "startupread.h"

#include <QtTest>

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so DriverModel has to be
// declared to it before the first data function uses it. The macro must stay at global scope,
// outside the anonymous namespace below.
Q_DECLARE_METATYPE(DriverModel)

namespace {
// Turns a branch into text so that a failed comparison shows which way the row went. The index is
// written for To and Skip, where it matters. For Skip it counts the rows passed over: skip1 at row
// 5 goes on at row 7, and skip0 goes on at the very next row.
QString flowText(const Flow& f) {
    switch (f.kind) {
    case Flow::Next:
        return QStringLiteral("next");
    case Flow::To:
        return QStringLiteral("to%1").arg(f.index);
    case Flow::Skip:
        return QStringLiteral("skip%1").arg(f.index);
    case Flow::Done:
        return QStringLiteral("done");
    case Flow::Unusable:
        return QStringLiteral("unusable");
    case Flow::Fail:
        return QStringLiteral("fail");
    }
    // Reached when the kind matches no case above; the empty text then differs from each expected
    // one and the comparison fails. Leaving out a default lets a compiler that checks enum
    // switches point at a newly added kind.
    return {};
}

// "TAG b0,b1,... wW [pause-before] [pause-after] miss:FLOW"
QString rowText(const ChainStep& s) {
    // The frame is built by this call, so any value supplier behind the row runs here and not when
    // the chain was made.
    QStringList bytes;
    // Plain char may be signed, and the start byte 250 would then print as -6; the quint8 cast
    // keeps bytes in the range 0 to 255.
    for (char c : s.frame())
        bytes << QString::number(quint8(c));
    // The two-argument arg() fills %1 and %2 in one pass, so the byte list cannot land in a marker
    // that came with the tag. The wait count then takes the marker that is left.
    QString text = QStringLiteral("%1 %2 w%3").arg(s.tag, bytes.join(',')).arg(s.wait);
    if (s.pauseBefore) text += QStringLiteral(" pause-before");
    if (s.pauseAfter) text += QStringLiteral(" pause-after");
    // A row without a failed handler is shown as stopping the chain, so in the expected texts
    // miss:fail covers both a missing handler and one that returns fail.
    return text + QStringLiteral(" miss:") + flowText(s.failed ? s.failed() : Flow::fail());
}

// Keeps the chain's order, which the tests compare along with the texts: a row that moves is as
// much a difference as a changed byte.
QStringList rowsText(const Chain& c) {
    QStringList rows;
    for (const ChainStep& s : c.steps)
        rows << rowText(s);
    return rows;
}

// The name has to be one that findParameter knows for this model, because the result is
// dereferenced directly.
const Parameter& param(DriverModel m, const char* name) {
    return *findParameter(m, QString::fromLatin1(name));
}
} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data, runs the data slot once to
// fill the table, then runs the test slot once for each row. A renamed slot must keep its pair in
// step, and so must the column names, which QFETCH and QTEST look up as text.
class TestOperations : public QObject {
    Q_OBJECT
private slots:
    void startupReadRows_data();
    void startupReadRows();
    void startupReadItems_data();
    void startupReadItems();
    void parameterOperations_data();
    void parameterOperations();
    void otpOperations_data();
    void otpOperations();
    void branchesOnTheAnswer_data();
    void branchesOnTheAnswer();
    void addonOperations_data();
    void addonOperations();
    void addonAnswers_data();
    void addonAnswers();
};

void TestOperations::startupReadRows_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QStringList>("rows");
    // The second byte is the frame's length and the last is the sum of the others modulo 256:
    // 250+7+21+40+16+0 is 334, which leaves 78. Only the first row pauses before itself, and since
    // each row pauses after itself there is one pause between neighbours. A miss goes on to the
    // next row, so one lost answer does not end the start-up read.
    const QStringList shared{
        "ReadChannelMask 250,7,21,40,16,0,78 w5 pause-before pause-after miss:next",
        "ReadAddrMode 250,7,21,0,16,0,38 w5 pause-after miss:next",
        "ReadDefaultLevel 250,7,21,16,16,0,54 w10 pause-after miss:next",
        "ReadDMXAddr 250,7,21,1,16,0,39 w10 pause-after miss:next",
        "ReadProgrammedCurrent 250,7,21,41,16,0,79 w10 pause-after miss:next",
    };
    // The closing pair has no step pauses. It is kept apart from the shared rows because TX3 puts
    // its two support-check rows in between.
    const QStringList ntcAndOtp{
        "CMDReadNTCType 250,7,21,55,16,0,93 w10 miss:next",
        "CMDReadOTP 250,7,21,44,16,0,82 w10 miss:next",
    };
    // A failed support check still reads the NTC type: the product index skips the version.
    QTest::newRow("tx3") << DriverModel::TX3
                         << shared +
                                QStringList{"CMDNTCPI 250,7,21,54,16,0,92 w10 miss:skip1",
                                            "CMDReadNTCVersion 250,7,21,39,16,0,77 w10 miss:next"} +
                                ntcAndOtp;
    // TX2 has no support check, so the NTC type is read straight after the current.
    QTest::newRow("tx2") << DriverModel::TX2 << shared + ntcAndOtp;
    // TX1 starts at the level, without a channel mask or address mode row, so the pause before the
    // chain moves to the level row. The frames are the same as in the lists above and the first
    // three tags differ, which is why the rows are written out.
    QTest::newRow("tx1") << DriverModel::TX1
                         << QStringList{
                                "CMDReadPowerOnLevel 250,7,21,16,16,0,54 w10 pause-before pause-after miss:next",
                                "CMDReadDMXAddr 250,7,21,1,16,0,39 w10 pause-after miss:next",
                                "CMDReadCurrentProgramming 250,7,21,41,16,0,79 w10 pause-after miss:next",
                                "CMDReadNTCType 250,7,21,55,16,0,93 w10 miss:next",
                                "CMDReadOTP 250,7,21,44,16,0,82 w10 miss:next",
                            };
}

void TestOperations::startupReadRows() {
    QFETCH(DriverModel, model);
    // The empty hooks are enough because no answer is fed in. rowText does call the failed
    // handlers, so those have to work with no hook set. When the lists differ, the report names
    // the first index that does not match.
    QTEST(rowsText(startupRead(model, {})), "rows");
}

void TestOperations::startupReadItems_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QStringList>("items");
    // name, + counted, ! retry announced by the window
    QTest::newRow("tx3") << DriverModel::TX3
                         << QStringList{"channels+!", "address-mode+!", "level0+!", "address0+!", "current0+!",
                                        "product-index+", "firmware-version+", "ntc-type!", "otp-trigger+"};
    // The items stand in row order, so this list has to match the TX2 rows in startupReadRows_data
    // one for one. On TX2 just the channels and the NTC type are announced, while TX3 also
    // announces the address mode, level, address and current.
    QTest::newRow("tx2") << DriverModel::TX2
                         << QStringList{"channels+!", "address-mode+", "level0+",   "address0+",
                                        "current0+",  "ntc-type!",     "otp-trigger+"};
    // TX1 announces all five items. As on the other two models, the NTC type is the one item that
    // is not counted, so four of the five rows count.
    QTest::newRow("tx1") << DriverModel::TX1
                         << QStringList{"level0+!", "address0+!", "current0+!", "ntc-type!", "otp-trigger+!"};
}

void TestOperations::startupReadItems() {
    QFETCH(DriverModel, model);
    QStringList items;
    // An index below zero marks an item that belongs to no channel and is left out of the text, so
    // channel 0's level reads level0 and the channel mask reads plain channels.
    for (const ChainStep& s : startupRead(model, {}).steps)
        items << s.item.name + (s.item.index >= 0 ? QString::number(s.item.index) : QString()) +
                     (s.item.counted ? "+" : "") + (s.item.announced ? "!" : "");
    QTEST(items, "items");
}

// The chains are built and turned into text here, because each operation takes different
// arguments; the test slot merely compares two lists. Qt Test finishes this function before it
// runs the first row.
void TestOperations::parameterOperations_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    const DriverModel tx3 = DriverModel::TX3, tx2 = DriverModel::TX2, tx1 = DriverModel::TX1;
    const auto row = [](const Chain& c) { return rowsText(c); };
    // The channel index counts from 0, so CH02 is 1. The address goes out high byte first: 300 is
    // 1 x 256 + 44, hence 1,44. The second data byte makes the frame eight bytes long, and the sum
    // 326 leaves 70.
    QTest::newRow("tx3 address CH02 300") << row(parameterWrite(tx3, param(tx3, "address"), 1, 300, false, {}))
                                          << QStringList{"WriteRDMAddr 250,8,21,1,1,1,44,70 w10 miss:fail"};
    // 1500 is 5 x 256 + 220, sent as 5,220 after channel byte 2. The sum is 547, which leaves 35.
    QTest::newRow("tx3 current CH03 1500")
        << row(parameterWrite(tx3, param(tx3, "current"), 2, 1500, false, {}))
        << QStringList{"CurrentProgram 250,8,21,41,2,5,220,35 w10 miss:fail"};
    // The broadcast flag leaves tag, bytes and wait as in the row above and changes just the miss,
    // so that a silent line does not stop the chain.
    QTest::newRow("tx3 current CH03 1500, broadcast: a miss goes on")
        << row(parameterWrite(tx3, param(tx3, "current"), 2, 1500, true, {}))
        << QStringList{"CurrentProgram 250,8,21,41,2,5,220,35 w10 miss:next"};
    // A read puts 16 plus the channel in the byte where a write has the channel alone, so CH02 is
    // 17. The wait is 5, while the start-up read of the current waits 10 under another tag.
    QTest::newRow("tx3 read current CH02") << row(parameterRead(tx3, param(tx3, "current"), 1, {}))
                                           << QStringList{"ReadCurrentProgram 250,7,21,41,17,0,80 w5 miss:fail"};
    // An index of -1 says the parameter belongs to no channel; the channel byte is then 0 and the
    // value 1 follows it.
    QTest::newRow("tx3 address mode multiple")
        << row(parameterWrite(tx3, param(tx3, "address-mode"), -1, 1, false, {}))
        << QStringList{"WriteAddrMode 250,7,21,0,0,1,23 w10 miss:fail"};
    // channelSwitch counts channels from 1, unlike the index that parameterWrite takes. The frame
    // carries the mask it is given, here 5 (bits 0 and 2), so the caller must already have worked
    // the change into the mask.
    QTest::newRow("tx3 CH02 off with CH03 on") << row(channelSwitch(tx3, 2, false, 5, {}))
                                               << QStringList{"DisableCH02ChannelState 250,7,21,40,0,5,67 w5 miss:fail"};
    // The second TX2 channel has number 2 on the wire, not 1, so index 1 gives 16 + 2 = 18. With
    // TX3's numbering the byte would be 17.
    QTest::newRow("tx2 read level CH02: channel number 2")
        << row(parameterRead(tx2, param(tx2, "level"), 1, {}))
        << QStringList{"ReadDefaultLevel 250,7,21,16,18,0,56 w10 miss:fail"};
    QTest::newRow("tx2 read current CH02") << row(parameterRead(tx2, param(tx2, "current"), 1, {}))
                                           << QStringList{"ReadCurrentProgram 250,7,21,41,18,0,81 w5 miss:fail"};
    // Same frame as the TX3 row that switches CH02 off: the mask is again 5, and on or off shows
    // in the tag alone. For TX2 the second channel is bit 2, in line with its channel number.
    QTest::newRow("tx2 CH02 on") << row(channelSwitch(tx2, 2, true, 5, {}))
                                 << QStringList{"EnableCH02ChannelState 250,7,21,40,0,5,67 w5 miss:fail"};
    // Same bytes as the start-up address read, but with a wait of 5 instead of 10; the two are
    // described separately and must not be merged.
    QTest::newRow("tx1 read address waits 5") << row(parameterRead(tx1, param(tx1, "address"), 0, {}))
                                              << QStringList{"ReadRDMAddr 250,7,21,1,16,0,39 w5 miss:fail"};
    // TX3's current write waits 10. The wait depends on the model here, although the frame layout
    // is the same.
    QTest::newRow("tx1 current 1500 waits 5") << row(parameterWrite(tx1, param(tx1, "current"), 0, 1500, false, {}))
                                              << QStringList{"CurrentProgram 250,8,21,41,0,5,220,33 w5 miss:fail"};
    // The level is sent as the raw byte 200, with no percent scaling, unlike the add-on levels
    // further down.
    QTest::newRow("tx1 level 200") << row(parameterWrite(tx1, param(tx1, "level"), 0, 200, false, {}))
                                   << QStringList{"WriteDefaultLevel 250,7,21,16,0,200,238 w10 miss:fail"};
}

void TestOperations::parameterOperations() {
    QFETCH(QStringList, rows);
    QTEST(rows, "expected");
}

void TestOperations::otpOperations_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    // otpWrite takes value suppliers rather than plain numbers, and constant() wraps a fixed one.
    // Type 0 stands for 33K and 1 for 10K in the rows below.
    const auto write = [](DriverModel m, bool broadcast, int trigger, int type) {
        return rowsText(otpWrite(m, broadcast, constant(trigger), constant(type), {}));
    };
    const auto read = [](DriverModel m) { return rowsText(otpRead(m, {})); };
    // The check rows come first because their answers decide whether the type row is sent. The
    // second point is the trigger plus 10, so 120 gives 130, and it waits for a step pause after
    // the first.
    QTest::newRow("tx3 write 120, 33K: check, type, points")
        << write(DriverModel::TX3, false, 120, 0)
        << QStringList{"WriteOTPReadProductIndex 250,7,21,54,16,0,92 w10 miss:fail",
                       "WriteOTPReadFWVersion 250,7,21,39,16,0,77 w10 miss:fail",
                       "WriteOTPType 250,7,21,55,0,0,77 w10 miss:fail",
                       "WriteOTPTrig 250,9,21,44,0,0,0,120,188 w10 miss:fail",
                       "WriteOTPMAX 250,9,21,44,0,1,0,130,199 w10 pause-before miss:fail"};
    // With no answers to go by, the two check rows are gone, and so is the type row that depends
    // on them. The type passed in, 1, leaves no trace in the frames.
    QTest::newRow("tx3 broadcast: the two points alone, a miss goes on")
        << write(DriverModel::TX3, true, 70, 1)
        << QStringList{"WriteOTPTrig 250,9,21,44,0,0,0,70,138 w10 miss:next",
                       "WriteOTPMAX 250,9,21,44,0,1,0,80,149 w10 pause-before miss:next"};
    // Without a support check the type needs no decision, so it comes after the points and is part
    // of each TX2 write.
    QTest::newRow("tx2 write 70, 10K: points, then the type at once")
        << write(DriverModel::TX2, false, 70, 1)
        << QStringList{"WriteOTPTrig 250,9,21,44,0,0,0,70,138 w10 miss:fail",
                       "WriteOTPMAX 250,9,21,44,0,1,0,80,149 w10 pause-before miss:fail",
                       "WriteOTPType 250,7,21,55,0,1,78 w10 miss:fail"};
    // The same three rows as a TX2 write to one driver, with each miss going on; TX3 drops the
    // type in this case.
    QTest::newRow("tx2 broadcast sends the type too")
        << write(DriverModel::TX2, true, 100, 0)
        << QStringList{"WriteOTPTrig 250,9,21,44,0,0,0,100,168 w10 miss:next",
                       "WriteOTPMAX 250,9,21,44,0,1,0,110,179 w10 pause-before miss:next",
                       "WriteOTPType 250,7,21,55,0,0,77 w10 miss:next"};
    // The step pause on the last row is the one difference from TX2's order of rows.
    QTest::newRow("tx1 write 100, 33K: the step pause before the type")
        << write(DriverModel::TX1, false, 100, 0)
        << QStringList{"WriteOTPTrig 250,9,21,44,0,0,0,100,168 w10 miss:fail",
                       "WriteOTPMAX 250,9,21,44,0,1,0,110,179 w10 pause-before miss:fail",
                       "WriteOTPType 250,7,21,55,0,0,77 w10 pause-before miss:fail"};
    // A miss ends this read, where the start-up read would go on with the same four frames. The
    // trigger point is row 3 here, the index branchesOnTheAnswer uses.
    QTest::newRow("tx3 read") << read(DriverModel::TX3)
                              << QStringList{"ReadOTPReadProductIndex 250,7,21,54,16,0,92 w10 miss:fail",
                                             "ReadOTPReadVersion 250,7,21,39,16,0,77 w10 miss:fail",
                                             "ReadOTPReadNTCType 250,7,21,55,16,0,93 w10 miss:fail",
                                             "ReadOTP 250,7,21,44,16,0,82 w10 miss:fail"};
    // Both models share these rows, so the loop makes one test row for each of them. They use
    // their own tags for the two reads that TX3 also makes.
    for (DriverModel m : {DriverModel::TX2, DriverModel::TX1})
        QTest::addRow("%s read", m == DriverModel::TX2 ? "tx2" : "tx1")
            << read(m)
            << QStringList{"Read NTC type 250,7,21,55,16,0,93 w10 miss:fail",
                           "CMDReadOTP 250,7,21,44,16,0,82 w10 miss:fail"};
}

void TestOperations::otpOperations() {
    QFETCH(QStringList, rows);
    QTEST(rows, "expected");
}

void TestOperations::branchesOnTheAnswer_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("heard"); // what the hooks were told
    // Builds an answer from plain ints, since values such as 166 do not fit a signed char literal.
    // Byte 0 is 1 in each answer used here, and the data starts at byte 1.
    const auto bytes = [](std::initializer_list<int> b) {
        QByteArray a;
        for (int v : b)
            a.append(char(v));
        return a;
    };
    // The NTC support check: the product index's low byte 92 or 166 asks the version, which
    // decides; any other product takes the type.
    QTest::newRow("tx3 start-up: product 166 asks the version")
        << "startup" << 5 << bytes({1, 0, 166}) << "next" << "";
    QTest::newRow("tx3 start-up: product 92 asks the version") << "startup" << 5 << bytes({1, 0, 92}) << "next" << "";
    // skip1 at row 5 passes over the version row and lands on row 7, the NTC type. The support
    // decision is reported at once, while 92 and 166 report nothing until the version is known.
    QTest::newRow("tx3 start-up: another product takes the type")
        << "startup" << 5 << bytes({1, 0, 93}) << "skip1" << "ntc-support=1";
    // The type is the very next row, so the branch is skip0, which moves on just as next would.
    QTest::newRow("tx3 start-up: version 3 takes the type")
        << "startup" << 6 << bytes({1, 3}) << "skip0" << "ntc-support=1";
    // skip1 at row 6 passes over the type row and goes on at row 8, the trigger point.
    QTest::newRow("tx3 start-up: version 2 does not")
        << "startup" << 6 << bytes({1, 2}) << "skip1" << "ntc-support=0";
    // A short answer has to be turned down before its low byte is read, and no hook may hear of
    // it.
    QTest::newRow("tx3 start-up: a product index without its low byte")
        << "startup" << 5 << bytes({1, 0}) << "unusable" << "";
    // Byte 1 is set to 1 on purpose: reading both bytes would give 256 + 95 = 351 instead of 95.
    QTest::newRow("tx3 start-up: trigger point from byte 2 alone")
        << "startup" << 8 << bytes({1, 1, 95}) << "next" << "otp-trigger=95";
    // High byte first, as in the write: 1 x 256 + 44 = 300. Row 3 is channel 0's address, hence
    // address0.
    QTest::newRow("tx3 start-up: address from bytes 1 and 2")
        << "startup" << 3 << bytes({1, 1, 44}) << "next" << "address0=300";
    QTest::newRow("tx3 start-up: NTC type, any answer but 0 is 10K")
        << "startup" << 7 << bytes({1, 7}) << "next" << "ntc-type=1";
    QTest::newRow("tx3 otp read: trigger point from bytes 1 and 2")
        << "otpread" << 3 << bytes({1, 0, 95}) << "next" << "otp-trigger=95";
    // Row 1 is the version row of the write. skip1 passes over WriteOTPType and goes on with the
    // trigger point, so the points are still written when the type is not supported.
    QTest::newRow("tx3 otp write: version 2 skips the type")
        << "otpwrite" << 1 << bytes({1, 2}) << "skip1" << "ntc-support=0";
}

void TestOperations::branchesOnTheAnswer() {
    QFETCH(QString, operation);
    QFETCH(int, row);
    QFETCH(QByteArray, answer);
    QStringList heard;
    OpHooks hooks;
    const auto name = [](const Item& i) { return i.name + (i.index >= 0 ? QString::number(i.index) : QString()); };
    // done hears values and decided hears yes-or-no results, which print as 1 or 0. Both write to
    // one list, so the heard column also pins their order.
    hooks.done = [&](const Item& i, qint64 v) { heard << QStringLiteral("%1=%2").arg(name(i)).arg(v); };
    hooks.decided = [&](const Item& i, bool yes) { heard << QStringLiteral("%1=%2").arg(name(i)).arg(yes); };
    // Any name other than startup and otpread ends up at the OTP write, so a misspelt operation in
    // the table would run that chain.
    const Chain chain = operation == "startup" ? startupRead(DriverModel::TX3, hooks)
                        : operation == "otpread"
                            ? otpRead(DriverModel::TX3, hooks)
                            : otpWrite(DriverModel::TX3, false, constant(100), constant(0), hooks);
    // The call to answered() both returns the branch and fires the hooks, so heard can be checked
    // only after this line. If the flow differs, the test returns here and heard is not compared.
    QTEST(flowText(chain.steps.at(row).answered(answer)), "flow");
    QTEST(heard.join(','), "heard");
}

void TestOperations::addonOperations_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    const DriverModel tx3 = DriverModel::TX3, tx2 = DriverModel::TX2, tx1 = DriverModel::TX1;
    // The add-on dialog's opening values: times 0, 10, ... 70 kh, levels 50, 55, ... 85 %.
    const ItemValues curve = [](const Item& i) { return i.name == "clo-time" ? i.index * 10 : 50 + i.index * 5; };
    QTest::newRow("clo switch on") << rowsText(cloSwitchWrite(true, {}))
                                   << QStringList{"EnableCLO 250,7,21,22,0,1,45 w10 miss:fail"};
    QTest::newRow("clo switch off") << rowsText(cloSwitchWrite(false, {}))
                                    << QStringList{"DisableCLO 250,7,21,22,0,0,44 w10 miss:fail"};
    QTest::newRow("clo switch read") << rowsText(cloSwitchRead({}))
                                     << QStringList{"ReadCLOEnable 250,7,21,22,16,0,60 w10 miss:fail"};
    // Time and level rows alternate, so step i, counted from 0, has its time at row 2i and its
    // level at row 2i+1; addonAnswers picks its rows by this. The tags count steps from 1 and the
    // frames from 0.
    QTest::newRow("clo curve read: time waits 5, 100, 10, then 5")
        << rowsText(cloCurveRead({}))
        << QStringList{"ReadCLOTimeStep1 250,7,21,23,16,0,61 w5 miss:fail",
                       "ReadCLOLevelStep1 250,7,21,24,16,0,62 w10 pause-before miss:fail",
                       "ReadCLOTimeStep2 250,7,21,23,16,1,62 w100 pause-before miss:fail",
                       "ReadCLOLevelStep2 250,7,21,24,16,1,63 w10 pause-before miss:fail",
                       "ReadCLOTimeStep3 250,7,21,23,16,2,63 w10 pause-before miss:fail",
                       "ReadCLOLevelStep3 250,7,21,24,16,2,64 w10 pause-before miss:fail",
                       "ReadCLOTimeStep4 250,7,21,23,16,3,64 w5 pause-before miss:fail",
                       "ReadCLOLevelStep4 250,7,21,24,16,3,65 w10 pause-before miss:fail",
                       "ReadCLOTimeStep5 250,7,21,23,16,4,65 w5 pause-before miss:fail",
                       "ReadCLOLevelStep5 250,7,21,24,16,4,66 w10 pause-before miss:fail",
                       "ReadCLOTimeStep6 250,7,21,23,16,5,66 w5 pause-before miss:fail",
                       "ReadCLOLevelStep6 250,7,21,24,16,5,67 w10 pause-before miss:fail",
                       "ReadCLOTimeStep7 250,7,21,23,16,6,67 w5 pause-before miss:fail",
                       "ReadCLOLevelStep7 250,7,21,24,16,6,68 w10 pause-before miss:fail",
                       "ReadCLOTimeStep8 250,7,21,23,16,7,68 w5 pause-before miss:fail",
                       "ReadCLOLevelStep8 250,7,21,24,16,7,69 w10 pause-before miss:fail"};
    // Level bytes: 50 % 128 (a tie, to even), 55 % 140, 60 % 153, 65 % 166 (165.75), 70 % 178 (a
    // tie), 75 % 191 (191.25), 80 % 204, 85 % 217 (216.75).
    QTest::newRow("clo curve write: the step pause before the first row too")
        << rowsText(cloCurveWrite(curve, {}))
        << QStringList{"WriteCLOTime1 250,8,21,23,0,0,0,46 w10 pause-before miss:fail",
                       "WriteCLOLevel1 250,8,21,24,0,0,128,175 w10 pause-before miss:fail",
                       "WriteCLOTime2 250,8,21,23,0,1,10,57 w10 pause-before miss:fail",
                       "WriteCLOLevel2 250,8,21,24,0,1,140,188 w10 pause-before miss:fail",
                       "WriteCLOTime3 250,8,21,23,0,2,20,68 w10 pause-before miss:fail",
                       "WriteCLOLevel3 250,8,21,24,0,2,153,202 w10 pause-before miss:fail",
                       "WriteCLOTime4 250,8,21,23,0,3,30,79 w10 pause-before miss:fail",
                       "WriteCLOLevel4 250,8,21,24,0,3,166,216 w10 pause-before miss:fail",
                       "WriteCLOTime5 250,8,21,23,0,4,40,90 w10 pause-before miss:fail",
                       "WriteCLOLevel5 250,8,21,24,0,4,178,229 w10 pause-before miss:fail",
                       "WriteCLOTime6 250,8,21,23,0,5,50,101 w10 pause-before miss:fail",
                       "WriteCLOLevel6 250,8,21,24,0,5,191,243 w10 pause-before miss:fail",
                       "WriteCLOTime7 250,8,21,23,0,6,60,112 w10 pause-before miss:fail",
                       "WriteCLOLevel7 250,8,21,24,0,6,204,1 w10 pause-before miss:fail",
                       "WriteCLOTime8 250,8,21,23,0,7,70,123 w10 pause-before miss:fail",
                       "WriteCLOLevel8 250,8,21,24,0,7,217,15 w10 pause-before miss:fail"};
    QTest::newRow("tx3 counters read") << rowsText(counterRead(tx3, {}))
                                       << QStringList{"ReadCLOCurrentTime1 250,7,21,25,16,0,63 w10 miss:fail",
                                                      "ReadCLOCurrentTime2 250,7,21,25,17,0,64 w10 pause-before miss:fail",
                                                      "ReadCLOCurrentTime3 250,7,21,25,18,0,65 w10 pause-before miss:fail"};
    // The second TX2 channel has number 2, so its byte is 18 and its tag ends in 3, not 2.
    QTest::newRow("tx2 counters read: channel numbers 0 and 2")
        << rowsText(counterRead(tx2, {}))
        << QStringList{"ReadCLOCurrentTime1 250,7,21,25,16,0,63 w10 miss:fail",
                       "ReadCLOCurrentTime3 250,7,21,25,18,0,65 w10 pause-before miss:fail"};
    QTest::newRow("tx1 counter read") << rowsText(counterRead(tx1, {}))
                                      << QStringList{"ReadCLOCurrentTime1 250,7,21,25,16,0,63 w10 miss:fail"};
    // Each clear carries the channel number and then four zero bytes, as many as a counter answer
    // holds, which makes the frame ten bytes long. 250+10+21+25 is 306, which leaves 50.
    QTest::newRow("tx3 counters clear")
        << rowsText(counterClear(tx3, {}))
        << QStringList{"WriteCLOCurrentTime1 250,10,21,25,0,0,0,0,0,50 w10 miss:fail",
                       "WriteCLOCurrentTime2 250,10,21,25,1,0,0,0,0,51 w10 pause-before miss:fail",
                       "WriteCLOCurrentTime3 250,10,21,25,2,0,0,0,0,52 w10 pause-before miss:fail"};
    QTest::newRow("tx2 counters clear")
        << rowsText(counterClear(tx2, {}))
        << QStringList{"WriteCLOCurrentTime1 250,10,21,25,0,0,0,0,0,50 w10 miss:fail",
                       "WriteCLOCurrentTime3 250,10,21,25,2,0,0,0,0,52 w10 pause-before miss:fail"};
    QTest::newRow("std mode read") << rowsText(stdModeRead({}))
                                   << QStringList{"ReadSTDEnable 250,7,21,26,16,0,64 w5 miss:fail",
                                                  "ReadSTDMode 250,7,21,31,16,0,69 w5 pause-before miss:fail",
                                                  "ReadSTDMid 250,7,21,30,16,0,68 w5 pause-before miss:fail"};
    // Answers std-mode with the index and any other item with the shift, so one supplier serves
    // the whole chain.
    const auto mode = [](int index, int shift) {
        return ItemValues([=](const Item& i) { return i.name == "std-mode" ? index : shift; });
    };
    // The shift goes out as a two's complement byte: -30 is 256 - 30 = 226. Midnight centric is
    // sent as mode 1.
    QTest::newRow("std mode write, midnight centric, -30 min: pauses before and after")
        << rowsText(stdModeWrite(mode(StdMidnightCentric, -30), {}))
        << QStringList{"WriteSTDEnable 250,7,21,26,0,1,49 w10 pause-before miss:fail",
                       "WriteSTDMode 250,7,21,31,0,1,54 w10 pause-before miss:fail",
                       "WriteSTDMid 250,7,21,30,0,226,22 w10 pause-before pause-after miss:fail"};
    // Mode byte 0 also reads back as fixed timer, so it is the enable byte of 0 that marks the
    // disabled state.
    QTest::newRow("std mode write, disable: enable 0, mode 0, the shift all the same")
        << rowsText(stdModeWrite(mode(StdDisable, 0), {}))
        << QStringList{"WriteSTDEnable 250,7,21,26,0,0,48 w10 pause-before miss:fail",
                       "WriteSTDMode 250,7,21,31,0,0,53 w10 pause-before miss:fail",
                       "WriteSTDMid 250,7,21,30,0,0,52 w10 pause-before pause-after miss:fail"};
    // mid(1, 2) leaves out the enable row and compares the mode and the shift alone. A positive
    // shift is sent as it is, 120.
    QTest::newRow("std mode write, ratio rescale: mode 2")
        << QStringList(rowsText(stdModeWrite(mode(StdRatioRescale, 120), {})).mid(1, 2))
        << QStringList{"WriteSTDMode 250,7,21,31,0,2,55 w10 pause-before miss:fail",
                       "WriteSTDMid 250,7,21,30,0,120,172 w10 pause-before pause-after miss:fail"};
    QStringList scheduleRead;
    // The checksum starts at 65 for the time rows, since 250+7+21+27+16 is 321, and grows by one
    // with each step; level and fade have command bytes one and two higher, hence 66 and 67. The
    // first row alone has no pause before it.
    for (int i = 0; i < StdSteps; ++i)
        scheduleRead << QStringLiteral("ReadSTDTimeStep%1 250,7,21,27,16,%2,%3 w5%4 miss:fail")
                            .arg(i + 1)
                            .arg(i)
                            .arg(65 + i)
                            .arg(i == 0 ? "" : " pause-before")
                     << QStringLiteral("ReadSTDLevelStep%1 250,7,21,28,16,%2,%3 w5 pause-before miss:fail")
                            .arg(i + 1)
                            .arg(i)
                            .arg(66 + i)
                     << QStringLiteral("ReadSTDFadeTime%1 250,7,21,29,16,%2,%3 w5 pause-before miss:fail")
                            .arg(i + 1)
                            .arg(i)
                            .arg(67 + i);
    QTest::newRow("std schedule read") << rowsText(stdScheduleRead({})) << scheduleRead;
    // The midnight centric presets: 16:00 is 40 units from noon, 20:00 80, 01:00 130, 03:00 150,
    // 05:00 170; levels 10 % 26 (a tie, to even), 20 % 51, 30 % 76 (a tie), 40 % 102, 50 % 128;
    // fades x 10.
    const QVector<int> times{40, 80, 130, 150, 170}, levels{10, 20, 30, 40, 50}, fades{1, 2, 3, 4, 10};
    // An item that is neither time nor level gets a fade. The lists hold five entries, so item
    // indexes must stay between 0 and 4.
    const ItemValues schedule = [=](const Item& i) {
        return i.name == "std-time" ? times[i.index] : i.name == "std-level" ? levels[i.index] : fades[i.index];
    };
    // Unlike the CLO curve write, the first row has no step pause before it. A fade of 1 s is sent
    // as 10 and one of 10 s as 100.
    QTest::newRow("std schedule write, midnight centric presets")
        << rowsText(stdScheduleWrite(schedule, {}))
        << QStringList{"WriteSTDTime1 250,8,21,27,0,0,40,90 w10 miss:fail",
                       "WriteSTDLevel1 250,8,21,28,0,0,26,77 w10 pause-before miss:fail",
                       "WriteSTDFadeTime1 250,8,21,29,0,0,10,62 w10 pause-before miss:fail",
                       "WriteSTDTime2 250,8,21,27,0,1,80,131 w10 pause-before miss:fail",
                       "WriteSTDLevel2 250,8,21,28,0,1,51,103 w10 pause-before miss:fail",
                       "WriteSTDFadeTime2 250,8,21,29,0,1,20,73 w10 pause-before miss:fail",
                       "WriteSTDTime3 250,8,21,27,0,2,130,182 w10 pause-before miss:fail",
                       "WriteSTDLevel3 250,8,21,28,0,2,76,129 w10 pause-before miss:fail",
                       "WriteSTDFadeTime3 250,8,21,29,0,2,30,84 w10 pause-before miss:fail",
                       "WriteSTDTime4 250,8,21,27,0,3,150,203 w10 pause-before miss:fail",
                       "WriteSTDLevel4 250,8,21,28,0,3,102,156 w10 pause-before miss:fail",
                       "WriteSTDFadeTime4 250,8,21,29,0,3,40,95 w10 pause-before miss:fail",
                       "WriteSTDTime5 250,8,21,27,0,4,170,224 w10 pause-before miss:fail",
                       "WriteSTDLevel5 250,8,21,28,0,4,128,183 w10 pause-before miss:fail",
                       "WriteSTDFadeTime5 250,8,21,29,0,4,100,156 w10 pause-before miss:fail"};
}

void TestOperations::addonOperations() {
    QFETCH(QStringList, rows);
    QTEST(rows, "expected");
}

void TestOperations::addonAnswers_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("heard");
    const auto bytes = [](std::initializer_list<int> b) {
        QByteArray a;
        for (int v : b)
            a.append(char(v));
        return a;
    };
    // 127 of 255 is 49.8 %, which rounds to 50. The write sends 128 for 50 %, so both bytes read
    // back as the same level.
    QTest::newRow("clo level 127 is 50 %") << "clo" << 1 << bytes({1, 127}) << "next" << "clo-level0=50";
    QTest::newRow("clo level 255 is 100 %") << "clo" << 3 << bytes({1, 255}) << "next" << "clo-level1=100";
    QTest::newRow("clo time as sent") << "clo" << 2 << bytes({1, 30}) << "next" << "clo-time1=30";
    QTest::newRow("clo level without its byte") << "clo" << 1 << bytes({1}) << "unusable" << "";
    // Four bytes, highest first: 21 x 256 + 24 = 5400.
    QTest::newRow("counter 5400 s") << "counters" << 1 << bytes({1, 0, 0, 21, 24}) << "next" << "counter1=5400";
    // The largest 32-bit count has to come through as a positive number; a signed 32-bit value
    // would show -1, which is why the hook takes a qint64.
    QTest::newRow("counter all ones") << "counters" << 0 << bytes({1, 255, 255, 255, 255}) << "next"
                                      << "counter0=4294967295";
    QTest::newRow("counter short of a byte") << "counters" << 0 << bytes({1, 0, 0, 21}) << "unusable" << "";
    // Switched off: "Disable", and nothing more is read.
    QTest::newRow("std switch off") << "stdmode" << 0 << bytes({1, 0}) << "skip2" << "std-switch=0,std-mode=0";
    // The second argument of stdModeRead keeps the shift: skip1 passes over the mode row alone,
    // where the row above passes over both. The mode is reported as 0 in either case, because its
    // own row is not read.
    QTest::newRow("std switch off, shift read anyway")
        << "stdmode-shift" << 0 << bytes({1, 0}) << "skip1" << "std-switch=0,std-mode=0";
    // The answer 3 is reported as 1, so the hook hears on or off and not the raw byte. The mode is
    // not reported yet; the next row reads it.
    QTest::newRow("std switch on") << "stdmode" << 0 << bytes({1, 3}) << "next" << "std-switch=1";
    // The reported mode is one more than the byte on the wire, since 0 is taken by the disabled
    // state.
    QTest::newRow("std mode 0 is fixed timer") << "stdmode" << 1 << bytes({1, 0}) << "next" << "std-mode=1";
    QTest::newRow("std mode 1 is midnight centric") << "stdmode" << 1 << bytes({1, 1}) << "next" << "std-mode=2";
    QTest::newRow("std mode 2 is ratio rescale") << "stdmode" << 1 << bytes({1, 2}) << "next" << "std-mode=3";
    // A mode byte beyond the known ones falls back to fixed timer and does not make the answer
    // unusable.
    QTest::newRow("std mode 9 is fixed timer") << "stdmode" << 1 << bytes({1, 9}) << "next" << "std-mode=1";
    // The byte is read as signed: 226 - 256 = -30. The next row pins 127, the highest value that
    // stays positive.
    QTest::newRow("shift 226 is -30") << "stdmode" << 2 << bytes({1, 226}) << "next" << "std-midnight-shift=-30";
    QTest::newRow("shift 127") << "stdmode" << 2 << bytes({1, 127}) << "next" << "std-midnight-shift=127";
    // Times in units from the mode's base, as sent: the front end places them on the clock.
    QTest::newRow("time 240 units") << "schedule" << 3 << bytes({1, 240}) << "next" << "std-time1=240";
    // Each schedule step takes three rows, time, level and fade, so row 1 is level 0, row 3 is
    // time 1 and row 5 is fade 1. 128 of 255 is 50.2 %, reported as 50.
    QTest::newRow("level 128 is 50 %") << "schedule" << 1 << bytes({1, 128}) << "next" << "std-level0=50";
    // Tenths of a second are cut off and not rounded: 15 is 1.5 s and gives 1.
    QTest::newRow("fade 15 is 1 s") << "schedule" << 2 << bytes({1, 15}) << "next" << "std-fade0=1";
    // 255 would be 25 s; the result is held at the upper limit of 10.
    QTest::newRow("fade 255 is 10 s") << "schedule" << 5 << bytes({1, 255}) << "next" << "std-fade1=10";
    QTest::newRow("fade without its byte") << "schedule" << 5 << bytes({1}) << "unusable" << "";
}

void TestOperations::addonAnswers() {
    QFETCH(QString, operation);
    QFETCH(int, row);
    QFETCH(QByteArray, answer);
    QStringList heard;
    OpHooks hooks;
    // decided is left unset because the add-on reads report through done, the switch state
    // included. One answer may call it twice, as a switched-off answer does for std-switch and
    // std-mode.
    hooks.done = [&](const Item& i, qint64 v) {
        heard << QStringLiteral("%1%2=%3").arg(i.name, i.index >= 0 ? QString::number(i.index) : QString()).arg(v);
    };
    // A name that matches none of the four runs the schedule read, which is how the schedule rows
    // get there.
    const Chain chain = operation == "clo"             ? cloCurveRead(hooks)
                        : operation == "counters"      ? counterRead(DriverModel::TX3, hooks)
                        : operation == "stdmode"       ? stdModeRead(hooks)
                        : operation == "stdmode-shift" ? stdModeRead(hooks, true)
                                                       : stdScheduleRead(hooks);
    QTEST(flowText(chain.steps.at(row).answered(answer)), "flow");
    QTEST(heard.join(','), "heard");
}

// The rows are descriptions that need neither a window nor a driver, so a QCoreApplication is
// enough. The class is defined in this source file, so moc's output has to be included after it.
QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
