#include "portwatcher.h"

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
}
