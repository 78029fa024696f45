#pragma once

#include "chain.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

// What a front end hears of an operation as it runs; any hook may be left empty. A window shows
// values and texts here; the driver session collects what the driver said. The operation itself
// decides the frames, their order, the waits and pauses, and where it goes on each answer.
struct OpHooks {
    // The link retries the exchange of `item`'s step (state 1, then state 2).
    std::function<void(const Item& item, int state)> retrying;
    // `item`'s step is over with a good answer: a read's value, in the units a user reads it
    // (percent, minutes, seconds), or the value a write sent.
    std::function<void(const Item& item, qint64 value)> done;
    // `item`'s step is over without a usable answer.
    std::function<void(const Item& item)> missed;
    // A check is decided ("ntc-support": whether the driver takes the NTC type).
    std::function<void(const Item& item, bool yes)> decided;
    // A value read back after a write differs from what was written.
    std::function<void(const Item& item, qint64 written, qint64 readBack)> differs;
};

// How an answer yields a read's value; nothing when the answer lacks it.
using Reader = std::function<std::optional<qint64>(const QByteArray& ack)>;
// The value a write sends, taken when its frame is built.
using ValueSource = std::function<qint64()>;

// Readers of the common answer widths.
Reader byte1();        // byte 1
Reader byteAt(int at); // the byte at `at`
Reader word12();       // bytes 1 and 2, high first
Reader long1to4();     // bytes 1 to 4, high first
Reader signedByte1();  // byte 1 as -128 to 127
// Any answer but 0 is 1 (the address mode, the NTC type).
Reader zeroElseOne();

// A step that reads `item`. A good answer that `reader` can use reports `done` and goes on with
// `onDone`; anything else reports `missed` and goes on with `onMiss`.
ChainStep readStep(const QString& tag, const Item& item, std::function<QByteArray()> frame, int wait,
                   Reader reader, const OpHooks& hooks, Flow onMiss, Flow onDone = Flow::next());

// A step that writes `item`: the frame `encode` makes of the value `value` gives when the step is
// sent. A good answer reports `done` with that value and goes on with `onDone`; a failed one
// reports `missed` and goes on with `onMiss`.
ChainStep writeStep(const QString& tag, const Item& item, ValueSource value,
                    std::function<QByteArray(qint64 value)> encode, int wait, const OpHooks& hooks, Flow onMiss,
                    Flow onDone = Flow::next());

// A step that reads `item` back after a write and compares it with `written`: a difference
// reports `differs` and ends the operation failed.
ChainStep readBackStep(const QString& tag, const Item& item, std::function<QByteArray()> frame, int wait,
                       Reader reader, ValueSource written, const OpHooks& hooks);

// The hooks' retry report, for a step built by hand.
std::function<void(int state)> reportsRetries(const Item& item, const OpHooks& hooks);

// Appends an operation's rows to a longer chain: the step pause comes before them unless they are
// the first (a pause the operation itself takes before its first row stays).
void appendPart(QVector<ChainStep>& steps, QVector<ChainStep> part);

// An operation's rows as a part of a longer chain that ends where the operation fails (its failure
// branch runs, then the chain goes on past the part's last row).
QVector<ChainStep> endingThePartOnMiss(QVector<ChainStep> part);

// `row`, made to end the chain failed after its answer once `end` holds (a read-back that found a
// difference).
ChainStep endingWhen(ChainStep row, std::shared_ptr<bool> end);

// A constant value to write.
inline ValueSource constant(qint64 v) {
    return [v] { return v; };
}
