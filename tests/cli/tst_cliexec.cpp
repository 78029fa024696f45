// The built drelvo-cli end to end: its real serial device (QSerialPort) on the simulated tool
// behind a pseudo-terminal, with the program's own timing, and Ctrl+C as a real signal.

#include "frames.h"
#include "hexwriter.h"
#include "simpty.h"
#include "simtool.h"
#include "timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace frames;

class TestCliExec : public QObject {
    Q_OBJECT
private slots:
    void version();
    void readThroughThePseudoTerminal();
    void ctrlCStopsAfterTheExchangeInFlight();
    void toolPulledMidReadEndsTheCommand();
    void dimThenDetect();
    void firmwareRefusedBeforeAnyFrame_data();
    void firmwareRefusedBeforeAnyFrame();
    void olderThreeChannelProfileApplies();
    void otpGroupWrittenInTheWindowsOrder();
    void addonReadKeepsTheDialogsPauses();
};

namespace {
// drelvo-cli as a user starts it: no display.
void startCli(QProcess& p, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DRELVO_CLI), args);
}

// What waits on the line for the next program to open it, once the tool has sent everything.
QByteArray leftOnTheLine(SimTool& tool, const SimPtyBridge& bridge) {
    QElapsedTimer sent;
    sent.start();
    while (tool.inputOnTheWay("pty") && sent.elapsed() < 2000)
        QThread::msleep(5);
    const int fd = ::open(QFile::encodeName(bridge.linkPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot open the line";
    QByteArray left;
    pollfd pfd{fd, POLLIN, 0};
    // The terminal hands bytes over within a moment; a bounded look.
    if (::poll(&pfd, 1, 200) > 0) {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) left = QByteArray(buffer, int(n));
    }
    ::close(fd);
    return left;
}

// Runs the built drelvo-cli without a display; false when it did not end within 30 s.
bool runCli(QProcess& p, const QStringList& args) {
    startCli(p, args);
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

void TestCliExec::toolPulledMidReadEndsTheCommand() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX3);
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    // The tool is pulled out once the read is under way: the level of CH01 read, the next frame
    // on its way.
    const QByteArray levelRead = CMDReadPowerOnLevel(0);
    std::atomic<int> stage{0};
    tool.setObserver([&](const SimRecord& rec) {
        if (!rec.fromHost) return;
        if (rec.bytes == levelRead) stage = 1;
        else if (stage.load() == 1) stage = 2;
    });
    QProcess p;
    startCli(p, {"--port", bridge.linkPath(), "read"});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(stage.load() == 2, 20000);
    tool.setObserver({});
    bridge.unplug();
    QElapsedTimer sincePulled;
    sincePulled.start();
    QVERIFY2(p.waitForFinished(2000), "drelvo-cli ran on for 2 s after the tool was pulled out");
    QVERIFY(sincePulled.elapsed() < 2000);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardError().split('\n').contains("drelvo-cli: the tool was disconnected"));
    // What was read before is printed as read; what was not, as not read.
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(out.size() > 3, qPrintable(out.join('\n')));
    QCOMPARE(out.filter(QRegularExpression("^level CH01 +255$")).size(), 1);
    QVERIFY2(out.last().endsWith("(not read)"), qPrintable(out.last()));
    for (const QString& line : out)
        QVERIFY2(!line.contains("(no answer)"), qPrintable(line));
}

void TestCliExec::dimThenDetect() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX3);
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    // The tool answers its dimming frame a little late: a command that left at once would leave
    // the answer on the line for the next one.
    const QByteArray dimFrame = CMDToolDimming(50);
    tool.injectFault(SimFault::Late, -1, [dimFrame](const QByteArray& f) { return f == dimFrame; }, 40);
    for (int i = 0; i < 6; ++i) {
        QProcess dim;
        startCli(dim, {"--port", bridge.linkPath(), "dim", "50"});
        QVERIFY(dim.waitForFinished(10000));
        QCOMPARE(dim.exitCode(), 0);
        QVERIFY(leftOnTheLine(tool, bridge).isEmpty());
        QProcess detect;
        startCli(detect, {"--port", bridge.linkPath(), "detect"});
        QVERIFY(detect.waitForFinished(10000));
        QVERIFY2(detect.exitCode() == 0, detect.readAllStandardError().constData());
        QVERIFY(detect.readAllStandardOutput().contains("DRELVO-TX3"));
    }
    QCOMPARE(tool.hostFrames().count(dimFrame), 6);
    QCOMPARE(tool.hostFrames().count(CMDReadProductIndex()), 6);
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

// A three-channel driver with firmware 2 takes no NTC type: its own saved profile applies, and
// no NTC type frame goes out.
void TestCliExec::olderThreeChannelProfileApplies() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX3);
    SimDriver d = tool.driver();
    d.productLow = 92;
    d.firmwareVersion = 2;
    tool.setDriver(0, d);
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    QVERIFY(bridge.isRunning());
    const QString profile = dir.filePath("tx3.ini");
    QProcess save;
    QVERIFY(runCli(save, {"--port", bridge.linkPath(), "save", profile}));
    QCOMPARE(save.exitCode(), 0);
    tool.clearRecords();
    QProcess apply;
    QVERIFY(runCli(apply, {"--port", bridge.linkPath(), "apply", profile}));
    QVERIFY2(apply.exitCode() == 0, apply.readAllStandardError().constData());
    for (int type = 0; type < 2; ++type)
        QVERIFY(!tool.hostFrames().contains(CMDWriteNTCType(type)));
    QVERIFY(tool.hostFrames().contains(CMDWriteOTP(0, 100)));
}

// On a two-channel driver the command line writes the over-temperature group as the window does:
// the trigger point, the maximum point (the driver's own, not given), then the NTC type.
void TestCliExec::otpGroupWrittenInTheWindowsOrder() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX2);
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    QVERIFY(bridge.isRunning());
    QProcess p;
    QVERIFY(runCli(p, {"--port", bridge.linkPath(), "write", "ntc-type=1", "otp-trigger=100"}));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QList<QByteArray> frames = tool.hostFrames();
    const int trigger = frames.indexOf(CMDWriteOTP(0, 100));
    const int ntc = frames.indexOf(CMDWriteNTCType(1));
    QVERIFY(trigger >= 0);
    QCOMPARE(ntc, trigger + 2);
    bool maximum = false;
    for (int t = 0; t <= 255 && !maximum; ++t)
        maximum = frames.at(trigger + 1) == CMDWriteOTP(1, t);
    QVERIFY2(maximum, frames.at(trigger + 1).toHex().constData());
}

// The add-on dialog pauses between every two of its reads: each read leaves the driver at least
// the report delay and the step pause after the answer before it, as the driver sees it through
// the pseudo-terminal, and no pause is taken twice.
void TestCliExec::addonReadKeepsTheDialogsPauses() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX1);
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    QVERIFY(bridge.isRunning());
    QProcess p;
    QVERIFY(runCli(p, {"--port", bridge.linkPath(), "read", "level", "--addon"}));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

    // drelvo-cli runs on the program's own table, which this process holds too.
    const Timing t = timing();
    const qint64 paused = qint64(t.reportDelayMs + t.stepPauseMs) * 1000;
    const qint64 twice = qint64(t.reportDelayMs + 2 * t.stepPauseMs) * 1000;
    const QList<SimRecord> records = tool.records();
    qint64 answered = -1;
    bool addon = false;
    QList<qint64> gaps;
    for (const SimRecord& r : records) {
        if (!r.fromHost) {
            answered = r.atUs;
            continue;
        }
        // From the switch's read on, the rows after the first; the switch itself follows the
        // start-up read, which the dialog does not run before it.
        if (!addon) {
            addon = r.bytes == CMDReadCLOState();
            continue;
        }
        const qint64 gap = r.atUs - answered;
        QVERIFY2(gap >= paused, qPrintable(QStringLiteral("%1 came %2 ms after the answer before it")
                                               .arg(QString::fromLatin1(r.bytes.toHex(' ')))
                                               .arg(gap / 1000.0)));
        gaps << gap;
    }
    // Every add-on row after the switch: the curve's points, the counter, the smart timer's mode
    // and schedule.
    QVERIFY2(gaps.size() >= 2 * 8 + 1 + 1 + 3 * 5, qPrintable(QString::number(gaps.size())));
    std::sort(gaps.begin(), gaps.end());
    QVERIFY2(gaps.at(gaps.size() / 2) < twice, qPrintable(QString::number(gaps.at(gaps.size() / 2) / 1000.0)));
}

QTEST_GUILESS_MAIN(TestCliExec)
#include "tst_cliexec.moc"
