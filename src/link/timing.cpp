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
    for (int* f : {&t.retryPauseMs, &t.reportDelayMs, &t.watcherPeriodMs, &t.watcherFullListMs,
                   &t.stepPauseMs, &t.startupPauseMs, &t.toolAnswerWaitMs, &t.rescanPauseMs,
                   &t.enterBlPauseMs, &t.eraseLeadMs, &t.blockPauseMs, &t.infoPauseMs,
                   &t.productionPollMs, &t.recordRetryMs, &t.fastReportDelayMs, &t.fastAfterReadMs})
        *f = scaled(*f, factor);
    // The poll and the quiet time stay as they are: wait counts are counts of polls, and the
    // quiet time is set by how USB adapters hand bytes over, not by the protocol. Shorter, they
    // would only make answers that arrive a little late, or in pieces, look missing or cut.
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
