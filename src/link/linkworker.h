#pragma once

#include "device.h"
#include "exchangefailure.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <mutex>

class QTimer;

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

// What one attempt got: the answer (possibly none) and, when it is not a good acknowledgement,
// how it failed.
struct Attempt {
    QByteArray answer;
    ExchangeFailure failure = ExchangeFailure::None;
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
    Attempt attempt(const QByteArray& frame, int waitCount);
    // Runs an acknowledged exchange: first attempt, and the retry after the pause if needed. A
    // port that went away ends it at once: the failed states follow one another without the
    // pauses, and no retry is written, since nothing can answer it any more.
    void startExchange(ExchangeId id, const QByteArray& frame, int waitCount);
    // The exchange's sender has gone: a retry still to come is not written (it counts as failed).
    void abandon(ExchangeId id);

signals:
    // A state the exchange reached, with the bytes of that exchange and the steady-clock time
    // in nanoseconds at which it was reached.
    // A failed state carries how the attempt behind it failed.
    void reached(ExchangeId id, int state, const QByteArray& ack, ExchangeFailure failure, qint64 atNs);

private:
    // The acknowledgement: `needed` bytes, or what came before the line fell quiet; nothing when
    // no byte came within the wait count.
    QByteArray collect(int waitCount, int needed);
    void publishStatus();
    void report(ExchangeId id, int state, const Attempt& a);
    // The retry of exchange `id`, once its pause is over (or cut short by the port's loss).
    void retry(ExchangeId id, const QByteArray& frame, int waitCount, const Attempt& first);
    // Runs `then` after the retry pause of exchange `id`.
    void pauseThen(ExchangeId id, std::function<void()> then);
    bool portLost() const { return !device || !device->isOpen(); }
    // The port went away: exchanges waiting out their retry pause end now, not after it.
    void endPausesOnLoss();

    std::function<std::unique_ptr<SerialDevice>()> makeDevice;
    std::unique_ptr<SerialDevice> device;
    PortStatus& status;
    QString name; // the port in use: the last one opened
    QSet<ExchangeId> retryPending; // exchanges waiting out the pause before their retry
    QHash<ExchangeId, QTimer*> pauses; // the pause timers of those exchanges
};
