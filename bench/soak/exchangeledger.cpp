/*
 * Files each reported state under its exchange's track, id 1 at index 0, and judges nothing until
 * a summary or a list of wrong orders is asked for. Both then sort the tracks by comparing their
 * states with the permitted orders. The caller passes the last id it started, which tells an
 * exchange still unfinished from one that should have reported nothing.
 */
#include "exchangeledger.h"

#include "serialport.h"

ExchangeLedger::ExchangeLedger(int capacity)
    : tracks(size_t(capacity)) {}

void ExchangeLedger::record(ExchangeId id, int state) {
    if (state >= OPStateAcked) ++finalCount;
    // finalCount has gone up by now, so finals() also counts final states of ids that have no
    // track.
    if (id < 1 || id > tracks.size()) {
        ++outside;
        return;
    }
    Track& t = tracks[size_t(id - 1)];
    if (t.count < 4) t.states[t.count] = quint8(state);
    // Stopping at 255 keeps the byte from wrapping to 0, where a flooded track would pass for one
    // under way.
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

ExchangeLedger::Track::Kind ExchangeLedger::Track::kind() const {
    if (is({OPStateAcked})) return Acked;
    if (is({OPStateRetryPending, OPStateRetrying, OPStateAcked})) return RetriedAcked;
    if (is({OPStateRetryPending, OPStateRetrying, OPStateFailed})) return Failed;
    // On its way to one of the three orders.
    if (is({}) || is({OPStateRetryPending}) || is({OPStateRetryPending, OPStateRetrying})) return UnderWay;
    return WrongOrder;
}

ExchangeLedger::Summary ExchangeLedger::summary(ExchangeId last) const {
    Summary s;
    s.unknown = outside;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        // With last = 5, index 4 is exchange 5 and index 5 is the first never started.
        if (i >= last) {
            s.unknown += t.count; // reported, but never started
            continue;
        }
        switch (t.kind()) {
        case Track::Acked:
            ++s.acked;
            break;
        case Track::RetriedAcked:
            ++s.retriedAcked;
            break;
        case Track::Failed:
            ++s.failed;
            break;
        case Track::UnderWay:
            ++s.unfinished;
            break;
        case Track::WrongOrder:
            ++s.wrongOrder;
            break;
        }
    }
    return s;
}

QStringList ExchangeLedger::wrongOrders(ExchangeId last, int count) const {
    QStringList out;
    for (size_t i = 0; i < tracks.size() && i < last && out.size() < count; ++i) {
        const Track& t = tracks[i];
        if (t.kind() != Track::WrongOrder) continue;
        QStringList states;
        for (int k = 0; k < qMin<int>(t.count, 4); ++k)
            states << QString::number(t.states[k]);
        out << QStringLiteral("%1: %2%3").arg(i + 1).arg(states.join('-'), t.count > 4 ? "-..." : "");
    }
    return out;
}
