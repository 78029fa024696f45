// The whole program on the real serial device (QSerialPort) against the simulated tool behind a
// pseudo-terminal: start-up, detection, the start-up read, a write, the tool pulled out (the
// terminal closed, its symlink left dangling), the detection dialog back, and the tool found
// again behind a new terminal.

#include "detectionlog.h"
#include "frames.h"
#include "qtdevice.h"
#include "responsiveness.h"
#include "simprogram.h"
#include "simpty.h"
#include "testsupport.h"
#include "widgets.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>

using namespace frames;

namespace {
// The process's CPU time so far, in milliseconds (every thread).
qint64 cpuMs() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return (qint64(r.ru_utime.tv_sec) + r.ru_stime.tv_sec) * 1000 +
           (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000;
}
} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Shortened, but not the waits for an answer: the terminal and the bridge behind it take
        // a few milliseconds each way, more on a loaded machine. The scan waits its full 0.1 s,
        // and a poll is long (an answer is taken as soon as it lands all the same).
        Timing t = shellTiming();
        t.toolAnswerWaitMs = Timing().toolAnswerWaitMs;
        t.pollMs = 40;
        setTiming(t);
    }
    void cleanup() { setTiming(Timing()); }
    void detectReadWriteUnplug();
    void vanishedDeviceStopsAtOnce();
};

void TestEndToEnd::detectReadWriteUnplug() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX3);
    tool.setParam(ParamDmxAddress, 0, 0, 300);
    tool.setParam(ParamPowerOnLevel, 0, 0, 9);
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    QVERIFY(bridge.isRunning());
    const QString path = bridge.linkPath();
    ScriptedPrompts prompts;

    // Start-up: the scan finds the tool on the terminal's path.
    MainWin back(pathBackend(path));
    Responsiveness loop; // from the end of start-up, which blocks by design
    int endsOfRun = 0;
    back.scanWin().setEndOfRun([&] { ++endsOfRun; });
    WinScanDriver& dialog = back.scanWin();
    Ui_DialogScanForDrivers& ui = *dialog.uiScanDriverType;
    QCOMPARE(logMessages(dialog),
             (QStringList{"Start scan all connected ports.", "Start detect port: " + path,
                          "Port: " + path + " has been detected successfully", ToolFound}));
    QVERIFY(ui.ButtonDriverType->isEnabled());

    // Detection.
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE(ui.ButtonDriverType->text(), QStringLiteral("OK"));
    QCOMPARE(logAfter(dialog, ToolFound),
             (QStringList{"Start check if the driver has been connected.", "DRELVO-TX3 has been detected."}));
    QCOMPARE(dialog.DriverType, 1);

    // OK: the three-channel window reads the driver.
    tool.clearRecords();
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    DriverWindow* window = back.modelWindow();
    QVERIFY(window);
    QVERIFY(dialog.isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), QStringLiteral("Read information successfully."), 10000);
    QCOMPARE(window->findChild<QSpinBox*>(QStringLiteral("spinBoxAddress"))->value(), 300);
    QCOMPARE(window->findChild<QSpinBox*>(QStringLiteral("spinDefaultlevel"))->value(), 9);
    // Nine reads, from the channel state to the OTP trigger point (a retry on a loaded machine
    // repeats one).
    QList<QByteArray> reads = tool.hostFrames();
    reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
    QCOMPARE(reads.size(), 9);
    QCOMPARE(reads.first(), bytes({250, 7, 21, 40, 16, 0, 78}));
    QCOMPARE(reads.last(), bytes({250, 7, 21, 44, 16, 0, 82}));

    // A write: the frame reaches the driver, and the window says so.
    window->findChild<QSpinBox*>(QStringLiteral("spinBoxAddress"))->setValue(42);
    tool.clearRecords();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnWriteRDMAddr")), Qt::LeftButton);
    QTRY_COMPARE(statusOf(window), QStringLiteral("Write successfully"));
    QCOMPARE(tool.hostFrames(), QList<QByteArray>{bytes({250, 8, 21, 1, 0, 0, 42, 66})});
    QCOMPARE(tool.param(ParamDmxAddress), 42u);
    QVERIFY(window->findChild<QPushButton*>(QStringLiteral("btnWriteRDMAddr"))->isEnabled());

    // Pulled out: the terminal closes and its symlink dangles. The dialog comes back with the
    // loss as its first line and a scan that finds nothing; the window hides.
    bridge.unplug();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo(path).isSymLink());
    QTRY_VERIFY(dialog.isVisible());
    QTRY_COMPARE(logMessages(dialog),
                 (QStringList{"Port: " + path + " has been removed.", "Start scan all connected ports.",
                              "Can not find the tool."}));
    QVERIFY(window->isHidden());
    QVERIFY(!back.serialPort().isPortOpen());
    QVERIFY(!ui.ButtonDriverType->isEnabled());
    QCOMPARE(ui.ButtonDriverType->text(), QStringLiteral("Detect"));

    // Plugged in again behind the same path: found and detected anew.
    tool.setToolPlugged(true);
    SimPtyBridge again(tool, "pty", path);
    QVERIFY(again.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(logMessages(dialog),
                              (QStringList{"Port: " + path + " has been removed.",
                                           "Start scan all connected ports.", "Start detect port: " + path,
                                           "Port: " + path + " has been detected successfully", ToolFound}),
                              10000);
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE(ui.ButtonDriverType->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.DriverType, 1);

    QVERIFY2(loop.worstGapMs() < FrozenMs, qPrintable(QString::number(loop.worstGapMs())));
    QVERIFY(prompts.asked.isEmpty());
    QCOMPARE(endsOfRun, 0);
}

// A device that vanishes under an open port makes QSerialPort raise an error tens of thousands of
// times a second for as long as the port stays open. The port is closed at the first one, even
// when no exchange is under way and the port watcher has not yet noticed: the link does not spin,
// and the next exchange fails as a lost port does, through its retry to state 4.
void TestEndToEnd::vanishedDeviceStopsAtOnce() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    SerialPort link(pathBackend(bridge.linkPath())); // no watcher: nothing else closes the port
    QVERIFY(link.openPort(bridge.linkPath()));
    QCOMPARE(link.SerialWriteWithoutRetry(CMDCheckTool(), 10), bytes({1}));

    bridge.unplug();
    const qint64 before = cpuMs();
    QTest::qWait(300);
    const qint64 spent = cpuMs() - before;
    QVERIFY2(spent < 100,
             qPrintable(QStringLiteral("%1 ms of CPU in 300 ms after the device vanished").arg(spent)));
    // The port closed itself, and the link says so before anything else is sent.
    QTRY_VERIFY(!link.isPortOpen());

    QSignalSpy states(&link, &SerialPort::SigOPState);
    link.SerialWrite(CMDReadProductIndex(), 10);
    QTRY_COMPARE(states.count(), 3);
    QCOMPARE(states.at(2).at(0).toInt(), int(OPStateFailed));
    QVERIFY(!link.isPortOpen());
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
