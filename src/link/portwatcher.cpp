#include "portwatcher.h"

#include "handover.h"
#include "timing.h"

#include <QElapsedTimer>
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
    const int period = qMax(1, t.watcherPeriodMs);
    const qint64 fullListingTicks = qMax(1, t.watcherFullListMs / period);

    // Ticks fall every period from the start. The timer is set only for a tick that lists, so
    // that a watcher with nothing to do does not wake at all.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0; // the tick that listed last (0: the start)
    qint64 nextTick = 0; // the tick the timer is set for
    int listingsDue = 1; // the first tick lists
    QTimer next;
    next.setSingleShot(true);
    next.setTimerType(Qt::PreciseTimer);
    const auto armFor = [&](qint64 tick) {
        next.start(int(qMax<qint64>(0, tick * period - clock.elapsed())));
        nextTick = tick;
    };
    // The first tick still to come: ticks missed while the thread was held up are not made up.
    const auto comingTick = [&] { return qMax(lastTick + 1, clock.elapsed() / period + 1); };

    QFileSystemWatcher entries;
    const QStringList directories = lister->watchedDirectories();
    const bool watched = !directories.isEmpty() && entries.addPaths(directories).isEmpty();
    connect(&entries, &QFileSystemWatcher::directoryChanged, &entries, [&] {
        listingsDue = 2;
        if (nextTick > comingTick()) armFor(comingTick());
    });
    connect(&next, &QTimer::timeout, &next, [&] {
        lastTick = nextTick;
        list();
        listingsDue = qMax(0, listingsDue - 1);
        const bool everyTick = !watched || listingsDue > 0;
        armFor(everyTick ? comingTick() : qMax(comingTick(), lastTick + fullListingTicks));
    });
    armFor(1);
    exec();
    handOver(this); // to whoever waits for the thread
}
