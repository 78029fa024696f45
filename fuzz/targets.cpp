#include "targets.h"

#include <cstring>

const QVector<FuzzTarget>& fuzzTargets() {
    static const QVector<FuzzTarget> all{
        {"hexparser", fuzzHexParser},
        {"ack", fuzzAckReaders},
    };
    return all;
}

const FuzzTarget* findFuzzTarget(const char* name) {
    for (const FuzzTarget& t : fuzzTargets())
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}
