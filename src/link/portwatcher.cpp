#include "portwatcher.h"

#include "handover.h"
#include "timing.h"

ThreadScanPortChange::ThreadScanPortChange(std::shared_ptr<PortLister> lister, QObject* parent)
    : QThread(parent)
    , lister(std::move(lister)) {}

ThreadScanPortChange::~ThreadScanPortChange() { stopAndWait(); }

QStringList ThreadScanPortChange::UARTListName() const {
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void ThreadScanPortChange::stopAndWait() {
    stopRequest.request();
    wait();
    takeOver(this); // all the thread did; Qt's join is invisible to the thread sanitizer
}

void ThreadScanPortChange::run() {
    // The period's wait ends early on a stop request, so stopping never waits a whole period.
    while (stopRequest.sleepFor(timing().watcherPeriodMs)) {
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
    handOver(this); // to whoever waits for the thread
}
