/*
 * Checks the simulated tool itself, so that tests built on it can rely on its answers. Each test
 * sets up a local SimTool, opens a SimDevice on one of its ports, sends frames and compares both
 * the bytes that come back and the state the tool kept. Most exchanges go through ask, which
 * returns the first bytes to arrive, or nothing after 50 ms of silence. Frames come from the
 * program's own frame code except in the tables of handwritten frames, which check the wire format
 * independently. The tests of split answers and wire time read the device directly, because the
 * moment of arrival matters there.
 */
#include "frames.h"
#include "simtool.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace frames;

namespace {
// One frame to the tool and whatever it answers within 50 ms.
QByteArray ask(SimDevice& dev, const QByteArray& frame) {
    // The text can't be mistaken for an answer or for silence, so a failed write shows up in the
    // comparison as what it is.
    if (!dev.write(frame)) return QByteArray("write failed");
    QElapsedTimer t;
    t.start();
    QByteArray got;
    // The loop ends with the first bytes read and does not wait for more. An answer that arrives
    // in pieces would be cut short here.
    while (got.isEmpty() && t.elapsed() < 50) {
        dev.waitForInput(10);
        got += dev.readAvailable();
    }
    return got;
}
} // namespace

class TestSimTool : public QObject {
    Q_OBJECT
private slots:
    void modelsAnswerTheirIdentity_data();
    void modelsAnswerTheirIdentity();
    void olderThreeChannelDriverLacksNtcType();
    void writeReachesEveryDriverOnTheLine();
    void framesWrittenByHand_data();
    void framesWrittenByHand();
    void informationRecords_data();
    void informationRecords();
    void parameterWidthsOnTheWire();
    void otherPortsAnswerAsTheirKind();
    void bootloaderFromTheApplication();
    void bootloaderByPowerCycle();
    void faultsCountAndMatch();
    void answersInPieces_data();
    void answersInPieces();
    void unplugFailsTheDevice();
    void wireTimeDelaysTheAnswer();
};

void TestSimTool::modelsAnswerTheirIdentity_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("productIndex");
    QTest::addColumn<QByteArray>("channelState");
    QTest::newRow("TX3") << int(SimModel::TX3) << bytes({1, 0, 166}) << bytes({1, 7});
    QTest::newRow("TX2") << int(SimModel::TX2) << bytes({1, 23, 141}) << bytes({1, 5});
    QTest::newRow("TX1") << int(SimModel::TX1) << bytes({1, 0, 170}) << bytes({1, 1});
}

void TestSimTool::modelsAnswerTheirIdentity() {
    QFETCH(int, model);
    QFETCH(QByteArray, productIndex);
    QFETCH(QByteArray, channelState);
    SimTool tool;
    tool.setDrivers(SimModel(model));
    SimDevice dev(tool);
    QVERIFY(dev.open("ttyUSB0"));
    QCOMPARE(ask(dev, CMDCheckTool()), bytes({1}));
    QCOMPARE(ask(dev, CMDReadProductIndex()), productIndex);
    QCOMPARE(ask(dev, CMDReadChannelState()), channelState);
    // A driver in its application does not answer the bootloader's mode check.
    QCOMPARE(ask(dev, CMDCheckBootloaderMode()), QByteArray());
}

void TestSimTool::olderThreeChannelDriverLacksNtcType() {
    SimTool tool;
    SimDriver d = tool.driver();
    // The same driver is tried with firmware 2 and then 3: the older one refuses the NTC read with
    // a single 0, the newer one answers 1 and the value. The local copy has to be handed back with
    // setDriver after each change.
    d.productLow = 92;
    d.firmwareVersion = 2;
    tool.setDriver(0, d);
    SimDevice dev(tool);
    dev.open("ttyUSB0");
    QCOMPARE(ask(dev, CMDReadFwVersion()), bytes({1, 2}));
    QCOMPARE(ask(dev, CMDReadNTCType()), bytes({0}));
    d.firmwareVersion = 3;
    tool.setDriver(0, d);
    QCOMPARE(ask(dev, CMDReadNTCType()), bytes({1, 0}));
}

void TestSimTool::writeReachesEveryDriverOnTheLine() {
    SimTool tool;
    tool.setDrivers(SimModel::TX2, 3);
    SimDevice dev(tool);
    dev.open("ttyUSB0");
    // Three drivers hear the write, but the host sees a single 1. Each driver's stored value is
    // therefore checked on its own.
    QCOMPARE(ask(dev, CMDWriteAddr(2, 300)), bytes({1}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(tool.param(ParamDmxAddress, 2, 0, i), 300u);
    QCOMPARE(tool.param(ParamDmxAddress, 0, 0, 1), 1u); // other channels keep theirs
    // The address comes back high byte first: 1 * 256 + 44 = 300.
    QCOMPARE(ask(dev, CMDReadDMXAddr(2)), bytes({1, 1, 44}));
}

// Frames written out byte by byte, their checksums worked by hand (the low eight bits of the
// sum of the bytes before it), so that the simulated tool's reading of a frame is checked
// against the wire format and not against the program's frame code.
void TestSimTool::framesWrittenByHand_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("answer");
    // The tool's dimming level after the frame, with -1 where no level has been set.
    QTest::addColumn<int>("dimming");
    QTest::newRow("product index, sum past 255")
        << bytes({250, 7, 21, 54, 16, 0, 92}) << bytes({1, 0, 166}) << -1;
    QTest::newRow("firmware version") << bytes({250, 7, 21, 39, 16, 0, 77}) << bytes({1, 3}) << -1;
    // Channels count from zero on the wire, so CH03 is 2, and the address 1, 44 is 300. The sum is
    // 327, and 327 - 256 = 71.
    QTest::newRow("address write, CH03") << bytes({250, 8, 21, 1, 2, 1, 44, 71}) << bytes({1}) << -1;
    QTest::newRow("tool dimming") << bytes({250, 7, 10, 128, 0, 8, 147}) << bytes({1}) << 128;
    QTest::newRow("drivers to their bootloaders") << bytes({250, 7, 10, 0, 1, 0, 12}) << bytes({1}) << -1;
    QTest::newRow("checksum one too high") << bytes({250, 7, 21, 54, 16, 0, 93}) << QByteArray() << -1;
    // Without the 250 the sum is 7 + 21 + 54 + 16 + 0 = 98. A tool that summed from the second
    // byte would accept this frame and refuse the good ones.
    QTest::newRow("checksum that leaves out the start byte")
        << bytes({250, 7, 21, 54, 16, 0, 98}) << QByteArray() << -1;
}

void TestSimTool::framesWrittenByHand() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, answer);
    QFETCH(int, dimming);
    SimTool tool;
    SimDevice dev(tool);
    QVERIFY(dev.open("ttyUSB0"));
    QCOMPARE(ask(dev, frame), answer);
    QCOMPARE(tool.dimmingLevel(), dimming);
    // The tool records what the host sent even when it refuses the frame, so this holds for the
    // rows without an answer too.
    QCOMPARE(tool.hostFrames(), QList<QByteArray>({frame}));
}

// The information records a bootloader takes, and the ones it refuses without keeping anything.
void TestSimTool::informationRecords_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("answer");
    // In this column and the next, -1 means that the driver has kept nothing.
    QTest::addColumn<int>("bootFlag");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("record"); // -1: none kept
    QTest::addColumn<quint32>("value");
    QTest::newRow("application flag") << bytes({250, 6, 5, 69, 10, 84}) << bytes({1}) << 0 << -1 << -1 << 0u;
    QTest::newRow("bootloader flag") << bytes({250, 6, 5, 133, 11, 149}) << bytes({1}) << 1 << -1 << -1 << 0u;
    QTest::newRow("version") << bytes({250, 6, 5, 37, 9, 51}) << bytes({1}) << -1 << 9 << -1 << 0u;
    // The word travels high byte first. The sum is 1031, which leaves 7 in the low eight bits.
    QTest::newRow("information word")
        << bytes({250, 9, 5, 21, 0xA1, 0xB2, 0xC3, 0xD4, 7}) << bytes({1}) << -1 << -1 << 21 << 0xA1B2C3D4u;
    // This row and the next carry correct checksums (341 - 256 = 85 and 286 - 256 = 30), so they
    // are refused for their content. That gives a 0, where a bad checksum gives silence.
    QTest::newRow("application tag, bootloader byte")
        << bytes({250, 6, 5, 69, 11, 85}) << bytes({0}) << -1 << -1 << -1 << 0u;
    QTest::newRow("seven bytes") << bytes({250, 7, 5, 21, 1, 2, 30}) << bytes({0}) << -1 << -1 << -1 << 0u;
}

void TestSimTool::informationRecords() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, answer);
    QFETCH(int, record);
    QFETCH(quint32, value);
    SimTool tool;
    tool.setDrivers(SimModel::TX1, 1, true);
    SimDevice dev(tool);
    QVERIFY(dev.open("ttyUSB0"));
    QCOMPARE(ask(dev, frame), answer);
    const SimDriver d = tool.driver();
    QTEST(d.bootFlag, "bootFlag");
    QTEST(d.version, "version");
    // Comparing the whole key list also catches a record stored under a wrong number. For -1 the
    // list must be empty, and the value lookup below then gives the default 0.
    QCOMPARE(d.infoRecords.keys(), record < 0 ? QList<int>() : QList<int>({record}));
    QCOMPARE(d.infoRecords.value(record), value);
}

void TestSimTool::parameterWidthsOnTheWire() {
    SimTool tool;
    SimDevice dev(tool);
    dev.open("ttyUSB0");
    QCOMPARE(ask(dev, CMDWriteCLOCurrenTime(1, 5400)), bytes({1}));
    // The time takes four bytes, high byte first: 21 * 256 + 24 = 5400.
    QCOMPARE(ask(dev, CMDReadCLOCurrentTime(1)), bytes({1, 0, 0, 21, 24}));
    QCOMPARE(ask(dev, CMDWriteMid(-30)), bytes({1}));
    // The shift is a signed byte, so -30 reads back as 256 - 30 = 226.
    QCOMPARE(ask(dev, CMDReadSTDMidnightShift()), bytes({1, 226}));
    QCOMPARE(ask(dev, CMDWriteOTP(1, 95)), bytes({1}));
    QCOMPARE(tool.param(ParamOtp, 0, 1), 95u);
    QCOMPARE(ask(dev, CMDWriteCLO(ParamCloLevelStep, 7, 178)), bytes({1}));
    // The level is an unsigned byte: 178 is above 127 and must come back unchanged.
    QCOMPARE(ask(dev, CMDReadCLOLevelStep(7)), bytes({1, 178}));
    // A damaged frame is not answered.
    QByteArray bad = CMDReadFwVersion();
    // Index 6 is the last of the seven bytes, the checksum. One more never matches, even if the
    // byte wraps round to 0.
    bad[6] = char(bad[6] + 1);
    QCOMPARE(ask(dev, bad), QByteArray());
}

void TestSimTool::otherPortsAnswerAsTheirKind() {
    SimTool tool;
    tool.setPorts({{"s0", SimPortKind::Silent},
                   {"z0", SimPortKind::AnswersZero},
                   {"g0", SimPortKind::Garbage},
                   {"u0", SimPortKind::Unopenable}});
    SimDevice dev(tool);
    QVERIFY(!dev.open("u0"));
    QVERIFY(dev.open("s0"));
    // The write to a silent port succeeds, so ask gives an empty array here and not its text for a
    // failed write.
    QCOMPARE(ask(dev, CMDCheckTool()), QByteArray());
    QVERIFY(dev.open("z0"));
    QCOMPARE(ask(dev, CMDCheckTool()), bytes({0}));
    QVERIFY(dev.open("g0"));
    QCOMPARE(ask(dev, CMDCheckTool()), bytes({0xA5, 0x5A, 0xFF}));
    // Writes are kept by port, so the checks sent to z0 and g0 through the same device do not
    // appear here.
    QCOMPARE(tool.writesTo("s0"), QList<QByteArray>({CMDCheckTool()}));
    QVERIFY(tool.writesTo("u0").isEmpty());
}

void TestSimTool::bootloaderFromTheApplication() {
    SimTool tool;
    SimDevice dev(tool);
    dev.open("ttyUSB0");
    QCOMPARE(ask(dev, CMDEnterBLApp()), bytes({1}));
    QCOMPARE(ask(dev, CMDCheckMCUMode()), bytes({1}));
    QCOMPARE(ask(dev, CMDReadProductIndex()), QByteArray()); // the application no longer answers
    QCOMPARE(ask(dev, CMDEraseFlash()), bytes({1}));
    const QByteArray block(512, char(0xFF));
    // A block whose sum disagrees with its announcement is refused and not stored.
    QCOMPARE(ask(dev, CMDDownlaodInfo(512, 1234)), bytes({1}));
    QCOMPARE(ask(dev, block), bytes({0}));
    // The refused block needs a new announcement before it is sent again. The sum is kept to 16
    // bits: 512 * 255 = 130560, which becomes 65024.
    QCOMPARE(ask(dev, CMDDownlaodInfo(512, quint16(512 * 255))), bytes({1}));
    QCOMPARE(ask(dev, block), bytes({1}));
    const QByteArray tail("\x01\x02\x03", 3);
    QCOMPARE(ask(dev, CMDDownlaodInfo(3, 6)), bytes({1}));
    QCOMPARE(ask(dev, tail), bytes({1}));
    QCOMPARE(ask(dev, CMDBootFlag(false)), bytes({1}));
    // 515 is the full block of 512 bytes plus the tail of 3.
    QCOMPARE(ask(dev, CMDWriteInfo(InfoRecordImageSize, 515)), bytes({1}));
    QCOMPARE(ask(dev, CMDVersion(7)), bytes({1}));
    const SimDriver d = tool.driver();
    // Two entries, although three blocks were sent: the refused one has left no trace in the list
    // or in the flash.
    QCOMPARE(d.blocks, QList<QByteArray>({block, tail}));
    QCOMPARE(d.flash, block + tail);
    QCOMPARE(d.bootFlag, 0);
    QCOMPARE(d.infoRecords.value(InfoRecordImageSize), 515u);
    QCOMPARE(d.version, 7);
    QCOMPARE(ask(dev, CMDExit()), bytes({1}));
    // After the exit frame the application answers again, with the same identity as before.
    QCOMPARE(ask(dev, CMDReadProductIndex()), bytes({1, 0, 166}));
}

void TestSimTool::bootloaderByPowerCycle() {
    SimTool tool;
    SimDevice dev(tool);
    dev.open("ttyUSB0");
    // Running normally, the driver ignores the enter frame.
    QCOMPARE(ask(dev, CMDEnterBL()), QByteArray());
    tool.setPower(false);
    QCOMPARE(ask(dev, CMDEnterBL()), QByteArray());
    QCOMPARE(ask(dev, CMDCheckTool()), bytes({1})); // the tool itself still answers
    tool.setPower(true);
    // The frame that was ignored twice is accepted once the power is back, so the order off, on,
    // enter matters.
    QCOMPARE(ask(dev, CMDEnterBL()), bytes({1}));
    QVERIFY(tool.driver().bootloader);
}

void TestSimTool::faultsCountAndMatch() {
    SimTool tool;
    SimDevice dev(tool);
    dev.open("ttyUSB0");
    tool.injectFault(SimFault::Short, 2, [](const QByteArray& f) { return f == CMDReadFwVersion(); });
    // A frame the filter does not match is answered in full and does not use up one of the two
    // faults, as the two short answers that follow show.
    QCOMPARE(ask(dev, CMDReadProductIndex()), bytes({1, 0, 166}));
    QCOMPARE(ask(dev, CMDReadFwVersion()), bytes({1}));
    QCOMPARE(ask(dev, CMDReadFwVersion()), bytes({1}));
    QCOMPARE(ask(dev, CMDReadFwVersion()), bytes({1, 3}));
    tool.injectFault(SimFault::WrongFirstByte, 1);
    QCOMPARE(ask(dev, CMDReadFwVersion()), bytes({0, 3}));
    tool.injectFault(SimFault::Silent);
    QCOMPARE(ask(dev, CMDReadFwVersion()), QByteArray());
    // Removes the silent fault, so that the last read shows the tool answering normally again.
    tool.clearFaults();
    QCOMPARE(ask(dev, CMDReadFwVersion()), bytes({1, 3}));
}

void TestSimTool::answersInPieces_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("firstPiece");
    QTest::addColumn<QList<QByteArray>>("pieces");
    const int split = int(SimFault::Split);
    QTest::newRow("first byte, then the rest")
        << split << 1 << QList<QByteArray>{bytes({1}), bytes({0, 0, 14, 16})};
    QTest::newRow("three bytes, then the rest")
        << split << 3 << QList<QByteArray>{bytes({1, 0, 0}), bytes({14, 16})};
    // A first piece of 9 bytes exceeds the 5 of the answer, so everything comes at once and no
    // second, empty piece follows.
    QTest::newRow("a first piece longer than the answer")
        << split << 9 << QList<QByteArray>{bytes({1, 0, 0, 14, 16})};
    QTest::newRow("byte by byte") << int(SimFault::ByteByByte) << 1
                                  << QList<QByteArray>{bytes({1}), bytes({0}), bytes({0}), bytes({14}),
                                                       bytes({16})};
}

// Each piece lands whole, the gap after the one before it.
void TestSimTool::answersInPieces() {
    QFETCH(int, fault);
    QFETCH(int, firstPiece);
    QFETCH(QList<QByteArray>, pieces);
    constexpr int GapMs = 40;
    SimTool tool;
    // 3600 is 14 * 256 + 16, which gives the answer 1, 0, 0, 14, 16 that the rows cut up.
    tool.setParam(ParamOperatingTime, 2, 0, 3600);
    SimDevice dev(tool);
    dev.open("ttyUSB0");
    tool.injectFault(SimFault(fault), 1, {}, GapMs, firstPiece);
    QVERIFY(dev.write(CMDReadCLOCurrentTime(2)));
    // The first piece is there as soon as the write returns. Something is still on the way only
    // when the answer has more than one piece.
    QCOMPARE(tool.inputOnTheWay("ttyUSB0"), pieces.size() > 1);
    // Read as the pieces land: each read between two of them takes one piece.
    QList<QByteArray> got;
    QElapsedTimer t;
    t.start();
    // Bounded: a tool that never hands the pieces over fails the test, in seconds.
    while ((tool.msUntilInput("ttyUSB0") >= 0 || got.isEmpty()) && t.elapsed() < 5000) {
        dev.waitForInput(GapMs);
        const QByteArray piece = dev.readAvailable();
        // A wait that ends without input adds no empty entry, which would break the comparison of
        // the pieces.
        if (!piece.isEmpty()) got << piece;
    }
    QCOMPARE(got, pieces);
    QVERIFY(!tool.inputOnTheWay("ttyUSB0"));
    // The record holds the answer whole, as the tool meant it.
    QCOMPARE(tool.records().last().bytes, bytes({1, 0, 0, 14, 16}));
}

void TestSimTool::unplugFailsTheDevice() {
    SimTool tool;
    tool.setPorts({{"ttyS0", SimPortKind::Silent}, {"ttyUSB0", SimPortKind::Tool}});
    SimDevice dev(tool);
    dev.open("ttyUSB0");
    tool.injectFault(SimFault::Unplug, 1);
    // Empty, and not the failed write text: the write itself goes through, and the port disappears
    // in response to the frame.
    QCOMPARE(ask(dev, CMDReadFwVersion()), QByteArray());
    QVERIFY(!dev.isOpen());
    QCOMPARE(tool.listPorts(), QStringList({"ttyS0"}));
    QVERIFY(!dev.open("ttyUSB0"));
    // Plugging the tool back in lists the port again, but the device has to be opened anew.
    tool.setToolPlugged(true);
    QCOMPARE(tool.listPorts(), QStringList({"ttyS0", "ttyUSB0"}));
    QVERIFY(dev.open("ttyUSB0"));
}

void TestSimTool::wireTimeDelaysTheAnswer() {
    SimTool tool;
    tool.setWireTime(true);
    SimDevice dev(tool);
    dev.open("ttyUSB0");
    QElapsedTimer t;
    t.start();
    QVERIFY(dev.write(CMDReadProductIndex()));
    dev.drain(); // 7 bytes leave the host: about 3.6 ms
    // Elapsed time is in nanoseconds and the bound lies just under the computed 3.6 ms. Only lower
    // bounds are checked on the wire time, so a slow machine does not fail the test.
    QVERIFY(t.nsecsElapsed() >= 3500000);
    QByteArray got;
    QElapsedTimer wait;
    wait.start();
    while (got.isEmpty() && wait.elapsed() < 5000) {
        dev.waitForInput(10);
        // Assigned and not appended: the loop stops at the first bytes, so the comparison below
        // fails if the answer comes in parts.
        got = dev.readAvailable();
    }
    // and 3 bytes come back: about 5.2 ms in all, the answer arriving whole
    QVERIFY(t.nsecsElapsed() >= 5100000);
    QCOMPARE(got, bytes({1, 0, 166}));
}

// Runs without a GUI application, since no widgets are used and no display is needed.
QTEST_GUILESS_MAIN(TestSimTool)
#include "tst_simtool.moc"
