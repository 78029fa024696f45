/*
 * Keeps the table of targets and finds entries in it by exact, case-sensitive name.
 */
#include "targets.h"

#include <cstring>

const QVector<FuzzTarget>& fuzzTargets() {
    // Built on the first call and never changed, so pointers from findFuzzTarget stay valid
    // afterwards.
    static const QVector<FuzzTarget> all{
        {"hexparser", fuzzHexParser},
        {"ack", fuzzAckReaders},
        {"profile_tx3", fuzzProfileTX3},
        {"profile_tx2", fuzzProfileTX2},
        {"profile_tx1", fuzzProfileTX1},
    };
    return all;
}

const FuzzTarget* findFuzzTarget(const char* name) {
    for (const FuzzTarget& t : fuzzTargets())
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}
