/*
 * Drives SerialPort over a device opened by path, with SimPtyBridge joining the terminal's other
 * end to a SimTool that plays the answers. Each test builds tool, bridge and port in that order,
 * so the port is destroyed before the bridge and the tool it talks through. A signal spy shows the
 * states reported to the host, while hostFrames and param show what reached the tool. The timings
 * are shared by the whole process.
 */
#include "frames.h"
#include "qtdevice.h"
#include "serialport.h"
#include "simpty.h"
#include "testsupport.h"
#include "timing.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace frames;

// The real QSerialPort device against the simulated tool behind a pseudo-terminal.
class TestPtyLink : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing().scaledDown(10)); }
    // Qt Test calls this after a failed check too, so one test's shortened timings never leak into
    // the next.
    void cleanup() { setTiming(Timing()); }
    void exchangesThroughTheRealDevice();
    void unplugFailsTheExchangeAndReportsTheLoss();
    void answersInPieces_data();
    void answersInPieces();
};

void TestPtyLink::exchangesThroughTheRealDevice() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    SimPtyBridge bridge(tool, "pty", dir.filePath("tool"));
    QVERIFY(bridge.isRunning());
    SerialPort port(pathBackend(bridge.linkPath()));
    QVERIFY(port.openPort(bridge.linkPath()));

    // Wait counts far above the answer time: a loaded machine must not turn this into a retry.
    QSignalSpy states(&port, &SerialPort::SigOPState);
    port.SerialWrite(CMDReadProductIndex(), 100);
    QTRY_COMPARE(states.count(), 1);
    // A retry would report 1 first, so a 3 in first place means the first attempt was
    // acknowledged.
    QCOMPARE(states.at(0).at(0).toInt(), 3);
    QCOMPARE(port.AckData(), bytes({1, 0, 166}));
    QCOMPARE(port.SerialWriteWithoutRetry(CMDWriteAddr(0, 300), 100), bytes({1}));
    // 300 does not fit in one byte, so this also checks how the address is split and put together
    // again.
    QCOMPARE(tool.param(ParamDmxAddress), 300u);
    // A flash-sized write arrives whole, however the terminal cuts it.
    QCOMPARE(tool.hostFrames(), QList<QByteArray>({CMDReadProductIndex(), CMDWriteAddr(0, 300)}));
}

void TestPtyLink::unplugFailsTheExchangeAndReportsTheLoss() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    SimPtyBridge bridge(tool, "pty", dir.filePath("tool"));
    SerialPort port(pathBackend(bridge.linkPath()));
    QVERIFY(port.openPort(bridge.linkPath()));
    port.StartScanSerialDetect();
    // The port must be listed before the unplug, or the empty list checked at the end would prove
    // nothing.
    QTRY_COMPARE(port.listedPorts(), QStringList({bridge.linkPath()}));

    QSignalSpy states(&port, &SerialPort::SigOPState);
    QSignalSpy lost(&port, &SerialPort::SigConnectedState);
    // With no count given the silence covers the retry too, so the exchange cannot end in state 3.
    tool.injectFault(SimFault::Silent);
    port.SerialWrite(CMDReadProductIndex(), 20);
    QTRY_COMPARE(tool.hostFrames().size(), 1); // the first attempt is on the wire
    bridge.unplug();
    QTRY_COMPARE(lost.count(), 1);
    QTRY_COMPARE(states.count(), 3);
    // Losing the port does not shorten the exchange: it still reports three states, the last of
    // them 4 for failure.
    QCOMPARE(states.at(2).at(0).toInt(), 4);
    QTRY_VERIFY(!port.isPortOpen());
    QVERIFY(port.listedPorts().isEmpty());
}

void TestPtyLink::answersInPieces_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QByteArray>("productIndex");
    QTest::addColumn<QByteArray>("counter");
    // The counter answer carries the 3600 set by the test after its leading 1, high byte first: 14
    // * 256 + 16.
    const QByteArray index = bytes({1, 0, 166}), counter = bytes({1, 0, 0, 14, 16});
    for (int gap : {1, 5, 16})
        QTest::addRow("first byte, %d ms, the rest", gap) << int(SimFault::Split) << gap << index << counter;
    QTest::newRow("byte by byte, 5 ms apart") << int(SimFault::ByteByByte) << 5 << index << counter;
    // 40 ms outlasts the quiet time that ends a collection, so only the first byte is taken.
    QTest::newRow("first byte, 40 ms, the rest") << int(SimFault::Split) << 40 << bytes({1}) << bytes({1});
}

// As a USB adapter hands answers over: in pieces, through the terminal and the real device.
void TestPtyLink::answersInPieces() {
    QFETCH(int, fault);
    QFETCH(int, gapMs);
    QFETCH(QByteArray, productIndex);
    QFETCH(QByteArray, counter);
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setParam(ParamOperatingTime, 0, 0, 3600);
    SimPtyBridge bridge(tool, "pty", dir.filePath("tool"));
    SerialPort port(pathBackend(bridge.linkPath()));
    QVERIFY(port.openPort(bridge.linkPath()));
    // The fault must outlast the first exchange, since the 40 ms row expects a cut counter as
    // well.
    tool.injectFault(SimFault(fault), -1, {}, gapMs);

    QSignalSpy states(&port, &SerialPort::SigOPState);
    port.SerialWrite(CMDReadProductIndex(), 100);
    QTRY_COMPARE(states.count(), 1);
    QCOMPARE(states.at(0).at(0).toInt(), 3);
    QCOMPARE(port.AckData(), productIndex);
    // Bytes still on their way could land inside the next exchange, after it has discarded old
    // input, so wait until none are due.
    QTRY_COMPARE(tool.msUntilInput("pty"), -1);
    QCOMPARE(port.SerialWriteWithoutRetry(CMDReadCLOCurrentTime(0), 100), counter);
    QTRY_COMPARE(tool.msUntilInput("pty"), -1);
    QCOMPARE(port.SerialWriteWithoutRetry(CMDWriteAddr(0, 300), 100), bytes({1}));
}

QTEST_GUILESS_MAIN(TestPtyLink)
#include "tst_ptylink.moc"
