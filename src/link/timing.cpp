#include "timing.h"

#include <QtGlobal>
#include <mutex>

namespace {
std::mutex mutex;
Timing current;

int scaled(int ms, int factor) { return ms == 0 ? 0 : qMax(1, ms / factor); }
} // namespace

Timing Timing::scaledDown(int factor) const {
    Timing t = *this;
    for (int* f : {&t.retryPauseMs, &t.reportDelayMs, &t.watcherPeriodMs, &t.stepPauseMs, &t.startupPauseMs,
                   &t.toolAnswerWaitMs, &t.rescanPauseMs, &t.enterBlPauseMs, &t.eraseLeadMs, &t.blockPauseMs,
                   &t.infoPauseMs, &t.productionPollMs})
        *f = scaled(*f, factor);
    // The poll stays as it is: wait counts are counts of polls, and a shorter poll would only
    // make answers that arrive a little late look missing.
    return t;
}

Timing timing() {
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void setTiming(const Timing& t) {
    std::lock_guard<std::mutex> lock(mutex);
    current = t;
}
