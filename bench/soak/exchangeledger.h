#pragma once

#include "linkworker.h"

#include <QStringList>
#include <vector>

// Every state every exchange reported, in the order it arrived, kept in room taken at the start
// (so that the ledger itself does not make memory grow during the run). An exchange must end
// with exactly one final state, reached in one of the three orders the link knows: 3 alone,
// 1-2-3, or 1-2-4.
class ExchangeLedger {
public:
    // Room for the exchanges 1 to `capacity`.
    explicit ExchangeLedger(int capacity);

    void record(ExchangeId id, int state);
    // How many final states (3 or 4) have been reported.
    int finals() const { return finalCount; }

    struct Summary {
        int acked = 0;        // 3
        int retriedAcked = 0; // 1, 2, 3
        int failed = 0;       // 1, 2, 4
        int unfinished = 0;   // no final state (yet)
        int wrongOrder = 0;   // anything else: a final state twice, states out of order...
        int unknown = 0;      // states of exchanges outside 1 to the last one started
        bool sound() const { return unfinished == 0 && wrongOrder == 0 && unknown == 0; }
    };
    // The exchanges 1 to `last`.
    Summary summary(ExchangeId last) const;
    // "id: states" of up to `count` exchanges among 1 to `last` whose states are in a wrong order.
    QStringList wrongOrders(ExchangeId last, int count) const;

private:
    struct Track {
        quint8 states[4] = {};
        quint8 count = 0; // may exceed 4: only the first four states are kept

        enum Kind { Acked, RetriedAcked, Failed, UnderWay, WrongOrder };
        bool is(std::initializer_list<int> order) const;
        Kind kind() const;
    };
    std::vector<Track> tracks;
    int finalCount = 0;
    int outside = 0;
};
