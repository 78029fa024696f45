// Each driver operation as the core describes it, pinned to figures worked out by hand: the tag,
// the frame's bytes (checksum included), the wait count, the step pauses around each row, and
// where a row goes when it gets no usable answer; then the branches the rows take on answers.
// The windows and the driver session both run these descriptions, so a change here changes
// every front end at once; this test is what tells such a change from the figures.

#include "otp.h"
#include "parameterops.h"
#include "startupread.h"

#include <QtTest>

Q_DECLARE_METATYPE(DriverModel)

namespace {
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
    return {};
}

// "TAG b0,b1,... wW [pause-before] [pause-after] miss:FLOW"
QString rowText(const ChainStep& s) {
    QStringList bytes;
    for (char c : s.frame())
        bytes << QString::number(quint8(c));
    QString text = QStringLiteral("%1 %2 w%3").arg(s.tag, bytes.join(',')).arg(s.wait);
    if (s.pauseBefore) text += QStringLiteral(" pause-before");
    if (s.pauseAfter) text += QStringLiteral(" pause-after");
    return text + QStringLiteral(" miss:") + flowText(s.failed ? s.failed() : Flow::fail());
}

QStringList rowsText(const Chain& c) {
    QStringList rows;
    for (const ChainStep& s : c.steps)
        rows << rowText(s);
    return rows;
}

const Parameter& param(DriverModel m, const char* name) {
    return *findParameter(m, QString::fromLatin1(name));
}
} // namespace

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
};

void TestOperations::startupReadRows_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QStringList>("rows");
    const QStringList shared{
        "ReadChannelMask 250,7,21,40,16,0,78 w5 pause-before pause-after miss:next",
        "ReadAddrMode 250,7,21,0,16,0,38 w5 pause-after miss:next",
        "ReadDefaultLevel 250,7,21,16,16,0,54 w10 pause-after miss:next",
        "ReadDMXAddr 250,7,21,1,16,0,39 w10 pause-after miss:next",
        "ReadProgrammedCurrent 250,7,21,41,16,0,79 w10 pause-after miss:next",
    };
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
    QTest::newRow("tx2") << DriverModel::TX2 << shared + ntcAndOtp;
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
    QTEST(rowsText(startupRead(model, {})), "rows");
}

void TestOperations::startupReadItems_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QStringList>("items");
    // name, + counted, ! retry announced by the window
    QTest::newRow("tx3") << DriverModel::TX3
                         << QStringList{"channels+!", "address-mode+!", "level0+!", "address0+!", "current0+!",
                                        "product-index+", "firmware-version+", "ntc-type!", "otp-trigger+"};
    QTest::newRow("tx2") << DriverModel::TX2
                         << QStringList{"channels+!", "address-mode+", "level0+",   "address0+",
                                        "current0+",  "ntc-type!",     "otp-trigger+"};
    QTest::newRow("tx1") << DriverModel::TX1
                         << QStringList{"level0+!", "address0+!", "current0+!", "ntc-type!", "otp-trigger+!"};
}

void TestOperations::startupReadItems() {
    QFETCH(DriverModel, model);
    QStringList items;
    for (const ChainStep& s : startupRead(model, {}).steps)
        items << s.item.name + (s.item.index >= 0 ? QString::number(s.item.index) : QString()) +
                     (s.item.counted ? "+" : "") + (s.item.announced ? "!" : "");
    QTEST(items, "items");
}

void TestOperations::parameterOperations_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    const DriverModel tx3 = DriverModel::TX3, tx2 = DriverModel::TX2, tx1 = DriverModel::TX1;
    const auto row = [](const Chain& c) { return rowsText(c); };
    QTest::newRow("tx3 address CH02 300") << row(parameterWrite(tx3, param(tx3, "address"), 1, 300, false, {}))
                                          << QStringList{"WriteRDMAddr 250,8,21,1,1,1,44,70 w10 miss:fail"};
    QTest::newRow("tx3 current CH03 1500")
        << row(parameterWrite(tx3, param(tx3, "current"), 2, 1500, false, {}))
        << QStringList{"CurrentProgram 250,8,21,41,2,5,220,35 w10 miss:fail"};
    QTest::newRow("tx3 current CH03 1500, broadcast: a miss goes on")
        << row(parameterWrite(tx3, param(tx3, "current"), 2, 1500, true, {}))
        << QStringList{"CurrentProgram 250,8,21,41,2,5,220,35 w10 miss:next"};
    QTest::newRow("tx3 read current CH02") << row(parameterRead(tx3, param(tx3, "current"), 1, {}))
                                           << QStringList{"ReadCurrentProgram 250,7,21,41,17,0,80 w5 miss:fail"};
    QTest::newRow("tx3 address mode multiple")
        << row(parameterWrite(tx3, param(tx3, "address-mode"), -1, 1, false, {}))
        << QStringList{"WriteAddrMode 250,7,21,0,0,1,23 w10 miss:fail"};
    QTest::newRow("tx3 CH02 off with CH03 on") << row(channelSwitch(tx3, 2, false, 5, {}))
                                               << QStringList{"DisableCH02ChannelState 250,7,21,40,0,5,67 w5 miss:fail"};
    QTest::newRow("tx2 read level CH02: channel number 2")
        << row(parameterRead(tx2, param(tx2, "level"), 1, {}))
        << QStringList{"ReadDefaultLevel 250,7,21,16,18,0,56 w10 miss:fail"};
    QTest::newRow("tx2 read current CH02") << row(parameterRead(tx2, param(tx2, "current"), 1, {}))
                                           << QStringList{"ReadCurrentProgram 250,7,21,41,18,0,81 w5 miss:fail"};
    QTest::newRow("tx2 CH02 on") << row(channelSwitch(tx2, 2, true, 5, {}))
                                 << QStringList{"EnableCH02ChannelState 250,7,21,40,0,5,67 w5 miss:fail"};
    QTest::newRow("tx1 read address waits 5") << row(parameterRead(tx1, param(tx1, "address"), 0, {}))
                                              << QStringList{"ReadRDMAddr 250,7,21,1,16,0,39 w5 miss:fail"};
    QTest::newRow("tx1 current 1500 waits 5") << row(parameterWrite(tx1, param(tx1, "current"), 0, 1500, false, {}))
                                              << QStringList{"CurrentProgram 250,8,21,41,0,5,220,33 w5 miss:fail"};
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
    const auto write = [](DriverModel m, bool broadcast, int trigger, int type) {
        return rowsText(otpWrite(m, broadcast, constant(trigger), constant(type), {}));
    };
    const auto read = [](DriverModel m) { return rowsText(otpRead(m, {})); };
    QTest::newRow("tx3 write 120, 33K: check, type, points")
        << write(DriverModel::TX3, false, 120, 0)
        << QStringList{"WriteOTPReadProductIndex 250,7,21,54,16,0,92 w10 miss:fail",
                       "WriteOTPReadFWVersion 250,7,21,39,16,0,77 w10 miss:fail",
                       "WriteOTPType 250,7,21,55,0,0,77 w10 miss:fail",
                       "WriteOTPTrig 250,9,21,44,0,0,0,120,188 w10 miss:fail",
                       "WriteOTPMAX 250,9,21,44,0,1,0,130,199 w10 pause-before miss:fail"};
    QTest::newRow("tx3 broadcast: the two points alone, a miss goes on")
        << write(DriverModel::TX3, true, 70, 1)
        << QStringList{"WriteOTPTrig 250,9,21,44,0,0,0,70,138 w10 miss:next",
                       "WriteOTPMAX 250,9,21,44,0,1,0,80,149 w10 pause-before miss:next"};
    QTest::newRow("tx2 write 70, 10K: points, then the type at once")
        << write(DriverModel::TX2, false, 70, 1)
        << QStringList{"WriteOTPTrig 250,9,21,44,0,0,0,70,138 w10 miss:fail",
                       "WriteOTPMAX 250,9,21,44,0,1,0,80,149 w10 pause-before miss:fail",
                       "WriteOTPType 250,7,21,55,0,1,78 w10 miss:fail"};
    QTest::newRow("tx2 broadcast sends the type too")
        << write(DriverModel::TX2, true, 100, 0)
        << QStringList{"WriteOTPTrig 250,9,21,44,0,0,0,100,168 w10 miss:next",
                       "WriteOTPMAX 250,9,21,44,0,1,0,110,179 w10 pause-before miss:next",
                       "WriteOTPType 250,7,21,55,0,0,77 w10 miss:next"};
    QTest::newRow("tx1 write 100, 33K: the step pause before the type")
        << write(DriverModel::TX1, false, 100, 0)
        << QStringList{"WriteOTPTrig 250,9,21,44,0,0,0,100,168 w10 miss:fail",
                       "WriteOTPMAX 250,9,21,44,0,1,0,110,179 w10 pause-before miss:fail",
                       "WriteOTPType 250,7,21,55,0,0,77 w10 pause-before miss:fail"};
    QTest::newRow("tx3 read") << read(DriverModel::TX3)
                              << QStringList{"ReadOTPReadProductIndex 250,7,21,54,16,0,92 w10 miss:fail",
                                             "ReadOTPReadVersion 250,7,21,39,16,0,77 w10 miss:fail",
                                             "ReadOTPReadNTCType 250,7,21,55,16,0,93 w10 miss:fail",
                                             "ReadOTP 250,7,21,44,16,0,82 w10 miss:fail"};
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
    QTest::newRow("tx3 start-up: another product takes the type")
        << "startup" << 5 << bytes({1, 0, 93}) << "skip1" << "ntc-support=1";
    QTest::newRow("tx3 start-up: version 3 takes the type")
        << "startup" << 6 << bytes({1, 3}) << "skip0" << "ntc-support=1";
    QTest::newRow("tx3 start-up: version 2 does not")
        << "startup" << 6 << bytes({1, 2}) << "skip1" << "ntc-support=0";
    QTest::newRow("tx3 start-up: a product index without its low byte")
        << "startup" << 5 << bytes({1, 0}) << "unusable" << "";
    QTest::newRow("tx3 start-up: trigger point from byte 2 alone")
        << "startup" << 8 << bytes({1, 1, 95}) << "next" << "otp-trigger=95";
    QTest::newRow("tx3 start-up: address from bytes 1 and 2")
        << "startup" << 3 << bytes({1, 1, 44}) << "next" << "address0=300";
    QTest::newRow("tx3 start-up: NTC type, any answer but 0 is 10K")
        << "startup" << 7 << bytes({1, 7}) << "next" << "ntc-type=1";
    QTest::newRow("tx3 otp read: trigger point from bytes 1 and 2")
        << "otpread" << 3 << bytes({1, 0, 95}) << "next" << "otp-trigger=95";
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
    hooks.done = [&](const Item& i, qint64 v) { heard << QStringLiteral("%1=%2").arg(name(i)).arg(v); };
    hooks.decided = [&](const Item& i, bool yes) { heard << QStringLiteral("%1=%2").arg(name(i)).arg(yes); };
    const Chain chain = operation == "startup" ? startupRead(DriverModel::TX3, hooks)
                        : operation == "otpread"
                            ? otpRead(DriverModel::TX3, hooks)
                            : otpWrite(DriverModel::TX3, false, constant(100), constant(0), hooks);
    QTEST(flowText(chain.steps.at(row).answered(answer)), "flow");
    QTEST(heard.join(','), "heard");
}

QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
