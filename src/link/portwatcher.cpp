#include "portwatcher.h"

#include "timing.h"

ThreadScanPortChange::ThreadScanPortChange(std::shared_ptr<PortLister> lister, QObject* parent)
    : QThread(parent)
    , lister(std::move(lister)) {}

ThreadScanPortChange::~ThreadScanPortChange() { stopAndWait(); }

QStringList ThreadScanPortChange::UARTListName() const {
    QMutexLocker lock(&mutex);
    return current;
}

void ThreadScanPortChange::stopAndWait() {
    {
        QMutexLocker lock(&mutex);
        FlagStopThread = false;
        wake.wakeAll();
    }
    wait();
}

void ThreadScanPortChange::run() {
    while (FlagStopThread) {
        {
            // The period's wait ends early on a stop request, so stopping never waits a whole period.
            QMutexLocker lock(&mutex);
            if (!FlagStopThread)
                break;
            wake.wait(&mutex, timing().watcherPeriodMs);
            if (!FlagStopThread)
                break;
        }
        const QStringList found = lister->ports();
        {
            QMutexLocker lock(&mutex);
            current = found;
        }
        if (found != UARTBackupListName) {
            UARTBackupListName = found;
            emit ChangeState();
        }
    }
}
