#pragma once

#include <stdexcept>

// An invariant a fuzz target checks. Active in every build type: these checks are the point of
// the targets, not debugging aids.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) fuzzCheckFailed(#condition, __FILE__, __LINE__);                                   \
    } while (false)

// A broken invariant prints what broke and aborts, so that libFuzzer keeps the input as a
// crash. The replay test asks for this exception instead, to report the invariant on the row of
// the input that broke it.
struct FuzzCheckFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void setFuzzChecksThrow(bool on);

[[noreturn]] void fuzzCheckFailed(const char* condition, const char* file, int line);
