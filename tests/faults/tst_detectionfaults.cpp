// Faults on the reads of the detection dialog: the tool check of the port scan, the product
// index read and the bootloader check. For each: what the log then says, the state of the
// dialog's button, combo box and indicators, the frames on the wire, what OK then opens, and
// that the event loop kept running.

#include "detectionlog.h"
#include "frames.h"
#include "productindex.h"
#include "readfaults.h"
#include "responsiveness.h"
#include "simprogram.h"
#include "widgets.h"

#include <QtTest>

using namespace frames;

Q_DECLARE_METATYPE(SimFault)
Q_DECLARE_METATYPE(ReadOutcome)

class TestDetectionFaults : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(faultTiming()); }
    void cleanup() { setTiming(Timing()); }
    void toolCheck_data();
    void toolCheck();
    void detectionReads_data();
    void detectionReads();
};

void TestDetectionFaults::toolCheck_data() {
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("found");
    for (const ReadFault& f : readFaults()) {
        QStringList log{ScanStart, DetectPort};
        bool found = false;
        switch (f.fault) {
        case SimFault::Silent:
        case SimFault::Late: // after the scan's single read
            log << "Port: ttyUSB0 response time out." << NoTool;
            break;
        case SimFault::WrongFirstByte:
        case SimFault::Garbage:
            log << "Port: ttyUSB0 response error." << NoTool;
            break;
        default: // the tool's answer is the lone byte 1, which neither cuts
            log << PortFound << ToolFound;
            found = true;
        }
        QTest::newRow(f.name) << f.fault << log << found;
    }
}

// The scan reads once, 0.1 s after the tool check: an answer that is not there is a time-out,
// one that does not start with 1 an error. A tool missed so is found at the next change of the
// port list.
void TestDetectionFaults::toolCheck() {
    QFETCH(SimFault, fault);
    QFETCH(QStringList, log);
    QFETCH(bool, found);
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true, [&](SimTool& t) {
        t.injectFault(
            fault, 1, [](const QByteArray& f) { return f == CMDCheckTool(); }, 60);
    });
    Responsiveness loop; // from the end of start-up, which blocks by design
    QCOMPARE(logMessages(p.dialog()), log);
    QCOMPARE(p.ui().ButtonDriverType->isEnabled(), found);
    QCOMPARE(p.ui().ButtonDriverType->text(), QStringLiteral("Detect"));
    QCOMPARE(p.ui().btnStateToolConnected->isEnabled(), found);
    QVERIFY(!p.ui().ComBoxDriverType->isEnabled());
    QCOMPARE(p.link().isPortOpen(), found);
    QCOMPARE(p.tool.hostFrames(), QList<QByteArray>{CMDCheckTool()});

    if (!found) {
        // Out and in again: the next scan finds it.
        p.tool.setToolPlugged(false);
        QTRY_COMPARE(logMessages(p.dialog()), (QStringList{PortRemoved, ScanStart, NoTool}));
        p.tool.setToolPlugged(true);
        QTRY_COMPARE(logMessages(p.dialog()),
                     (QStringList{PortRemoved, ScanStart, DetectPort, PortFound, ToolFound}));
        QVERIFY(p.ui().ButtonDriverType->isEnabled());
    }
    detect(p);
    QVERIFY(p.dialog().DriverType == DriverTX3);
    QVERIFY2(loop.worstGapMs() < FrozenMs, qPrintable(QString::number(loop.worstGapMs())));
}

void TestDetectionFaults::detectionReads_data() {
    QTest::addColumn<bool>("inBootloader");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<ReadOutcome>("outcome");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("driverType");
    QTest::addColumn<bool>("typeLed");
    QTest::addColumn<QString>("windowTitle"); // what OK then opens
    for (const ReadFault& f : readFaults()) {
        // A two-channel driver answers its product index.
        const ReadOutcome product = outcomeOf(f.fault, 2);
        QStringList log{Start};
        if (product == ReadOutcome::Recovers) {
            log << FirstFailed << TryAgain << "DRELVO-TX2 has been detected.";
        } else {
            if (product == ReadOutcome::FailsAfterRetry) log << FirstFailed << TryAgain;
            // The bootloader check goes unanswered by a driver in its application.
            log << NotNormal << CheckUpdating << FirstFailed << TryAgain << Manual;
        }
        const bool detected = product == ReadOutcome::Recovers;
        QTest::addRow("product index, %s", f.name)
            << false << CMDReadProductIndex() << f.fault << product << log << (detected ? 3 : 255) << detected
            << (detected ? "DRELVO-TX2 programming tool V0.3" : "DRELVO-TX3 programming tool V0.3");

        // A driver in its bootloader answers the check with the lone byte 1.
        const ReadOutcome check = outcomeOf(f.fault, 0);
        log = QStringList{Start, FirstFailed, TryAgain, NotNormal, CheckUpdating};
        if (check == ReadOutcome::FailsAfterRetry)
            log << FirstFailed << TryAgain << Manual;
        else if (check == ReadOutcome::Recovers)
            log << FirstFailed << TryAgain << InUpdateMode;
        else
            log << InUpdateMode;
        QTest::addRow("bootloader check, %s", f.name)
            << true << CMDCheckBootloaderMode() << f.fault << check << log
            << (check == ReadOutcome::FailsAfterRetry ? 255 : 254) << false
            << "DRELVO-TX3 programming tool V0.3";
    }
}

// The product index read and the bootloader check under each fault: the log tells what was
// found, never a model the answer did not name; the dialog ends ready for OK either way.
void TestDetectionFaults::detectionReads() {
    QFETCH(bool, inBootloader);
    QFETCH(QByteArray, frame);
    QFETCH(SimFault, fault);
    QFETCH(ReadOutcome, outcome);
    QFETCH(QStringList, log);
    QFETCH(int, driverType);
    QFETCH(bool, typeLed);
    QFETCH(QString, windowTitle);
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true,
                 [&](SimTool& t) { t.setDrivers(SimModel::TX2, 1, inBootloader); });
    Responsiveness loop;
    injectReadFault(p.tool, fault, frame, 10);
    p.tool.clearRecords();
    detect(p);
    QCOMPARE(logAfter(p.dialog(), ToolFound), log);
    QCOMPARE(p.dialog().DriverType, driverType);
    Ui_DialogScanForDrivers& ui = p.ui();
    QVERIFY(ui.ButtonDriverType->isEnabled());
    QVERIFY(ui.ComBoxDriverType->isEnabled());
    QCOMPARE(ui.btnStateDriverConnected->isEnabled(), driverType != 255);
    QCOMPARE(ui.btnStateDriverType->isEnabled(), typeLed);
    QCOMPARE(p.tool.hostFrames().count(frame), attemptsOf(outcome));

    DriverWindow* window = confirm(p);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(p.dialog().isHidden());
    QCOMPARE(window->windowTitle(), windowTitle);
    // Only a detected driver is read; a driver chosen by hand is not.
    if (driverType == 3)
        QTRY_COMPARE(statusOf(window), QStringLiteral("Read information successfully."));
    else
        QCOMPARE(statusOf(window), QStringLiteral("Tool connected. Driver disconnected."));
    QCOMPARE(disabledButtons(window), QStringList());
    QVERIFY2(loop.worstGapMs() < FrozenMs, qPrintable(QString::number(loop.worstGapMs())));
}

QTEST_MAIN(TestDetectionFaults)
#include "tst_detectionfaults.moc"
