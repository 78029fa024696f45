#pragma once

#include "device.h"

#include <QStringList>
#include <QThread>
#include <mutex>

// The port watcher: lists the ports at ticks a period apart, the first a period after the start,
// and raises ChangeState when the list differs, as an ordered list, from the one it reported
// last. It only lists and compares; it never touches the port in use.
//
// Listing the system's ports is dear (QSerialPortInfo walks sysfs, a thousand file opens), and
// the watcher runs for hours, often on a laptop's battery. So it lists only at the ticks where
// the ports may have changed: serial devices come and go as entries of a directory (/dev), and
// the first tick after an entry came or went lists, and the tick after it too (the entry may
// show a moment before the system lists the port). A full listing every few seconds catches
// whatever a directory event would miss. Between listings the thread sleeps. A lister with no
// directory to watch is listed at every tick.
class ThreadScanPortChange : public QThread {
    Q_OBJECT
public:
    explicit ThreadScanPortChange(std::shared_ptr<PortLister> lister, QObject* parent = nullptr);
    ~ThreadScanPortChange() override;

    // The list of the latest listing, whole. Safe from any thread.
    QStringList UARTListName() const;

    // Asks the thread to end and waits until it has ended.
    void stopAndWait();

signals:
    // Raised in the watcher's thread when the list changed.
    void ChangeState();

protected:
    // The ticks and the directory watch run on the thread's own event loop.
    void run() override;

private:
    // Takes the list and reports a change. Watcher thread only.
    void list();

    std::shared_ptr<PortLister> lister;
    mutable std::mutex mutex;
    QStringList current;            // guarded by mutex
    QStringList UARTBackupListName; // watcher thread only
};
