/*
 * Turns a broken invariant into an exception or an abort, as one process-wide flag selects.
 */
#include "fuzzcheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
bool throwOnFailure = false;
}

void setFuzzChecksThrow(bool on) {
    throwOnFailure = on;
}

void fuzzCheckFailed(const char* condition, const char* file, int line) {
    const std::string what =
        std::string(file) + ':' + std::to_string(line) + ": invariant broken: " + condition;
    if (throwOnFailure) throw FuzzCheckFailure(what);
    std::fprintf(stderr, "%s\n", what.c_str());
    // abort() need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}
