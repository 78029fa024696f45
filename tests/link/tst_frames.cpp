/*
 * Pins the bytes of the tool's frames and the reading of its answers against literal numbers. The
 * table-driven tests compare a built frame, or the value taken from an answer, with figures
 * written out in decimal. Two more tests tie the parts together: the length of an answer must
 * follow from the frame that was sent, and the width of a parameter's value from the size of its
 * write frame. In the frames listed here the first byte is 250, the second the length of the whole
 * frame, and the last the sum of all bytes before it modulo 256.
 */
#include "ack.h"
#include "frames.h"
#include "levels.h"
#include "testsupport.h"

#include <QtTest>

using namespace frames;

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the two slots by name: catalogue() runs once for each row that
    // catalogue_data() adds. The other _data slots work the same way.
    void catalogue_data();
    void catalogue();
    void readers_data();
    void readers();
    void success();
    void levelBytes();
    void answerLength_data();
    void answerLength();
    void valueWidthIsTheWriteFramesWidth_data();
    void valueWidthIsTheWriteFramesWidth();
};

void TestFrames::catalogue_data() {
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");
    // Takes the expected frame as plain decimal numbers, checksum included, so that the
    // expectation does not depend on the code that builds frames.
    auto row = [](const char* name, const QByteArray& built, std::initializer_list<int> expected) {
        QTest::newRow(name) << built << bytes(expected);
    };
    // Constants whose checksum wraps or is telling.
    row("tool check ends in 0", CMDCheckTool(), {250, 5, 254, 3, 0});
    // 250 + 4 + 1 = 255 is the largest sum that does not wrap. The tool check above adds up to
    // 512, which leaves 0.
    row("bootloader mode check", CMDCheckBootloaderMode(), {250, 4, 1, 255});
    row("mcu mode check is the same bytes", CMDCheckMCUMode(), {250, 4, 1, 255});
    row("product index", CMDReadProductIndex(), {250, 7, 21, 54, 16, 0, 92});
    row("channel state read", CMDReadChannelState(), {250, 7, 21, 40, 16, 0, 78});
    row("address mode read", CMDReadAddrMode(), {250, 7, 21, 0, 16, 0, 38});
    row("otp read", CMDReadOTP(), {250, 7, 21, 44, 16, 0, 82});
    row("ntc read", CMDReadNTCType(), {250, 7, 21, 55, 16, 0, 93});
    row("fw version", CMDReadFwVersion(), {250, 7, 21, 39, 16, 0, 77});
    row("enter bl from app", CMDEnterBLApp(), {250, 7, 10, 0, 1, 0, 12});
    row("enter bl", CMDEnterBL(), {250, 4, 7, 5});
    row("exit", CMDExit(), {250, 4, 4, 2});
    row("erase", CMDEraseFlash(), {250, 5, 6, 5, 10});
    // 250 + 6 + 5 + 69 + 10 = 340, and 340 - 256 = 84. Both the fourth and the fifth byte differ
    // between the two flags.
    row("boot flag app", CMDBootFlag(false), {250, 6, 5, 69, 10, 84});
    row("boot flag bl", CMDBootFlag(true), {250, 6, 5, 133, 11, 149});
    // Per-channel access bytes.
    row("power-on level ch2", CMDReadPowerOnLevel(1), {250, 7, 21, 16, 17, 0, 55});
    // A read sends 16 plus the channel argument in the access byte, so 2 becomes 18. A write sends
    // the channel alone, which is the 0 in the next row.
    row("power-on level ch3", CMDReadPowerOnLevel(2), {250, 7, 21, 16, 18, 0, 56});
    row("write level 128", CMDWritePowerOnLevel(0, 128), {250, 7, 21, 16, 0, 128, 166});
    // 16-bit values, most significant byte first.
    row("address 512", CMDWriteAddr(0, 512), {250, 8, 21, 1, 0, 2, 0, 26});
    row("address 1", CMDWriteAddr(0, 1), {250, 8, 21, 1, 0, 0, 1, 25});
    // 300 = 1 * 256 + 44, and the 1 before these two bytes is the channel.
    row("address 300 ch1", CMDWriteAddr(1, 300), {250, 8, 21, 1, 1, 1, 44, 70});
    row("current 1500 ch2", CMDCurrentProgramming(2, 1500), {250, 8, 21, 41, 2, 5, 220, 35});
    row("current 1200", CMDCurrentProgramming(0, 1200), {250, 8, 21, 41, 0, 4, 176, 244});
    // Signed bytes in two's complement.
    row("midnight -1", CMDWriteMid(-1), {250, 7, 21, 30, 0, 255, 51});
    // -120 is sent as 256 - 120 = 136.
    row("midnight -120", CMDWriteMid(-120), {250, 7, 21, 30, 0, 136, 188});
    // 32 bits.
    row("counter 3600 s", CMDWriteCLOCurrenTime(0, 3600), {250, 10, 21, 25, 0, 0, 0, 14, 16, 80});
    // Clearing the counter is an ordinary write of 0, so the four value bytes are still sent and
    // the frame keeps its length of 10.
    row("counter clear ch2", CMDWriteCLOCurrenTime(2, 0), {250, 10, 21, 25, 2, 0, 0, 0, 0, 52});
    row("counter read ch1", CMDReadCLOCurrentTime(1), {250, 7, 21, 25, 17, 0, 64});
    // Over-temperature points.
    row("otp trigger 100", CMDWriteOTP(0, 100), {250, 9, 21, 44, 0, 0, 0, 100, 168});
    // The byte after the channel selects the point, 0 for the trigger and 1 for the maximum. The
    // temperature follows in 16 bits, hence the 0 before 110.
    row("otp max 110", CMDWriteOTP(1, 110), {250, 9, 21, 44, 0, 1, 0, 110, 179});
    row("otp trigger 70", CMDWriteOTP(0, 70), {250, 9, 21, 44, 0, 0, 0, 70, 138});
    row("ntc 10K", CMDWriteNTCType(1), {250, 7, 21, 55, 0, 1, 78});
    row("dimming 200", CMDToolDimming(200), {250, 7, 10, 200, 0, 8, 219});
    row("dimming 100", CMDToolDimming(100), {250, 7, 10, 100, 0, 8, 119});
    row("clo enable", CMDCLOEnable(true), {250, 7, 21, 22, 0, 1, 45});
    row("clo disable", CMDCLOEnable(false), {250, 7, 21, 22, 0, 0, 44});
    // The step, 2, comes before the level, 178, and both are single bytes. Swapping them would
    // leave the checksum unchanged, so only the comparison of the whole frame would notice.
    row("clo write level", CMDWriteCLO(ParamCloLevelStep, 2, 178), {250, 8, 21, 24, 0, 2, 178, 227});
    row("std mode 2", CMDSTDMode(2), {250, 7, 21, 31, 0, 2, 55});
    row("std enable", CMDSTDEnable(true), {250, 7, 21, 26, 0, 1, 49});
    // The step number takes the place where reads without a step send 0; the access byte stays 16.
    row("std time step 4", CMDReadSTDTimeStep(4), {250, 7, 21, 27, 16, 4, 69});
    // Firmware records.
    row("block info 512 x 0xFF", CMDDownlaodInfo(512, quint16(512 * 255)), {250, 9, 3, 5, 2, 0, 254, 0, 11});
    // The size goes out in 32 bits, most significant byte first: 53248 = 208 * 256 gives 0, 0,
    // 208, 0. In the row above, the block's sum of 130560 does not fit into 16 bits and is cut to
    // 65024, sent as 254 and 0.
    row("size record 53248", CMDWriteInfo(InfoRecordImageSize, 53248), {250, 9, 5, 5, 0, 0, 208, 0, 221});
    row("version 3", CMDVersion(3), {250, 6, 5, 37, 3, 45});
}

void TestFrames::catalogue() {
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QVERIFY2(built == expected, qPrintable(decimal(built) + " != " + decimal(expected)));
    // checksum() is handed the finished frame, so it has to leave the last byte out of its sum.
    // Adding it too would give twice the checksum.
    QCOMPARE(checksum(built), quint8(expected.back()));
}

void TestFrames::readers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("u8");   // -1: the reader gives nothing
    QTest::addColumn<int>("u16");
    QTest::addColumn<qint64>("u32");
    QTest::addColumn<int>("s8");
    QTest::addColumn<bool>("s8ok");
    QTest::newRow("empty") << QByteArray() << -1 << -1 << qint64(-1) << 0 << false;
    // The first byte is the status and not a value, so an answer of one byte has nothing to read.
    QTest::newRow("lone 1") << bytes({1}) << -1 << -1 << qint64(-1) << 0 << false;
    // The same byte is read both ways: 200 unsigned, 200 - 256 = -56 signed. Two more readers find
    // too few bytes and give nothing.
    QTest::newRow("one value byte") << bytes({1, 200}) << 200 << -1 << qint64(-1) << -56 << true;
    QTest::newRow("address 300") << bytes({1, 1, 44}) << 1 << 300 << qint64(-1) << 1 << true;
    // 21 * 256 + 24 = 5400. The narrower readers do not fail on a longer answer but take its
    // leading bytes, which are 0 here.
    QTest::newRow("5400 s") << bytes({1, 0, 0, 21, 24}) << 0 << 0 << qint64(5400) << 0 << true;
    QTest::newRow("all ones") << bytes({1, 255, 255, 255, 255}) << 255 << 65535 << qint64(4294967295LL) << -1
                              << true;
    // The readers start at byte 1 and ignore what they do not need: u16 gives 128 * 256 + 1 =
    // 32769, and the last two bytes are not used at all.
    QTest::newRow("longer than needed") << bytes({1, 128, 1, 2, 3, 4, 5}) << 128 << 32769 << qint64(0x80010203)
                                        << -128 << true;
}

void TestFrames::readers() {
    QFETCH(QByteArray, answer);
    QFETCH(int, u8);
    QFETCH(int, u16);
    QFETCH(qint64, u32);
    QFETCH(int, s8);
    QFETCH(bool, s8ok);
    QCOMPARE(ack::u8(answer).value_or(-1), u8);
    QCOMPARE(ack::u16(answer).value_or(-1), u16);
    // Widened to 64 bits before the comparison, so that -1 for no value stays apart from
    // 4294967295, which is a valid counter.
    QCOMPARE(ack::u32(answer) ? qint64(*ack::u32(answer)) : qint64(-1), u32);
    // Whether there is a value is checked on its own, since -1 is a proper signed result, as in
    // the row of all ones.
    QCOMPARE(ack::s8(answer).has_value(), s8ok);
    if (s8ok)
        QCOMPARE(*ack::s8(answer), s8);
}

// Only a first byte of exactly 1 means success. Other values, 2 included, and an empty answer are
// failures, and bytes after the first do not matter.
void TestFrames::success() {
    QVERIFY(!ack::succeeded(QByteArray()));
    QVERIFY(!ack::succeeded(bytes({0, 1})));
    QVERIFY(!ack::succeeded(bytes({2})));
    QVERIFY(ack::succeeded(bytes({1})));
    QVERIFY(ack::succeeded(bytes({1, 0, 0})));
}

void TestFrames::levelBytes() {
    // Halves go to the even neighbour.
    QCOMPARE(percentToLevel(10), 26);
    // 30 % of 255 is 76.5 and goes to 76, where rounding halves up would give 77. In the same way
    // 70 % is 178.5 and goes to 178, while 10 % is 25.5 and goes to 26.
    QCOMPARE(percentToLevel(30), 76);
    QCOMPARE(percentToLevel(50), 128);
    QCOMPARE(percentToLevel(70), 178);
    QCOMPARE(percentToLevel(90), 230);
    QCOMPARE(percentToLevel(55), 140);
    QCOMPARE(percentToLevel(60), 153);
    QCOMPARE(percentToLevel(85), 217);
    QCOMPARE(percentToLevel(0), 0);
    QCOMPARE(percentToLevel(100), 255);
    QCOMPARE(levelToPercent(127), 50);
    QCOMPARE(levelToPercent(128), 50);
    QCOMPARE(levelToPercent(140), 55);
    QCOMPARE(levelToPercent(255), 100);
    // 1 / 255 is 0.39 % and rounds to 0, while 2 / 255 is 0.78 % and rounds to 1. Several levels
    // share one percentage, so the way from level to percent and back can change the level.
    QCOMPARE(levelToPercent(1), 0);
    QCOMPARE(levelToPercent(2), 1);
    // The other way round nothing is lost: one percent is 2.55 levels, and rounding moves the
    // level by at most half a level, about 0.2 %.
    for (int p = 0; p <= 100; ++p)
        QCOMPARE(levelToPercent(percentToLevel(p)), p);
}

void TestFrames::answerLength_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("length");
    // A read: byte 0 and the value its readers take, up to the highest byte any of them uses.
    QTest::newRow("product index: bytes 1 and 2") << CMDReadProductIndex() << 3;
    QTest::newRow("channel state: byte 1") << CMDReadChannelState() << 2;
    QTest::newRow("address mode: byte 1") << CMDReadAddrMode() << 2;
    QTest::newRow("DMX address of channel 3: 16 bits") << CMDReadDMXAddr(2) << 3;
    QTest::newRow("output current: 16 bits") << CMDReadCurrentProgramming(1) << 3;
    // The two readers need different bytes, so the length covers the farther one: status, byte 1
    // and byte 2.
    QTest::newRow("OTP: byte 2 alone, or bytes 1 and 2") << CMDReadOTP() << 3;
    QTest::newRow("NTC type: byte 1") << CMDReadNTCType() << 2;
    QTest::newRow("counter: 32 bits") << CMDReadCLOCurrentTime(2) << 5;
    QTest::newRow("CLO time step 7") << CMDReadCLOTimeStep(7) << 2;
    QTest::newRow("midnight shift: a signed byte") << CMDReadSTDMidnightShift() << 2;
    // Writes and commands are judged by byte 0.
    QTest::newRow("DMX address write") << CMDWriteAddr(0, 512) << 1;
    QTest::newRow("counter write") << CMDWriteCLOCurrenTime(1, 3600) << 1;
    QTest::newRow("NTC type write") << CMDWriteNTCType(1) << 1;
    QTest::newRow("tool check") << CMDCheckTool() << 1;
    QTest::newRow("mode check") << CMDCheckBootloaderMode() << 1;
    QTest::newRow("block information") << CMDDownlaodInfo(512, 1234) << 1;
    QTest::newRow("information record") << CMDWriteInfo(InfoRecordImageSize, 515) << 1;
    // A flash block is bare bytes: even one that starts like a read is no frame of the catalogue.
    QByteArray block = CMDReadCLOCurrentTime(0);
    // Byte 6 is the checksum of this seven-byte frame. Raising it from 63 to 64 leaves everything
    // else like a counter read, which would otherwise expect 5 bytes.
    block[6] = char(block[6] + 1);
    QTest::newRow("flash block that looks like a read") << block << 1;
    // 0xFA is 250, the byte that frames start with, so the first byte alone must not decide.
    QTest::newRow("flash block") << QByteArray(512, char(0xFA)) << 1;
    // An empty frame has no bytes to inspect and still gets the length of a bare status.
    QTest::newRow("nothing") << QByteArray() << 1;
}

void TestFrames::answerLength() {
    QFETCH(QByteArray, frame);
    QFETCH(int, length);
    QCOMPARE(frames::answerLength(frame), length);
}

void TestFrames::valueWidthIsTheWriteFramesWidth_data() {
    QTest::addColumn<int>("param");
    QTest::addColumn<QByteArray>("write");
    // Bytes between channel and value, such as the OTP point or the CLO step. They are part of the
    // frame but not of the value.
    QTest::addColumn<int>("indexBytes");
    QTest::newRow("address mode") << int(ParamAddressMode) << CMDWriteAddrMode(1) << 0;
    QTest::newRow("DMX address") << int(ParamDmxAddress) << CMDWriteAddr(0, 300) << 0;
    QTest::newRow("power-on level") << int(ParamPowerOnLevel) << CMDWritePowerOnLevel(1, 9) << 0;
    QTest::newRow("output current") << int(ParamOutputCurrent) << CMDCurrentProgramming(0, 900) << 0;
    QTest::newRow("OTP point") << int(ParamOtp) << CMDWriteOTP(0, 100) << 1;
    QTest::newRow("counter") << int(ParamOperatingTime) << CMDWriteCLOCurrenTime(0, 1) << 0;
    QTest::newRow("CLO level step") << int(ParamCloLevelStep) << CMDWriteCLO(ParamCloLevelStep, 3, 9) << 1;
    QTest::newRow("midnight shift") << int(ParamStdMidnightShift) << CMDWriteMid(-30) << 0;
    QTest::newRow("NTC type") << int(ParamNtcType) << CMDWriteNTCType(0) << 0;
}

// A write frame is 250, length, 21, parameter, channel, [index,] value, checksum.
void TestFrames::valueWidthIsTheWriteFramesWidth() {
    QFETCH(int, param);
    QFETCH(QByteArray, write);
    QFETCH(int, indexBytes);
    // The 6 stands for the five bytes up to the channel and the checksum. An address write has 6 +
    // 0 + 2 = 8 bytes, an OTP write 6 + 1 + 2 = 9, a counter write 6 + 0 + 4 = 10. A wrong width
    // for a parameter shows up here as a wrong size.
    QCOMPARE(write.size(), 6 + indexBytes + valueWidth(quint8(param)));
}

QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
