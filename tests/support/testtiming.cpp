#include "testtiming.h"

Timing shellTiming() {
    Timing t = Timing().scaledDown(10);
    t.startupPauseMs = 300;
    return t;
}

Timing faultTiming() {
    Timing t = Timing().scaledDown(20);
    t.reportDelayMs = 150; // well above splitGapMs()
    // The watcher's first poll (10 ms after its start) is long over when the first scan runs.
    t.startupPauseMs = 150;
    return t;
}

int splitGapMs() {
    return faultTiming().reportDelayMs * 4 / 5;
}

int lateAnswerMs(int wait) {
    const Timing t = faultTiming();
    return wait * t.pollMs + t.retryPauseMs * 4 / 5;
}

int nothingSentWaitMs() {
    const Timing t = timing();
    return t.reportDelayMs + 10 * t.pollMs;
}
