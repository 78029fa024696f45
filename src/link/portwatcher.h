#pragma once

#include "device.h"
#include "stopflag.h"

#include <QStringList>
#include <QThread>
#include <mutex>

// The port watcher: lists the serial ports once a period and raises ChangeState when the
// list differs, as an ordered list, from the one it reported last. It only lists and
// compares; it never touches the port in use.
class ThreadScanPortChange : public QThread {
    Q_OBJECT
public:
    explicit ThreadScanPortChange(std::shared_ptr<PortLister> lister, QObject* parent = nullptr);
    ~ThreadScanPortChange() override;

    // The list of the latest poll, whole. Safe from any thread.
    QStringList UARTListName() const;

    // Asks the loop to end and waits until the thread has ended.
    void stopAndWait();

signals:
    // Raised in the watcher's thread when the list changed.
    void ChangeState();

protected:
    void run() override;

private:
    std::shared_ptr<PortLister> lister;
    mutable std::mutex mutex;
    QStringList current;            // guarded by mutex
    QStringList UARTBackupListName; // watcher thread only
    StopFlag stopRequest;           // the loop runs until a stop is requested
};
