#pragma once

#include "serialport.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

// One operation against the driver: a chain of acknowledged exchanges, described as data and
// run by this one engine. Each step names its tag, builds its frame when it is sent, and says
// what happens on each state of its exchange. The operation listens only to the exchanges it
// started, so operations that overlap each get their own states.
//
// Pauses between steps are timer continuations: the user-interface thread is free meanwhile,
// and destroying the operation (or cancel()) ends it with no further frame sent.
class Operation : public QObject {
    Q_OBJECT
public:
    // What a step's handler decides.
    struct Next {
        enum Kind { Step, Finish, Fail } kind = Finish;
        int index = -1;
        int pauseMs = 0;

        // Send step `index` after `pauseMs`.
        static Next step(int index, int pauseMs = 0) { return {Step, index, pauseMs}; }
        // The chain is over, after `pauseMs`.
        static Next finish(int pauseMs = 0) { return {Finish, -1, pauseMs}; }
        // From an acknowledged step: take the failure branch instead (a short or unusable answer).
        static Next fail() { return {Fail, -1, 0}; }
    };

    struct Step {
        QString tag;
        std::function<QByteArray()> frame;
        int wait = 10;
        std::function<void(int state)> onRetry;             // states 1 and 2 (optional)
        std::function<Next(const QByteArray& ack)> onAcked; // state 3
        // State 4, with how the exchange failed, or an acknowledged step whose answer was of no
        // use (garbled).
        std::function<Next(ExchangeFailure failure)> onFailed;
        // The pace its exchange goes at, asked when it is sent (none: the windows').
        std::function<Pace()> pace = {};
    };

    // `tag` is the owner's record of the step in flight (its CMDType); it must outlive the
    // operation.
    Operation(SerialPort& link, QString& tag, QVector<Step> steps, QObject* parent);
    ~Operation() override;

    // Sends step `first` after `pauseMs`.
    void start(int first = 0, int pauseMs = 0);
    // Ends the operation: no further frame is sent and no handler runs.
    void cancel();
    // Ends the operation once the exchange in flight (its retry included) is over and its handler
    // has run; no further frame is sent. One in a pause ends at once. Unlike cancel(), finished()
    // is emitted.
    void stopAfterCurrent();
    bool isRunning() const { return running; }

signals:
    // The chain is over (finished or failed; not after cancel()). The operation deletes itself
    // afterwards.
    void finished();

private:
    void send(int index);
    void onState(ExchangeId id, int state, const QByteArray& ack, ExchangeFailure failure);
    void proceed(const Next& next);

    SerialPort& link;
    QString& tag;
    QVector<Step> steps;
    int current = -1;
    ExchangeId exchange = 0;
    bool running = false;
    bool stopping = false;
};
