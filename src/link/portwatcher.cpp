#include "portwatcher.h"

#include "handover.h"
#include "timing.h"

#include <QFileSystemWatcher>
#include <QTimer>

ThreadScanPortChange::ThreadScanPortChange(std::shared_ptr<PortLister> lister, QObject* parent)
    : QThread(parent)
    , lister(std::move(lister)) {}

ThreadScanPortChange::~ThreadScanPortChange() { stopAndWait(); }

QStringList ThreadScanPortChange::UARTListName() const {
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void ThreadScanPortChange::stopAndWait() {
    // A quit that comes before the thread's loop has started ends the loop as soon as it starts.
    quit();
    wait();
    takeOver(this); // all the thread did; Qt's join is invisible to the thread sanitizer
}

void ThreadScanPortChange::list() {
    const QStringList found = lister->ports();
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = found;
    }
    if (found != UARTBackupListName) {
        UARTBackupListName = found;
        emit ChangeState();
    }
}

void ThreadScanPortChange::run() {
    const Timing t = timing();
    const int fullListingTicks = qMax(1, t.watcherFullListMs / qMax(1, t.watcherPeriodMs));

    QFileSystemWatcher entries;
    const QStringList directories = lister->watchedDirectories();
    const bool watched = !directories.isEmpty() && entries.addPaths(directories).isEmpty();
    int listingsDue = 1; // the first tick lists
    int ticksWithout = 0;
    connect(&entries, &QFileSystemWatcher::directoryChanged, &entries, [&] { listingsDue = 2; });

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(t.watcherPeriodMs);
    connect(&ticker, &QTimer::timeout, &ticker, [&] {
        if (watched && listingsDue == 0 && ++ticksWithout < fullListingTicks) return;
        listingsDue = qMax(0, listingsDue - 1);
        ticksWithout = 0;
        list();
    });
    ticker.start();
    exec();
    handOver(this); // to whoever waits for the thread
}
