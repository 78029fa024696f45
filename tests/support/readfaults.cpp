/*
 * Maps a simulated fault to what it makes of a read and to the number of frames that read sends,
 * and arms the tool with the fault.
 */
#include "readfaults.h"

#include "testtiming.h"
#include "toolrig.h"

const QVector<ReadFault>& readFaults() {
    static const QVector<ReadFault> faults = [] {
        QVector<ReadFault> all;
        for (SimFault f : {SimFault::Silent, SimFault::WrongFirstByte, SimFault::Late, SimFault::Split,
                           SimFault::Garbage, SimFault::Short})
            all.append({simFaultName(f), f});
        return all;
    }();
    return faults;
}

ReadOutcome outcomeOf(SimFault fault, int valueBytes) {
    switch (fault) {
    case SimFault::Late:
        return ReadOutcome::Recovers;
    case SimFault::Split:
    case SimFault::Short:
        // With nothing after byte 0 there is no value to hold back: 0 value bytes give Unaffected,
        // 2 give FailsAtOnce.
        return valueBytes > 0 ? ReadOutcome::FailsAtOnce : ReadOutcome::Unaffected;
    default:
        return ReadOutcome::FailsAfterRetry;
    }
}

int attemptsOf(ReadOutcome outcome) {
    // The conditional binds last, so either retrying outcome gives 2.
    return outcome == ReadOutcome::FailsAfterRetry || outcome == ReadOutcome::Recovers ? 2 : 1;
}

void injectReadFault(SimTool& tool, SimFault fault, const QByteArray& frame, int wait) {
    if (fault == SimFault::Late)
        tool.injectFault(fault, 1, ToolRig::is(frame), lateAnswerMs(wait));
    else
        tool.injectFault(fault, -1, ToolRig::is(frame), splitGapMs());
}
