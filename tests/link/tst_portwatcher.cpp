/*
 * Checks the thread that lists serial ports: what counts as a change, when it lists at all, and
 * when a lost port is signalled. A scripted lister takes the system's place; the test alters its
 * list while the watcher reads it from another thread. The tests of stopping and of loss go
 * through SerialPort and a simulated tool instead. Timing is shared by the whole program, so
 * init() sets short times before each test and cleanup() restores the defaults; a test that needs
 * another time sets it before it starts its watcher.
 */
#include "portwatcher.h"
#include "serialport.h"
#include "simtool.h"
#include "testsupport.h"
#include "timing.h"

#include <QTemporaryDir>
#include <QtTest>
#include <mutex>

namespace {
// Hands out a list set by the test and records each request for it. The watcher calls ports() on
// its own thread while the test uses the other methods, so every access to the members takes the
// mutex.
class ScriptedLister : public PortLister {
public:
    QStringList ports() override {
        std::lock_guard<std::mutex> lock(mutex);
        // Count, time and list belong to one locked step, so a test that sees the new count also
        // finds its time recorded.
        ++calls;
        times << clock.elapsed();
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
    // When each listing was made, in milliseconds since the lister was made.
    QList<qint64> callTimes() {
        // Returns a copy made under the lock, so the test can walk through it while the watcher
        // goes on adding times.
        std::lock_guard<std::mutex> lock(mutex);
        return times;
    }

private:
    std::mutex mutex;
    QStringList list;
    int calls = 0;
    QList<qint64> times;
    // Started by its initializer, so it is already running when the first listing asks for the
    // elapsed time.
    QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
};

// A lister whose ports come and go as entries of a directory, as serial devices do in /dev.
class WatchedLister : public ScriptedLister {
public:
    explicit WatchedLister(QString directory)
        : directory(std::move(directory)) {}
    // Naming a directory lets the watcher wait for changes there instead of listing at each tick.
    // The files in it serve only as events: the ports still come from set().
    QStringList watchedDirectories() const override { return {directory}; }

private:
    QString directory;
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
    void watchedListerIsListedOnlyAfterEntriesChange();
    void fullListingCatchesAChangeWithoutEvent();
    void directoryEventListsAtTheNextTick_data();
    void directoryEventListsAtTheNextTick();
};

void TestPortWatcher::reportsChangesAsOrderedLists() {
    auto lister = std::make_shared<ScriptedLister>();
    ThreadScanPortChange watcher(lister);
    QSignalSpy changes(&watcher, &ThreadScanPortChange::ChangeState);
    watcher.start();
    // No port at all: nothing to report.
    QTRY_VERIFY(lister->callCount() >= 3);
    // The watcher starts with an empty list, so finding no ports is not a change, however many
    // times it looks.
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
    // Three more listings are awaited, so that an unwanted repeat would have had its chance to be
    // reported.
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
    // Unplugging would count as a change, so a watcher still running would use this time to report
    // it.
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
    // Lets everything that belongs to the first listing pass before the spy is connected, so that
    // only the effect of the change is counted.
    QTest::qWait(50);
    QSignalSpy lost(&port, &SerialPort::SigConnectedState);
    if (change == "unplug") {
        tool.setToolPlugged(false);
    } else if (change == "other") {
        // The list changes but the open port is still in it, so nothing is lost and no report is
        // due.
        tool.setPorts({{"ttyUSB0", SimPortKind::Tool}, {"ttyUSB1", SimPortKind::Silent}});
    } else {
        port.closePort();
        QTest::qWait(60);
        QCOMPARE(lost.count(), 0); // a closed port is noticed only at the next change
        // The same change as in the branch above now does give a report, because the port is no
        // longer open.
        tool.setPorts({{"ttyUSB0", SimPortKind::Tool}, {"ttyUSB1", SimPortKind::Silent}});
    }
    // Waits until the change has been noticed. Without this, the row that expects 0 reports would
    // pass before anything had happened.
    QTRY_VERIFY(port.listedPorts() != QStringList({"ttyUSB0"}));
    QTest::qWait(60);
    QCOMPARE(lost.count(), reports);
    for (const auto& args : lost)
        QCOMPARE(args.at(0).toBool(), false);
}

void TestPortWatcher::watchedListerIsListedOnlyAfterEntriesChange() {
    QTemporaryDir dir;
    Timing t = timing();
    // A full listing only once a minute keeps it out of this test, so each listing after the first
    // must come from an event in the directory.
    t.watcherFullListMs = 60000;
    setTiming(t);
    auto lister = std::make_shared<WatchedLister>(dir.path());
    lister->set({"ttyS0"});
    ThreadScanPortChange watcher(lister);
    QSignalSpy changes(&watcher, &ThreadScanPortChange::ChangeState);
    watcher.start();
    // The first tick lists.
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(lister->callCount(), 1);
    // Nothing comes or goes: many ticks, no listing.
    QTest::qWait(10 * t.watcherPeriodMs);
    QCOMPARE(lister->callCount(), 1);
    // An entry comes: the next tick lists, and the one after it.
    lister->set({"ttyS0", "ttyUSB0"});
    // The script is changed before the file appears. The other way round, the event could lead to
    // a listing that still gives the old ports.
    QVERIFY(QFile(dir.filePath("ttyUSB0")).open(QIODevice::WriteOnly));
    QTRY_COMPARE(changes.count(), 2);
    QCOMPARE(watcher.UARTListName(), QStringList({"ttyS0", "ttyUSB0"}));
    // One listing at the start and two after the event make 3. The second of the two finds the
    // same ports, so the number of changes stays at 2.
    QTRY_COMPARE(lister->callCount(), 3);
    QTest::qWait(10 * t.watcherPeriodMs);
    QCOMPARE(lister->callCount(), 3);
}

void TestPortWatcher::fullListingCatchesAChangeWithoutEvent() {
    QTemporaryDir dir;
    auto lister = std::make_shared<WatchedLister>(dir.path());
    ThreadScanPortChange watcher(lister);
    QSignalSpy changes(&watcher, &ThreadScanPortChange::ChangeState);
    watcher.start();
    QTRY_VERIFY(lister->callCount() >= 1);
    // A port the directory does not show: the full listing finds it.
    lister->set({"ttyACM0"});
    // No file is created, so only the periodic full listing can find the port. The time limit is
    // therefore counted in full-listing times.
    QTRY_VERIFY_WITH_TIMEOUT(changes.count() == 1, 5 * timing().watcherFullListMs);
    QCOMPARE(watcher.UARTListName(), QStringList({"ttyACM0"}));
    // Four listings give at least three gaps to measure.
    QTRY_VERIFY_WITH_TIMEOUT(lister->callCount() >= 4, 10 * timing().watcherFullListMs);
    // With no event in the directory, the listings come a full-listing time apart, not a tick.
    const QList<qint64> times = lister->callTimes();
    // A gap may fall short of the full-listing time by one tick at most. Listing at every tick
    // would give gaps far below that.
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= timing().watcherFullListMs - timing().watcherPeriodMs,
                 qPrintable(QString::number(times[i] - times[i - 1])));
}

void TestPortWatcher::directoryEventListsAtTheNextTick_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("comes");
    QTest::newRow("an entry comes") << "temporary" << true;
    QTest::newRow("an entry goes") << "temporary" << false;
    // The system's own device directory, where a USB adapter's node appears (root only).
    QTest::newRow("a node comes in /dev") << "/dev" << true;
    QTest::newRow("a node goes from /dev") << "/dev" << false;
}

void TestPortWatcher::directoryEventListsAtTheNextTick() {
    QFETCH(QString, where);
    QFETCH(bool, comes);
    QTemporaryDir temporary;
    const QString dir = where == "/dev" ? where : temporary.path();
    // The process id keeps the name apart from real devices and from another run of this test at
    // the same time, which matters in /dev.
    const QString entry =
        QStringLiteral("%1/drelvo-test-%2").arg(dir).arg(QCoreApplication::applicationPid());
    if (where == "/dev" && !QFileInfo(dir).isWritable()) QSKIP("/dev is not writable here");
    // Removes the entry when the function is left, also when a failed check returns early, so
    // nothing stays behind in /dev. The watcher is declared later and is therefore destroyed
    // first. If the entry is already gone, the removal does nothing.
    struct Cleanup {
        QString path;
        ~Cleanup() { QFile::remove(path); }
    } cleanup{entry};
    // An entry that is to go must be there before the watcher starts, or its creation would itself
    // be an event.
    if (!comes) QVERIFY(QFile(entry).open(QIODevice::WriteOnly));
    Timing t = timing();
    t.watcherFullListMs = 60000;
    setTiming(t);
    auto lister = std::make_shared<WatchedLister>(dir);
    ThreadScanPortChange watcher(lister);
    QSignalSpy changes(&watcher, &ThreadScanPortChange::ChangeState);
    watcher.start();
    // The first listing finds no ports and reports nothing. Waiting for it makes sure that the
    // change below is met by an event and not by this listing.
    QTRY_COMPARE(lister->callCount(), 1);

    lister->set({"ttyUSB7"});
    if (comes)
        QVERIFY(QFile(entry).open(QIODevice::WriteOnly));
    else
        QVERIFY(QFile::remove(entry));
    // QTRY_COMPARE gives up after 5 seconds by default, long before the full listing at 60, so a
    // pass means that the event caused the listing.
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(watcher.UARTListName(), QStringList({"ttyUSB7"}));
}

QTEST_GUILESS_MAIN(TestPortWatcher)
#include "tst_portwatcher.moc"
