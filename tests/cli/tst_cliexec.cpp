// The built drelvo-cli end to end: its real serial device (QSerialPort) on the simulated tool
// behind a pseudo-terminal, with the program's own timing, and Ctrl+C as a real signal.

#include "frames.h"
#include "simpty.h"
#include "simtool.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace frames;

class TestCliExec : public QObject {
    Q_OBJECT
private slots:
    void version();
    void readThroughThePseudoTerminal();
    void ctrlCStopsAfterTheExchangeInFlight();
};

void TestCliExec::version() {
    QProcess p;
    p.start(QStringLiteral(DRELVO_CLI), {"--version"});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("drelvo-cli " DRELVO_VERSION "\n"));
}

void TestCliExec::readThroughThePseudoTerminal() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX3);
    tool.setParam(ParamDmxAddress, 2, 0, 300);
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    QVERIFY(bridge.isRunning());

    QProcess p;
    // No display is needed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DRELVO_CLI), {"--port", bridge.linkPath(), "--json", "read", "address"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(),
             QByteArray("{\"model\":\"tx3\",\"result\":\"done\",\"values\":{\"address\":[1,1,300]}}\n"));
    QCOMPARE(tool.hostFrames(), (QList<QByteArray>{CMDCheckTool(), CMDReadProductIndex(), CMDReadFwVersion(),
                                                   CMDReadDMXAddr(0), CMDReadDMXAddr(1), CMDReadDMXAddr(2)}));
}

void TestCliExec::ctrlCStopsAfterTheExchangeInFlight() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX2);
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    QProcess p;
    const QByteArray addressWrite = CMDWriteAddr(0, 20);
    std::atomic<qint64> pid{0};
    tool.setObserver([&](const SimRecord& rec) {
        if (rec.fromHost && rec.bytes == addressWrite) ::kill(pid_t(pid.load()), SIGINT);
    });
    p.start(QStringLiteral(DRELVO_CLI),
            {"--port", bridge.linkPath(), "write", "level=10", "address=20", "current=900"});
    QVERIFY(p.waitForStarted());
    pid = p.processId();
    QVERIFY(p.waitForFinished(30000));
    tool.setObserver({});
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130);
    const QList<QByteArray> said = p.readAllStandardError().split('\n');
    QVERIFY(said.contains("drelvo-cli: stopped by the user at address CH01 (written, not read back); 1 of 3 "
                          "writes done"));
    QCOMPARE(tool.hostFrames().last(), addressWrite);
    QCOMPARE(tool.param(ParamDmxAddress), 20u);
}

QTEST_GUILESS_MAIN(TestCliExec)
#include "tst_cliexec.moc"
