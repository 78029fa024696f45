/*
 * Starts the whole program on simulated ports and compares the scan dialog's log, the frames each
 * port got and the link's final state. The scan runs inside the constructor, so its result can be
 * checked before the first event is handled. Later scans are set off by the port watcher, whose
 * reports come through the event loop, so those checks wait. A report of a lost port starts the
 * log afresh and scans all listed ports again. One test swaps the simulated backend for a real
 * pseudo-terminal.
 */
#include "detectionlog.h"
#include "frames.h"
#include "qtdevice.h"
#include "simprogram.h"
#include "simpty.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

using frames::CMDCheckTool;

// Start-up and the tool scan: which ports are tried, what the log says, which port stays open.
class TestToolScan : public QObject {
    Q_OBJECT
private slots:
    // The scan waits out a silent port, so the shortened waits must be set before a SimProgram is
    // built.
    void init() { setTiming(shellTiming()); }
    void cleanup() { setTiming(Timing()); }
    void findsTheToolBehindOtherPorts_data();
    void findsTheToolBehindOtherPorts();
    void noToolThenPluggedIn_data();
    void noToolThenPluggedIn();
    void toolVanishesDuringTheScan();
    void noScanWithoutTheWatcher();
    void toolBehindAPseudoTerminal();
    void accountWithoutSerialAccessIsToldOnce();
    void deviceNoGroupMayUseIsSaidSo();
    void noAdviceWhenTheToolIsFound();
};

void TestToolScan::findsTheToolBehindOtherPorts_data() {
    QTest::addColumn<int>("firstPort");
    QTest::addColumn<QStringList>("firstPortLines");
    QTest::addColumn<bool>("firstPortWritten");
    // The last column tells whether the check frame was written. A port that answers nothing or
    // nonsense did get it, while one that can't be opened must not have been written to.
    QTest::newRow("silent") << int(SimPortKind::Silent) << QStringList{"Port: ttyS0 response time out."}
                            << true;
    QTest::newRow("answers 0") << int(SimPortKind::AnswersZero) << QStringList{"Port: ttyS0 response error."}
                               << true;
    QTest::newRow("answers garbage") << int(SimPortKind::Garbage)
                                     << QStringList{"Port: ttyS0 response error."} << true;
    QTest::newRow("cannot be opened")
        << int(SimPortKind::Unopenable) << QStringList{"Port: ttyS0 can not be opened: Input/output error."}
        << false;
    QTest::newRow("no access")
        << int(SimPortKind::NoAccess)
        << QStringList{"Port: ttyS0 can not be opened: permission denied; serial access is "
                       "granted by the group dialout."}
        << false;
    QTest::newRow("busy") << int(SimPortKind::Busy)
                          << QStringList{"Port: ttyS0 can not be opened: busy; another program holds it."}
                          << false;
}

void TestToolScan::findsTheToolBehindOtherPorts() {
    QFETCH(int, firstPort);
    QFETCH(QStringList, firstPortLines);
    QFETCH(bool, firstPortWritten);
    // The tool stands between two other ports: the scan has to go on after a failure on the first
    // and stop at the tool, leaving the third alone.
    SimProgram p({{"ttyS0", SimPortKind(firstPort)},
                  {"ttyUSB0", SimPortKind::Tool},
                  {"ttyUSB1", SimPortKind::Silent}});

    // The scan ran during construction, before any event was handled.
    QVERIFY(p.dialog().isVisible());
    // Only the scan dialog shows at first. The back window exists but stays hidden.
    QVERIFY(!p.back->isVisible());
    const QStringList expected =
        QStringList{"Start scan all connected ports.", "Start detect port: ttyS0"} + firstPortLines +
        QStringList{"Start detect port: ttyUSB0", "Port: ttyUSB0 has been detected successfully", ToolFound};
    QCOMPARE(logMessages(p.dialog()), expected);
    // Exactly one frame, so a silent or faulty port isn't asked again within the same scan.
    QCOMPARE(p.tool.writesTo("ttyS0"),
             firstPortWritten ? QList<QByteArray>{CMDCheckTool()} : QList<QByteArray>{});
    QCOMPARE(p.tool.hostFrames(), QList<QByteArray>{CMDCheckTool()});
    QVERIFY(p.tool.writesTo("ttyUSB1").isEmpty()); // never tried
    QVERIFY(p.link().isPortOpen());
    QCOMPARE(p.link().portName(), QString("ttyUSB0"));

    Ui_DialogScanForDrivers& ui = p.ui();
    QVERIFY(ui.btnStateToolConnected->isEnabled());
    // Finding the tool says nothing about a driver: only the tool's indicator lights up, and the
    // button offers detection as the next step.
    QVERIFY(!ui.btnStateDriverConnected->isEnabled());
    QVERIFY(!ui.btnStateDriverType->isEnabled());
    QVERIFY(ui.ButtonDriverType->isEnabled());
    QCOMPARE(ui.ButtonDriverType->text(), QString("Detect"));
    QVERIFY(!ui.ComBoxDriverType->isEnabled());
    // 255 stands for a driver not yet detected. Values 1 to 3 are the known models.
    QCOMPARE(p.dialog().DriverType, 255);

    // The watcher's first report, waiting since start-up, finds the tool's port listed and open.
    QSignalSpy lost(&p.link(), &SerialPort::SigConnectedState);
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
    QCOMPARE(logMessages(p.dialog()), expected);
}

void TestToolScan::noToolThenPluggedIn_data() {
    QTest::addColumn<bool>("silentPort");
    QTest::newRow("a silent port") << true;
    QTest::newRow("no port at all") << false;
}

void TestToolScan::noToolThenPluggedIn() {
    QFETCH(bool, silentPort);
    QList<SimTool::Port> ports{{"ttyUSB0", SimPortKind::Tool}};
    const QStringList silentLines{"Start detect port: ttyS0", "Port: ttyS0 response time out."};
    if (silentPort) ports.prepend({"ttyS0", SimPortKind::Silent});
    // The false starts the program with the tool unplugged: ttyUSB0 is configured but not listed,
    // so the log doesn't mention it.
    SimProgram p(ports, false);
    const QStringList scanWithoutTool = QStringList{"Start scan all connected ports."} +
                                        (silentPort ? silentLines : QStringList()) +
                                        QStringList{"Can not find the tool."};
    QCOMPARE(logMessages(p.dialog()), scanWithoutTool);
    QVERIFY(!p.ui().ButtonDriverType->isEnabled());
    QVERIFY(!p.ui().btnStateToolConnected->isEnabled());
    QVERIFY(!p.link().isPortOpen());

    if (silentPort) {
        // The watcher's first report finds no open port: the dialog scans again.
        QTRY_COMPARE(logMessages(p.dialog()), QStringList{"Port: ttyS0 has been removed."} + scanWithoutTool);
    }

    p.tool.setToolPlugged(true);
    // The name in the first line is that of the port tried last. With no port tried it is empty,
    // which leaves the two spaces in "Port:  has".
    const QString removed = silentPort ? "Port: ttyS0 has been removed." : "Port:  has been removed.";
    const QStringList found =
        QStringList{removed, "Start scan all connected ports."} + (silentPort ? silentLines : QStringList()) +
        QStringList{"Start detect port: ttyUSB0", "Port: ttyUSB0 has been detected successfully", ToolFound};
    // The silent port is tried again and times out again before the tool is reached, as each scan
    // starts from the top of the list.
    QTRY_COMPARE(logMessages(p.dialog()), found);
    QVERIFY(p.ui().ButtonDriverType->isEnabled());
    QVERIFY(p.ui().btnStateToolConnected->isEnabled());
    QCOMPARE(p.link().portName(), QString("ttyUSB0"));
    QVERIFY(p.link().isPortOpen());
}

void TestToolScan::toolVanishesDuringTheScan() {
    // The tool is pulled out the moment its check arrives: no answer, and its port leaves the list.
    SimProgram p({{"ttyS0", SimPortKind::Silent}, {"ttyUSB0", SimPortKind::Tool}}, true, [](SimTool& tool) {
        // The filter limits the fault to the tool check, so no other frame can set it off. It is
        // armed before the program starts, because the scan runs in the constructor.
        tool.injectFault(SimFault::Unplug, 1, [](const QByteArray& f) { return f == CMDCheckTool(); });
    });
    // To the scan the lost tool looks like a silent port: it times out, and the scan ends without
    // a tool.
    QCOMPARE(logMessages(p.dialog()),
             (QStringList{"Start scan all connected ports.", "Start detect port: ttyS0",
                          "Port: ttyS0 response time out.", "Start detect port: ttyUSB0",
                          "Port: ttyUSB0 response time out.", "Can not find the tool."}));
    QVERIFY(!p.link().isPortOpen());

    // The loss is reported and the dialog scans what is left.
    QTRY_VERIFY(!p.link().listedPorts().contains("ttyUSB0"));
    // More than one report may arrive, so only the start and end of the log are fixed here, not
    // its whole text. The absence of ttyUSB0 shows that the last scan ran on the refreshed list.
    QTRY_VERIFY(logMessages(p.dialog()).value(0).endsWith(" has been removed.") &&
                logMessages(p.dialog()).endsWith("Can not find the tool.") &&
                !logMessages(p.dialog()).contains("Start detect port: ttyUSB0"));

    // Back in: found again.
    p.tool.setToolPlugged(true);
    QTRY_COMPARE(logMessages(p.dialog()),
                 (QStringList{"Port: ttyS0 has been removed.", "Start scan all connected ports.",
                              "Start detect port: ttyS0", "Port: ttyS0 response time out.",
                              "Start detect port: ttyUSB0", "Port: ttyUSB0 has been detected successfully",
                              ToolFound}));
    QVERIFY(p.ui().ButtonDriverType->isEnabled());
}

void TestToolScan::noScanWithoutTheWatcher() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    // A scan relies on the watcher's list of ports. With the watcher stopped it must end with a
    // single log line and send nothing.
    p.link().StopScanSerialDetect();
    p.dialog().ScanToolConnected();
    QCOMPARE(logAfter(p.dialog(), ToolFound), QStringList{"Serial scan thread has been closed."});
    // The one frame is the check from the start-up scan, so the refused scan wrote nothing.
    QCOMPARE(p.tool.hostFrames(), QList<QByteArray>{CMDCheckTool()});
}

void TestToolScan::toolBehindAPseudoTerminal() {
    // The real serial device: the single port at a path, as the demo's --port uses it.
    Timing t = shellTiming();
    // The answer passes through the operating system and the bridge instead of coming straight
    // from the simulator, so it gets a fixed 100 ms to arrive.
    t.toolAnswerWaitMs = 100;
    setTiming(t);
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    // The bridge connects the simulated port "pty" to a pseudo-terminal and offers it under a
    // symlink in the temporary folder. It must run before MainWin is built, or the scan in the
    // constructor finds nothing.
    SimPtyBridge bridge(tool, "pty", dir.filePath("tool"));
    QVERIFY(bridge.isRunning());
    MainWin back(pathBackend(bridge.linkPath()));
    WinScanDriver& dialog = back.scanWin();
    // Does nothing at the end of the run, so closing down can't end the test program itself.
    dialog.setEndOfRun([] {});
    const QString path = bridge.linkPath();
    QCOMPARE(logMessages(dialog),
             (QStringList{"Start scan all connected ports.", "Start detect port: " + path,
                          "Port: " + path + " has been detected successfully", ToolFound}));
    QCOMPARE(tool.hostFrames(), QList<QByteArray>{CMDCheckTool()});

    // Closing the terminal leaves the symlink dangling: the port is gone.
    bridge.unplug();
    // The log has no "Start detect port" line, since a dangling link isn't listed as a port and
    // the new scan has none to try.
    QTRY_COMPARE(logMessages(dialog),
                 (QStringList{"Port: " + path + " has been removed.", "Start scan all connected ports.",
                              "Can not find the tool."}));
    QVERIFY(!back.serialPort().isPortOpen());
}

void TestToolScan::accountWithoutSerialAccessIsToldOnce() {
    // Declared before the program, because the advice comes up during the scan in the constructor
    // and must already meet the scripted prompt. Otherwise a real message box would block the
    // test.
    ScriptedPrompts prompts;
    SimProgram p({{"ttyS0", SimPortKind::NoAccess}, {"ttyUSB0", SimPortKind::Tool}}, false);
    QCOMPARE(logMessages(p.dialog()).last(), NoTool);
    // The advice is given only after the scan has failed, and a single time even though the log
    // reports the refused port as well.
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].kind, QString("information"));
    QCOMPARE(prompts.asked[0].title, QString("Tip"));
    const QString advice = prompts.asked[0].text;
    QVERIFY2(advice.contains("group \"dialout\"") && advice.contains("usermod -aG dialout") &&
                 advice.contains("log out and log in again"),
             qPrintable(advice));

    // Every change of the port list scans again; the advice is not repeated.
    p.dialog().slotToolDisconnect(false);
    QCOMPARE(logMessages(p.dialog()).last(), NoTool);
    QVERIFY(logMessages(p.dialog())
                .contains("Port: ttyS0 can not be opened: permission denied; serial access is granted by the "
                          "group dialout."));
    // The count must stay at 1: the log repeats the reason with each scan, but the message box
    // doesn't come back.
    QCOMPARE(prompts.asked.size(), 1);
}

void TestToolScan::deviceNoGroupMayUseIsSaidSo() {
    ScriptedPrompts prompts;
    // With no group that may use the device, joining dialout would not help. Log and advice
    // therefore have to name the owner instead, and the advice may not mention usermod.
    SimProgram p({{"ttyS0", SimPortKind::RootOnly}, {"ttyUSB0", SimPortKind::Tool}}, false);
    QCOMPARE(logMessages(p.dialog()).last(), NoTool);
    QVERIFY(logMessages(p.dialog())
                .contains("Port: ttyS0 can not be opened: permission denied; it is owned by root and no group may "
                          "use it."));
    QCOMPARE(prompts.asked.size(), 1);
    const QString advice = prompts.asked[0].text;
    // The text must name the device and what follows from it, so the wording is checked in parts.
    // On failure QVERIFY2 prints the whole text.
    QVERIFY2(advice.startsWith("Your user account may not open /dev/ttyS0, so the tool can not be found.") &&
                 advice.contains("/dev/ttyS0 is owned by root and no group may use it") &&
                 !advice.contains("usermod"),
             qPrintable(advice));
}

void TestToolScan::noAdviceWhenTheToolIsFound() {
    // A port the account may not use does not matter once the tool answers on another one.
    ScriptedPrompts prompts;
    SimProgram p({{"ttyS0", SimPortKind::NoAccess}, {"ttyUSB0", SimPortKind::Tool}});
    QCOMPARE(logMessages(p.dialog()).last(), ToolFound);
    // The refused port comes first in the list, so the scan has met it before finding the tool.
    // The advice must wait for the end of the scan and then be dropped.
    QVERIFY(prompts.asked.isEmpty());
}

// These tests show real widgets and need a running event loop, so the application object is made
// here, unlike in a test without a window.
QTEST_MAIN(TestToolScan)
#include "tst_toolscan.moc"
