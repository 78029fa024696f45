/*
 * Runs a chain of steps over the link: proceed() waits out a pause, send() writes the step's frame
 * and keeps its exchange id, and onState() turns the final state into the next decision for
 * proceed(). A nonzero exchange id means a frame is in flight.
 */
#include "operation.h"

#include <QTimer>

Operation::Operation(SerialPort& link, QString& tag, QVector<Step> steps, QObject* parent)
    : QObject(parent)
    , link(link)
    , tag(tag)
    , steps(std::move(steps)) {
    connect(&link, &SerialPort::SigExchangeState, this, &Operation::onState);
}

Operation::~Operation() {
    // Destroyed with its owner while a step is in flight: that step's retry is not written either.
    if (exchange)
        link.abandonExchange(exchange);
}

void Operation::start(int first, int pauseMs) {
    running = true;
    proceed(Next::step(first, pauseMs));
}

void Operation::cancel() {
    running = false;
    if (exchange)
        link.abandonExchange(exchange); // nor the retry of the frame in flight
    exchange = 0;
    disconnect(&link, nullptr, this, nullptr);
    deleteLater();
}

void Operation::stopAfterCurrent() {
    if (!running) return;
    stopping = true;
    // Without an exchange in flight the operation is in a pause; its timer, should it still fire,
    // finds running false.
    if (!exchange) proceed(Next::finish());
}

void Operation::send(int index) {
    if (!running)
        return;
    current = index;
    const Step& s = steps.at(index);
    tag = s.tag;
    exchange = link.SerialWrite(s.frame(), s.wait, s.pace ? s.pace() : Pace::Windows);
}

void Operation::onState(ExchangeId id, int state, const QByteArray& ack, ExchangeFailure failure) {
    if (!running || id != exchange)
        return;
    const Step& s = steps.at(current);
    if (state < OPStateAcked) {
        if (s.onRetry)
            s.onRetry(state);
        return;
    }
    // Cleared before the handlers run, so a stopAfterCurrent() called from one finishes at once.
    exchange = 0;
    Next next = Next::fail();
    if (state == OPStateAcked) {
        next = s.onAcked ? s.onAcked(ack) : Next::finish();
        // Acknowledged, yet without what its readers need: the answer was garbled.
        failure = ExchangeFailure::Garbled;
    }
    // Taken for state 4 and for a handler that returned fail(). A fail() from onFailed itself ends
    // the chain in proceed().
    if (next.kind == Next::Fail)
        next = s.onFailed ? s.onFailed(failure) : Next::finish();
    proceed(next);
}

void Operation::proceed(const Next& next) {
    auto go = [this, next] {
        if (!running)
            return;
        if (next.kind == Next::Step && !stopping) {
            send(next.index);
        } else {
            running = false;
            disconnect(&link, nullptr, this, nullptr);
            emit finished();
            deleteLater();
        }
    };
    // With this as context, destroying the operation drops the pending call.
    if (next.pauseMs > 0 && !stopping)
        QTimer::singleShot(next.pauseMs, Qt::PreciseTimer, this, go);
    else
        go();
}
