#include "testtiming.h"

Timing shellTiming() {
    Timing t = Timing().scaledDown(10);
    t.startupPauseMs = 300;
    return t;
}

Timing faultTiming() {
    Timing t = Timing().scaledDown(20);
    // A loaded two-core machine (and a sanitizer build on it) can hold a thread up for a good
    // part of a tenth of a second: both margins that a split or late answer relies on are half
    // of these figures.
    t.reportDelayMs = 300;
    t.retryPauseMs = 300;
    // The watcher's first poll (10 ms after its start) is long over when the first scan runs.
    t.startupPauseMs = 150;
    return t;
}

int splitGapMs() {
    return faultTiming().reportDelayMs / 2;
}

int lateAnswerMs(int wait) {
    const Timing t = faultTiming();
    return wait * t.pollMs + t.retryPauseMs / 2;
}

int nothingSentWaitMs() {
    const Timing t = timing();
    return t.reportDelayMs + 10 * t.pollMs;
}
