// The built drelvo-cli end to end: its real serial device (QSerialPort) on the simulated tool
// behind a pseudo-terminal, with the program's own timing, and Ctrl+C as a real signal.

#include "frames.h"
#include "hexwriter.h"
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
    void firmwareRefusedBeforeAnyFrame_data();
    void firmwareRefusedBeforeAnyFrame();
};

namespace {
// Runs the built drelvo-cli without a display; false when it did not end within 30 s.
bool runCli(QProcess& p, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DRELVO_CLI), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit;
}
} // namespace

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

void TestCliExec::firmwareRefusedBeforeAnyFrame_data() {
    QTest::addColumn<QStringList>("args"); // FW: the firmware file, PROFILE, RECORD
    QTest::addColumn<QString>("said");
    const QString wrongSize = "drelvo-cli: the application image of fw.hex holds 1000 bytes, but the file "
                              "records 1001 bytes";
    QTest::newRow("flash") << QStringList{"flash", "FW"} << wrongSize;
    QTest::newRow("flash, model given") << QStringList{"flash", "FW", "--model", "tx3"} << wrongSize;
    QTest::newRow("flash of its bootloader")
        << QStringList{"flash", "--bootloader", "FW"} << "drelvo-cli: fw.hex holds no bootloader image";
    QTest::newRow("produce") << QStringList{"produce", "PROFILE", "--model", "tx3", "--record", "RECORD", "--address-start", "1",
                                            "--firmware", "FW", "--count", "1"}
                             << wrongSize + ".";
}

void TestCliExec::firmwareRefusedBeforeAnyFrame() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    QTemporaryDir dir;
    // A three-channel release whose information block records one byte more than its image holds.
    const QByteArray hex = hexwriter::dataRecords(0x08004000, hexwriter::pattern(1000)) +
                           hexwriter::dataRecords(0x0800F800, hexwriter::programInfo(1001, 1, 4, 0, 0, 0)) +
                           hexwriter::endOfFile();
    QFile fw(dir.filePath("fw.hex"));
    QVERIFY(fw.open(QIODevice::WriteOnly) && fw.write(hex) == hex.size());
    fw.close();
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX3);
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    QVERIFY(bridge.isRunning());
    if (args.contains("PROFILE")) {
        QProcess save;
        QVERIFY(runCli(save, {"--port", bridge.linkPath(), "save", dir.filePath("tx3.ini")}));
        QCOMPARE(save.exitCode(), 0);
        tool.clearRecords();
    }
    args.replaceInStrings(QRegularExpression("^FW$"), fw.fileName());
    args.replaceInStrings(QRegularExpression("^PROFILE$"), dir.filePath("tx3.ini"));
    args.replaceInStrings(QRegularExpression("^RECORD$"), dir.filePath("record.csv"));
    QProcess p;
    QVERIFY(runCli(p, QStringList{"--port", bridge.linkPath()} + args));
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.split('\n').contains(said), qPrintable(err));
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    // Not even the tool check went out.
    QCOMPARE(tool.hostFrames(), QList<QByteArray>());
}

QTEST_GUILESS_MAIN(TestCliExec)
#include "tst_cliexec.moc"
