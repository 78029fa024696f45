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

bool ExchangeLedger::Track::is(std::initializer_list<int> order) const {
    // Only the first four states are kept; the count goes on (to 255).
    if (count != order.size()) return false;
    int k = 0;
    for (int state : order)
        if (states[k++] != state) return false;
    return true;
}

bool ExchangeLedger::Track::ended() const {
    return is({OPStateAcked}) || is({OPStateRetryPending, OPStateRetrying, OPStateAcked}) ||
           is({OPStateRetryPending, OPStateRetrying, OPStateFailed});
}

bool ExchangeLedger::Track::underWay() const {
    return is({}) || is({OPStateRetryPending}) || is({OPStateRetryPending, OPStateRetrying});
}

ExchangeLedger::Summary ExchangeLedger::summary(ExchangeId last) const {
    Summary s;
    s.unknown = outside;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        if (i >= last)
            s.unknown += t.count; // reported, but never started
        else if (t.is({OPStateAcked}))
            ++s.acked;
        else if (t.is({OPStateRetryPending, OPStateRetrying, OPStateAcked}))
            ++s.retriedAcked;
        else if (t.is({OPStateRetryPending, OPStateRetrying, OPStateFailed}))
            ++s.failed;
        else if (t.underWay())
            ++s.unfinished;
        else
            ++s.wrongOrder;
    }
    return s;
}

QStringList ExchangeLedger::wrongOrders(ExchangeId last, int count) const {
    QStringList out;
    for (size_t i = 0; i < tracks.size() && i < last && out.size() < count; ++i) {
        const Track& t = tracks[i];
        if (t.ended() || t.underWay()) continue;
        QStringList states;
        for (int k = 0; k < qMin<int>(t.count, 4); ++k)
            states << QString::number(t.states[k]);
        out << QStringLiteral("%1: %2%3").arg(i + 1).arg(states.join('-'), t.count > 4 ? "-..." : "");
    }
    return out;
}
