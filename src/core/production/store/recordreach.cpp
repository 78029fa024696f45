/*
 * Repeats a call on the record until it gets an answer or the run is stopped. The loss is
 * announced once, however many tries follow.
 */
#include "recordreach.h"

#include "timing.h"

StoreResult RecordReach::operator()(const std::function<StoreResult()>& call) const {
    StoreResult result = call();
    if (result.kind != StoreResult::Kind::Unreachable) return result;
    say(true, result.error + QStringLiteral(" No further driver is programmed until it is back."));
    for (;;) {
        if (!pause(timing().recordRetryMs)) return result;
        if (!reconnect()) continue;
        result = call();
        // Any other answer ends the wait, a failure too, since the record was reached.
        if (result.kind == StoreResult::Kind::Unreachable) continue;
        say(false, QStringLiteral("The record can be reached again: production goes on."));
        return result;
    }
}
