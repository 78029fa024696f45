#pragma once

#include "recordstore.h"

#include <functional>

// How a production run waits for its record's database: a call that finds it out of reach is
// said so (`say(true, ...)`) and tried again after each pause, the connection made anew first,
// until it gets an answer (then `say(false, ...)`). No driver is programmed meanwhile: the call
// is the take of the next driver's address or the commit of the last one's rows.
struct RecordReach {
    std::function<bool()> reconnect;   // makes the connection again; false while it cannot
    std::function<bool(int ms)> pause; // waits; false when the run is stopped meanwhile
    std::function<void(bool away, const QString& text)> say;

    // The call's answer; Unreachable only when the run was stopped before the record was back.
    StoreResult operator()(const std::function<StoreResult()>& call) const;
};
