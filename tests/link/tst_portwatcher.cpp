#include "portwatcher.h"
#include "serialport.h"
#include "simtool.h"
#include "testsupport.h"
#include "timing.h"

#include <QtTest>
#include <mutex>

namespace {
class ScriptedLister : public PortLister {
public:
    QStringList ports() override {
        std::lock_guard<std::mutex> lock(mutex);
        ++calls;
        return list;
    }
    void set(const QStringList& l) {
        std::lock_guard<std::mutex> lock(mutex);
        list = l;
    }
    int callCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    std::mutex mutex;
    QStringList list;
    int calls = 0;
};
} // namespace

class TestPortWatcher : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing().scaledDown(10)); }
    void cleanup() { setTiming(Timing()); }
    void reportsChangesAsOrderedLists();
    void stopJoinsAndNothingIsReportedAfter();
    void lossReports_data();
    void lossReports();
};

void TestPortWatcher::reportsChangesAsOrderedLists() {
    auto lister = std::make_shared<ScriptedLister>();
    ThreadScanPortChange watcher(lister);
    QSignalSpy changes(&watcher, &ThreadScanPortChange::ChangeState);
    watcher.start();
    // No port at all: nothing to report.
    QTRY_VERIFY(lister->callCount() >= 3);
    QCOMPARE(changes.count(), 0);
    QVERIFY(watcher.UARTListName().isEmpty());

    lister->set({"ttyS0", "ttyUSB0"});
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(watcher.UARTListName(), QStringList({"ttyS0", "ttyUSB0"}));
    // The same ports in another order count as a change.
    lister->set({"ttyUSB0", "ttyS0"});
    QTRY_COMPARE(changes.count(), 2);
    // An unchanged list is not reported again.
    const int polls = lister->callCount();
    QTRY_VERIFY(lister->callCount() >= polls + 3);
    QCOMPARE(changes.count(), 2);
}

void TestPortWatcher::stopJoinsAndNothingIsReportedAfter() {
    SimTool tool;
    SerialPort port(simBackend(tool));
    QSignalSpy lost(&port, &SerialPort::SigConnectedState);
    port.StartScanSerialDetect();
    QVERIFY(port.isWatcherRunning());
    QTRY_COMPARE(port.listedPorts(), QStringList({"ttyUSB0"}));
    QTRY_COMPARE(lost.count(), 1); // the first poll found a port while none is open
    port.StopScanSerialDetect();
    QVERIFY(!port.isWatcherRunning());
    QVERIFY(port.listedPorts().isEmpty());
    tool.setToolPlugged(false);
    QTest::qWait(100);
    QCOMPARE(lost.count(), 1);
}

void TestPortWatcher::lossReports_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("reports");
    QTest::newRow("tool unplugged") << "unplug" << 1;
    QTest::newRow("another device plugged in") << "other" << 0;
    QTest::newRow("port in use closed, then a change") << "close" << 1;
}

void TestPortWatcher::lossReports() {
    QFETCH(QString, change);
    QFETCH(int, reports);
    SimTool tool;
    SerialPort port(simBackend(tool));
    QVERIFY(port.openPort("ttyUSB0"));
    port.StartScanSerialDetect();
    QTRY_COMPARE(port.listedPorts(), QStringList({"ttyUSB0"}));
    QTest::qWait(50);
    QSignalSpy lost(&port, &SerialPort::SigConnectedState);
    if (change == "unplug") {
        tool.setToolPlugged(false);
    } else if (change == "other") {
        tool.setPorts({{"ttyUSB0", SimPortKind::Tool}, {"ttyUSB1", SimPortKind::Silent}});
    } else {
        port.closePort();
        QTest::qWait(60);
        QCOMPARE(lost.count(), 0); // a closed port is noticed only at the next change
        tool.setPorts({{"ttyUSB0", SimPortKind::Tool}, {"ttyUSB1", SimPortKind::Silent}});
    }
    QTRY_VERIFY(port.listedPorts() != QStringList({"ttyUSB0"}));
    QTest::qWait(60);
    QCOMPARE(lost.count(), reports);
    for (const auto& args : lost)
        QCOMPARE(args.at(0).toBool(), false);
}

QTEST_GUILESS_MAIN(TestPortWatcher)
#include "tst_portwatcher.moc"
