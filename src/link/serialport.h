#pragma once

#include "device.h"
#include "linkworker.h"
#include "timing.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <functional>

class ThreadScanPortChange;
class TracedDevice;
class WireLog;

// Operation states of an acknowledged exchange.
enum OPState {
    OPStateRetryPending = 1, // first attempt bad; the retry follows after the pause
    OPStateRetrying = 2,     // the pause is over; the frame is written again
    OPStateAcked = 3,        // an attempt got an acknowledgement starting with 1
    OPStateFailed = 4,       // the retry was bad too, and the pause after it is over
};

// The one link object of the program. It lives in the user-interface thread; a link thread
// of its own owns the device, so every exchange, direct write and open or close is made there,
// whole, one after the other. The link thread never waits for the user-interface thread.
//
// Port calls (openPort ... readArrived) and SerialWriteWithoutRetry block their caller until
// the link thread has done them; they may be called from any thread but the link thread.
class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(LinkBackend backend, QObject* parent = nullptr);
    ~SerialPort() override;

    // The port in use. Opening another port closes the one before; when the opening fails, the
    // port in use keeps the name it had.
    bool openPort(const QString& name);
    // Why the last openPort() failed.
    OpenFailure openFailure() const;
    void closePort();
    bool isPortOpen() const;
    QString portName() const;
    bool discardInput();
    // The direct write: drain pending output, then write; no acknowledgement is awaited.
    bool writeDirect(const QByteArray& frame);
    // Every byte that has arrived, read once.
    QByteArray readArrived();

    // Starts an acknowledged exchange and returns at once. The states arrive on SigOPState and
    // SigExchangeState, each the report delay of `pace` (100 ms for the windows) after the link
    // reached it, in the user-interface thread.
    ExchangeId SerialWrite(const QByteArray& data, int waittime, Pace pace = Pace::Windows);
    // Gives up an exchange whose sender has stopped: a retry it has still to make is not
    // written, and counts as failed, so the exchange still ends with its usual states (1, 2, 4).
    // An exchange that has ended, or got its answer, is not affected.
    void abandonExchange(ExchangeId id);

    // The synchronous exchange: one attempt, no retry, no signal; returns the acknowledgement,
    // possibly empty.
    QByteArray SerialWriteWithoutRetry(const QByteArray& data, int waittime);
    // The same, with how the attempt failed where it did.
    Attempt exchangeOnce(const QByteArray& data, int waittime);

    // The acknowledgement of the state reported last.
    const QByteArray& AckData() const { return ackData; }

    // The port watcher.
    void StartScanSerialDetect();
    void StopScanSerialDetect();
    bool isWatcherRunning() const;
    // The watcher's current list of ports (empty while it is not running).
    QStringList listedPorts() const;

    // Everything that passed through the device, for diagnosis.
    WireLog& wireLog() const { return *wire; }
    // What the link was built on: a production station makes its tools' links alike.
    const LinkBackend& backend() const { return made; }

signals:
    void SigOPState(int state);
    // The same report, addressed: which exchange reached the state, its acknowledgement, and for
    // a failed state (1, 2, 4) how its attempt failed.
    void SigExchangeState(ExchangeId id, int state, const QByteArray& ack, ExchangeFailure failure);
    // Emitted with false when the port in use is no longer listed or is not open.
    void SigConnectedState(bool state);

public slots:
    void CheckPortConnectedState();

private:
    void deliver(ExchangeId id, int state, const QByteArray& ack, ExchangeFailure failure, qint64 reachedNs);
    // Starts the timer of the exchange's oldest state that waits for its report.
    void reportNextWhenDue(ExchangeId id);
    template <typename F> auto onLink(F&& f) const -> decltype(f());

    PortStatus status;
    std::shared_ptr<WireLog> wire;
    TracedDevice* traced = nullptr; // the device; used in the link thread only
    QThread linkThread;
    LinkWorker* worker = nullptr;
    const LinkBackend made;
    std::shared_ptr<PortLister> lister;
    ThreadScanPortChange* watcher = nullptr;
    QByteArray ackData;
    ExchangeId nextId = 1;
    QSet<ExchangeId> fastExchanges; // reported without the windows' report delay
    // The states each exchange reached that wait for their report delay, oldest first: one timer
    // an exchange, so its states are reported in the order it reached them, however close.
    struct WaitingReport {
        qint64 dueNs;
        std::function<void()> report;
    };
    QHash<ExchangeId, QList<WaitingReport>> waitingReports;
};
