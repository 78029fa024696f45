#pragma once

#include "operation.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

// Where a chain goes after a step.
struct Flow {
    enum Kind {
        Next,     // the following step (past the last: the chain succeeded)
        To,       // step `index` (the step count: the chain succeeded)
        Skip,     // past the next `index` steps
        Done,     // the chain succeeded here; the remaining steps and pauses are skipped
        Unusable, // from an answer: it lacks the value, so the step's failure branch runs
        Fail,     // the chain ends failed
    } kind = Next;
    int index = -1;

    static Flow next() { return {Next}; }
    static Flow to(int index) { return {To, index}; }
    static Flow skip(int count) { return {Skip, count}; }
    static Flow done() { return {Done}; }
    static Flow unusable() { return {Unusable}; }
    static Flow fail() { return {Fail}; }
};

// What one step of an operation concerns, as every front end names it: a value of the driver
// (a parameter's name in the parameter table, "clo-time", "std-level", ...) with its channel or
// point, or a check or command ("ntc-support", "enter-update-mode", ...).
struct Item {
    QString name;
    int index = -1;        // the channel (CH01: 0) or the point (the first: 0); -1 for none
    bool counted = true;   // its failure makes the operation's values incomplete
    bool announced = false; // the windows announce the retry of its exchange

    bool is(const QString& n, int i = -1) const { return name == n && index == i; }
};

// One acknowledged exchange of a chain, as a row: what it sends, how long the link waits for the
// answer, the pauses around it and what its answer or its failure decides. The hooks are where a
// window shows texts and values; the chain itself knows no widget.
struct ChainStep {
    QString tag;                             // the owner's record of the step in flight while it runs
    Item item;                               // what the step reads, writes or asks
    std::function<QByteArray()> frame;       // built when the step is sent
    int wait = 10;                           // polls of 10 ms
    bool pauseBefore = false;                // the step pause comes before this step's frame
    bool pauseAfter = false;                 // and after its outcome, before whatever follows
    std::function<void(int state)> retrying; // states 1 and 2 while the link retries
    std::function<Flow(const QByteArray& ack)> answered; // none: go on with the next step
    std::function<Flow()> failed;                        // none: the chain ends failed
};

// A row that sends `frame` (built when it is sent) and waits `wait` polls for the answer; its
// other hooks are the caller's to add.
ChainStep chainRow(const QString& tag, std::function<QByteArray()> frame, int wait = 10,
                   std::function<Flow(const QByteArray& ack)> answered = {});

// A chain of exchanges and what happens when it is over (succeeded or failed; never after a
// cancel).
struct Chain {
    QVector<ChainStep> steps;
    std::function<void(bool succeeded)> finished;
    // A step's exchange failed (or its answer was of no use), and how; before its failure branch.
    std::function<void(const Item& item, ExchangeFailure failure)> stepFailed = {};
    // A port that went away ends the chain failed at once, whatever the step's failure branch
    // would do: nothing on the line can answer the steps after it.
    bool endsOnLoss = false;
    int leadMs = 0; // a wait of its own before the first step (and its pauseBefore): the
                    // driver's time to settle, where that is not the step pause
    // The pace it goes at. At the fast pace the rows' step pauses give way to the pace's own: none
    // after a read, `settleMs` after a parameter write. The first failed attempt of any exchange
    // brings the rest of the chain back to the windows' pace, and `fellBack` hears of it.
    Pace pace = Pace::Windows;
    int settleMs = 0; // the driver's settle time after a write (the model table's)
    std::function<void()> fellBack = {};
};

// The step pauses a run of `chain` at the windows' pace that goes row by row keeps (a pause before the first row
// included, and any lead wait counted as the pauses it spans).
int stepPausesOf(const Chain& chain);

// Runs `chain` on the operation engine as a child of `owner`, which keeps the tag of the step in
// flight in `tag` (it must outlive the chain). Destroying the owner, or cancelChains(), ends it
// with no further frame sent.
Operation* runChain(SerialPort& link, QString& tag, Chain chain, QObject* owner);

// Ends every chain `owner` runs, for good: the owner closes or lost its tool.
void cancelChains(QObject* owner);
