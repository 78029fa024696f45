#pragma once

#include "device.h"

#include <QObject>
#include <QSet>
#include <mutex>

using ExchangeId = quint64;

// What the user-interface thread may know of the port in use without asking the link thread.
struct PortStatus {
    mutable std::mutex mutex;
    bool open = false;
    QString name;

    void set(bool isOpen, const QString& portName) {
        std::lock_guard<std::mutex> lock(mutex);
        open = isOpen;
        name = portName;
    }
};

// Owns the device and lives in the link thread. Every use of the device happens here, one
// call at a time, so an attempt (drain, discard, write, collect) is whole on the wire before
// the next one starts.
class LinkWorker : public QObject {
    Q_OBJECT
public:
    LinkWorker(std::function<std::unique_ptr<SerialDevice>()> makeDevice, PortStatus& status);
    ~LinkWorker() override;

    // Called in the link thread only.
    void createDevice();
    void destroyDevice();
    bool open(const QString& name);
    void close();
    bool discardInput();
    bool drain();
    bool write(const QByteArray& bytes);
    QByteArray readArrived();
    // One attempt: drain, discard what has arrived, write, collect the acknowledgement.
    QByteArray attempt(const QByteArray& frame, int waitCount);
    // Runs an acknowledged exchange: first attempt, and the retry after the pause if needed.
    void startExchange(ExchangeId id, const QByteArray& frame, int waitCount);
    // The exchange's sender has gone: a retry still to come is not written (it counts as failed).
    void abandon(ExchangeId id);

signals:
    // A state the exchange reached, with the bytes of that exchange and the steady-clock time
    // in nanoseconds at which it was reached.
    void reached(ExchangeId id, int state, const QByteArray& ack, qint64 atNs);

private:
    // The acknowledgement: `needed` bytes, or what came before the line fell quiet; nothing when
    // no byte came within the wait count.
    QByteArray collect(int waitCount, int needed);
    void publishStatus();
    void report(ExchangeId id, int state, const QByteArray& ack);

    std::function<std::unique_ptr<SerialDevice>()> makeDevice;
    std::unique_ptr<SerialDevice> device;
    PortStatus& status;
    QString name; // the port in use: the last one opened
    QSet<ExchangeId> retryPending; // exchanges waiting out the pause before their retry
};
