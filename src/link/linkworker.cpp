#include "linkworker.h"

#include "ack.h"
#include "frames.h"
#include "handover.h"
#include "timing.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

namespace {
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

LinkWorker::LinkWorker(std::function<std::unique_ptr<SerialDevice>()> makeDevice, PortStatus& status)
    : makeDevice(std::move(makeDevice))
    , status(status) {}

LinkWorker::~LinkWorker() = default;

void LinkWorker::createDevice() {
    device = makeDevice();
    if (device)
        device->closedByItself = [this] {
            publishStatus();
            endPausesOnLoss();
        };
}

void LinkWorker::destroyDevice() {
    if (device)
        device->close();
    device.reset();
    publishStatus();
}

void LinkWorker::publishStatus() { status.set(device && device->isOpen(), name); }

bool LinkWorker::open(const QString& portName) {
    if (!device)
        return false;
    // Opening another port gives up the one in use; when the opening fails, the name of the
    // one before stays the name of the port in use.
    device->close();
    const bool ok = device->open(portName);
    if (ok)
        name = portName;
    publishStatus();
    return ok;
}

void LinkWorker::close() {
    if (device)
        device->close();
    publishStatus();
}

bool LinkWorker::discardInput() {
    if (!device || !device->isOpen())
        return false;
    device->readAvailable();
    publishStatus();
    return device->isOpen();
}

bool LinkWorker::drain() {
    const bool ok = device && device->drain();
    publishStatus();
    return ok;
}

bool LinkWorker::write(const QByteArray& bytes) {
    const bool ok = device && device->write(bytes);
    publishStatus();
    return ok;
}

QByteArray LinkWorker::readArrived() {
    QByteArray bytes = device ? device->readAvailable() : QByteArray();
    publishStatus();
    return bytes;
}

QByteArray LinkWorker::collect(int waitCount, int needed) {
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;
    const Timing t = timing();
    const Clock::time_point pollEnd = Clock::now() + Ms(waitCount * t.pollMs);
    const Clock::time_point deadline = pollEnd + Ms(t.answerQuietMs);
    QByteArray got = device->readAvailable();
    // A poll waits up to one poll period and ends as soon as input is there, so an answer is
    // taken when it lands; with no answer the wait lasts the whole wait count. The count is kept
    // on the clock: on a busy machine each poll can overrun its period, and counting polls would
    // then stretch the wait and take an answer that came after the driver's time as on time.
    while (got.isEmpty() && device->isOpen()) {
        const Clock::time_point now = Clock::now();
        if (now >= pollEnd) break;
        device->waitForInput(int(std::min<Ms::rep>(t.pollMs, std::chrono::ceil<Ms>(pollEnd - now).count())));
        got += device->readAvailable();
    }
    // USB adapters hand an answer over in pieces (byte by byte, or a packet whenever their
    // latency timer expires), so the first piece is not the whole answer. It is whole once it
    // holds what its readers use, or when the line has been quiet for the quiet time.
    Clock::time_point lastByte = Clock::now();
    while (!got.isEmpty() && got.size() < needed && device->isOpen()) {
        const Clock::time_point end = std::min(lastByte + Ms(t.answerQuietMs), deadline);
        const Clock::time_point now = Clock::now();
        if (now >= end) break;
        device->waitForInput(int(std::chrono::ceil<Ms>(end - now).count()));
        const QByteArray more = device->readAvailable();
        if (!more.isEmpty()) {
            got += more;
            lastByte = Clock::now();
        }
    }
    return got;
}

Attempt LinkWorker::attempt(const QByteArray& frame, int waitCount) {
    QByteArray got;
    const bool wasOpen = !portLost();
    if (wasOpen && device->drain()) {
        device->readAvailable(); // late bytes of an earlier answer are not this frame's answer
        if (device->write(frame)) got = collect(waitCount, frames::answerLength(frame));
    }
    publishStatus();
    const bool lost = portLost();
    if (wasOpen && lost) endPausesOnLoss();
    return {got, failureOf(got, lost)};
}

void LinkWorker::report(ExchangeId id, int state, const Attempt& a) {
    handOver(this);
    emit reached(id, state, a.answer, state == 3 ? ExchangeFailure::None : a.failure, nowNs());
}

void LinkWorker::pauseThen(ExchangeId id, std::function<void()> then) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, timer, then = std::move(then)] {
        pauses.remove(id);
        timer->deleteLater();
        then();
    });
    pauses.insert(id, timer);
    timer->start(timing().retryPauseMs);
}

void LinkWorker::endPausesOnLoss() {
    for (QTimer* timer : std::as_const(pauses))
        timer->start(0);
}

void LinkWorker::startExchange(ExchangeId id, const QByteArray& frame, int waitCount) {
    const Attempt first = attempt(frame, waitCount);
    if (first.failure == ExchangeFailure::None) {
        report(id, 3, first);
        return;
    }
    report(id, 1, first);
    if (first.failure == ExchangeFailure::Vanished) {
        // Nothing can answer a retry on a port that is gone: the exchange ends with its usual
        // states, now rather than two pauses later.
        report(id, 2, first);
        report(id, 4, first);
        return;
    }
    retryPending.insert(id);
    pauseThen(id, [this, id, frame, waitCount, first] { retry(id, frame, waitCount, first); });
}

void LinkWorker::retry(ExchangeId id, const QByteArray& frame, int waitCount, const Attempt& first) {
    const bool abandoned = !retryPending.remove(id);
    report(id, 2, first);
    // The sender of an abandoned exchange wants no frame written for it any more: the retry is
    // given up as a failed one, and the exchange ends as usual.
    const Attempt second = abandoned ? Attempt{{}, ExchangeFailure::Silent} : attempt(frame, waitCount);
    if (second.failure == ExchangeFailure::None) {
        report(id, 3, second);
        return;
    }
    if (second.failure == ExchangeFailure::Vanished) {
        report(id, 4, second);
        return;
    }
    pauseThen(id, [this, id, second] {
        // A port lost during the pause is what the sender needs to hear of.
        report(id, 4, portLost() ? Attempt{second.answer, ExchangeFailure::Vanished} : second);
    });
}

void LinkWorker::abandon(ExchangeId id) { retryPending.remove(id); }
