/*
 * Turns calls into jobs for the link thread's event loop and turns the states that come back into
 * timed signals. Blocking calls go through onLink(), which queues a job and sleeps until it has
 * run; SerialWrite() and abandonExchange() only queue theirs. The states of an exchange return
 * over a queued connection to deliver(), which holds each in its exchange's list until it is due.
 * The open flag and the port name are read under the status mutex instead, without a trip to the
 * link thread.
 */
#include "serialport.h"

#include "handover.h"
#include "portwatcher.h"
#include "timing.h"
#include "traceddevice.h"
#include "wirelog.h"

#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The backend is copied into `made` before its lister and its maker are moved out, so backend()
// still returns it whole.
SerialPort::SerialPort(LinkBackend backend, QObject* parent)
    : QObject(parent)
    , wire(std::make_shared<WireLog>())
    , made(backend)
    , lister(std::move(backend.lister)) {
    qRegisterMetaType<ExchangeId>("ExchangeId");
    qRegisterMetaType<ExchangeFailure>();
    linkThread.setObjectName(QStringLiteral("link"));
    // Every device the link makes is traced into the wire log.
    auto makeTraced = [this, make = std::move(backend.makeDevice)]() -> std::unique_ptr<SerialDevice> {
        std::unique_ptr<SerialDevice> device = make();
        if (!device) return device;
        auto tracedDevice = std::make_unique<TracedDevice>(std::move(device), wire);
        // Owns nothing: the device leaves with the return value, and openFailure() looks through
        // this pointer.
        traced = tracedDevice.get();
        return tracedDevice;
    };
    worker = new LinkWorker(makeTraced, status);
    worker->moveToThread(&linkThread);
    connect(worker, &LinkWorker::reached, this, &SerialPort::deliver, Qt::QueuedConnection);
    linkThread.start();
    // Needs the running loop of the line above. The device is made in the link thread because a
    // QSerialPort belongs to the thread that creates it.
    onLink([this] { worker->createDevice(); });
}

// The order matters: destroying the device needs the link's loop, so it comes before quit(), and
// the worker goes only when its thread has ended and can run nothing in it.
SerialPort::~SerialPort() {
    StopScanSerialDetect();
    onLink([this] { worker->destroyDevice(); });
    linkThread.quit();
    linkThread.wait();
    delete worker;
}

// Called from the link thread it would wait for a job that only the waiting thread could run. The
// job may use the caller's locals by reference, since the caller stays here until the job is done.
template <typename F> auto SerialPort::onLink(F&& f) const -> decltype(f()) {
    Q_ASSERT(QThread::currentThread() != &linkThread);
    // Queued, and awaited on a standard condition variable rather than with Qt's blocking
    // connection, so that ThreadSanitizer sees the whole hand-over there and back.
    using R = decltype(f());
    // No variable can be void, so a bool takes the place of a result that nobody reads.
    std::conditional_t<std::is_void_v<R>, bool, R> result{};
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    QMetaObject::invokeMethod(worker, handed([&] {
                                  if constexpr (std::is_void_v<R>)
                                      f();
                                  else
                                      result = f();
                                  std::lock_guard<std::mutex> lock(mutex);
                                  done = true;
                                  // Notified with the lock held: otherwise the caller could see
                                  // `done`, return and destroy the condition variable while it is
                                  // still being notified.
                                  doneSignal.notify_one();
                              }),
                              Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex);
    doneSignal.wait(lock, [&] { return done; });
    if constexpr (!std::is_void_v<R>)
        return result;
}

bool SerialPort::openPort(const QString& name) {
    return onLink([&] { return worker->open(name); });
}
OpenFailure SerialPort::openFailure() const {
    // Before a device exists there is no failure to tell, and an empty one is returned.
    return onLink([&] { return traced ? traced->openFailure() : OpenFailure{}; });
}
void SerialPort::closePort() {
    onLink([&] { worker->close(); });
}
bool SerialPort::isPortOpen() const {
    std::lock_guard<std::mutex> lock(status.mutex);
    return status.open;
}
QString SerialPort::portName() const {
    std::lock_guard<std::mutex> lock(status.mutex);
    return status.name;
}
bool SerialPort::discardInput() {
    return onLink([&] { return worker->discardInput(); });
}
bool SerialPort::writeDirect(const QByteArray& frame) {
    // When draining fails the frame is not written, and the result is false.
    return onLink([&] { return worker->drain() && worker->write(frame); });
}
QByteArray SerialPort::readArrived() {
    return onLink([&] { return worker->readArrived(); });
}

// The pace is noted before the job is queued, so deliver() finds it with the first state. Neither
// nextId nor fastExchanges has a lock, so call this in the thread deliver() runs in.
ExchangeId SerialPort::SerialWrite(const QByteArray& data, int waittime, Pace pace) {
    const ExchangeId id = nextId++;
    if (pace == Pace::Fast) fastExchanges.insert(id);
    QMetaObject::invokeMethod(
        worker, handed([w = worker, id, data, waittime] { w->startExchange(id, data, waittime); }),
        Qt::QueuedConnection);
    return id;
}

void SerialPort::abandonExchange(ExchangeId id) {
    QMetaObject::invokeMethod(worker, handed([w = worker, id] { w->abandon(id); }), Qt::QueuedConnection);
}

QByteArray SerialPort::SerialWriteWithoutRetry(const QByteArray& data, int waittime) {
    return exchangeOnce(data, waittime).answer;
}

Attempt SerialPort::exchangeOnce(const QByteArray& data, int waittime) {
    return onLink([&] { return worker->attempt(data, waittime); });
}

namespace {
qint64 steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void SerialPort::deliver(ExchangeId id, int state, const QByteArray& ack, ExchangeFailure failure,
                         qint64 reachedNs) {
    takeOver(worker);
    // The report delay counts from the moment the link reached the state, not from when this
    // thread got round to it.
    const Pace pace = fastExchanges.contains(id) ? Pace::Fast : Pace::Windows;
    // The pace was looked up above, so the final state, 3 or 4, still gets its own delay before
    // the id is forgotten.
    if (state >= OPStateAcked) fastExchanges.remove(id);
    // A state reached at 0 ms with a delay of 100 ms is due at 100 ms; if this thread gets here at
    // 30 ms, about 70 ms remain.
    const qint64 dueNs = reachedNs + qint64(timing().reportDelay(pace)) * 1000000;
    auto report = [this, id, state, ack, failure] {
        // Set before the signals, so that a slot calling AckData() gets the acknowledgement of
        // this very state.
        ackData = ack;
        emit SigOPState(state);
        emit SigExchangeState(id, state, ack, failure);
    };
    QList<WaitingReport>& waiting = waitingReports[id];
    // A fast exchange's state that is due and has none before it waiting is reported here and now.
    if (waiting.isEmpty() && pace == Pace::Fast && dueNs <= steadyNowNs()) {
        // The lookup above created an empty list for the id, which would otherwise stay behind.
        waitingReports.remove(id);
        report();
        return;
    }
    waiting.append({dueNs, std::move(report)});
    // States reached close together (a lost port ends an exchange with three at once) would each
    // round their own timer to the millisecond and could swap: one waits behind another.
    if (waiting.size() == 1) reportNextWhenDue(id);
}

void SerialPort::reportNextWhenDue(ExchangeId id) {
    const qint64 dueNs = waitingReports.value(id).first().dueNs;
    // Rounded up, so the timer is not set short of the due time: 70.2 ms left gives 71, and an
    // overdue state gives 0.
    const int remainingMs = int(qMax<qint64>(0, (dueNs - steadyNowNs() + 999999) / 1000000));
    QTimer::singleShot(remainingMs, Qt::PreciseTimer, this, [this, id] {
        QList<WaitingReport>& waiting = waitingReports[id];
        const WaitingReport next = waiting.takeFirst();
        if (waiting.isEmpty())
            waitingReports.remove(id);
        else
            reportNextWhenDue(id);
        // Comes last, on a copy: slots may start new exchanges or run an event loop, and by now
        // the list is in order and the next state's timer is set.
        next.report();
    });
}

void SerialPort::StartScanSerialDetect() {
    if (watcher)
        return;
    watcher = new ThreadScanPortChange(lister, this);
    connect(watcher, &ThreadScanPortChange::ChangeState, this, &SerialPort::CheckPortConnectedState,
            Qt::QueuedConnection);
    watcher->start();
}

void SerialPort::StopScanSerialDetect() {
    if (!watcher)
        return;
    // A QThread must not be destroyed while it runs, so the deletion waits for its end.
    watcher->stopAndWait();
    delete watcher;
    watcher = nullptr;
}

bool SerialPort::isWatcherRunning() const { return watcher && watcher->isRunning(); }

QStringList SerialPort::listedPorts() const { return watcher ? watcher->UARTListName() : QStringList(); }

void SerialPort::CheckPortConnectedState() {
    // A change that was on its way when the watcher stopped is not reported.
    if (!watcher)
        return;
    QString name;
    bool open;
    {
        std::lock_guard<std::mutex> lock(status.mutex);
        name = status.name;
        open = status.open;
    }
    // An open port that is still listed stays silent, as when a second port is plugged in beside
    // it. The name must match the lister's spelling exactly.
    if (open && watcher->UARTListName().contains(name))
        return;
    emit SigConnectedState(false);
}
