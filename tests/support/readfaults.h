#pragma once

// The faults every read of the program is put through, and what each makes of a read.

#include "simtool.h"

#include <QByteArray>
#include <QVector>

// What a fault makes of one read.
enum class ReadOutcome {
    FailsAfterRetry, // no good answer on either attempt: states 1, 2 and 4
    FailsAtOnce,     // acknowledged without the value: the read's failure branch, no retry
    Recovers,        // nothing in time on the first attempt; the retry gets the answer
    Unaffected,      // the answer is byte 0 alone, which the fault leaves whole
};

struct ReadFault {
    const char* name;
    SimFault fault;
};

// The faults every read of the program is put through.
const QVector<ReadFault>& readFaults();

// What `fault` makes of a read whose answer carries `valueBytes` bytes after byte 0.
ReadOutcome outcomeOf(SimFault fault, int valueBytes);
// Frames the read sends under that outcome (the first attempt and any retry).
int attemptsOf(ReadOutcome outcome);

// Strikes every frame equal to `frame` with `fault`, on the fault matrix's timing table. A late
// answer comes once, between the first attempt's wait window of `wait` polls and the retry,
// which gets a timely answer; a split answer's rest comes after splitGapMs().
void injectReadFault(SimTool& tool, SimFault fault, const QByteArray& frame, int wait);
