#include "exchangeledger.h"

#include "serialport.h"

ExchangeLedger::ExchangeLedger(int capacity)
    : tracks(size_t(capacity)) {}

void ExchangeLedger::record(ExchangeId id, int state) {
    if (state >= OPStateAcked) ++finalCount;
    if (id < 1 || id > tracks.size()) {
        ++outside;
        return;
    }
    Track& t = tracks[size_t(id - 1)];
    if (t.count < 4) t.states[t.count] = quint8(state);
    if (t.count < 255) ++t.count;
}

ExchangeLedger::Summary ExchangeLedger::summary(ExchangeId last) const {
    Summary s;
    s.unknown = outside;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        if (i >= last) {
            s.unknown += t.count; // reported, but never started
            continue;
        }
        const auto is = [&t](std::initializer_list<int> order) {
            // Only the first four states are kept; the count goes on (to 255).
            if (t.count != order.size()) return false;
            int k = 0;
            for (int state : order)
                if (t.states[k++] != state) return false;
            return true;
        };
        if (is({OPStateAcked}))
            ++s.acked;
        else if (is({OPStateRetryPending, OPStateRetrying, OPStateAcked}))
            ++s.retriedAcked;
        else if (is({OPStateRetryPending, OPStateRetrying, OPStateFailed}))
            ++s.failed;
        else if (is({}) || is({OPStateRetryPending}) || is({OPStateRetryPending, OPStateRetrying}))
            ++s.unfinished; // on its way to an end it has not reached
        else
            ++s.wrongOrder;
    }
    return s;
}
