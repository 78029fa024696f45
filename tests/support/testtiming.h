#pragma once

// The timing tables the tests run on, and the waits derived from them. Every figure a test
// waits for comes from the table in force, so that a shortened table shortens the waits too.

#include "timing.h"

// Installs `table` while it lives; the program's own table comes back after it.
class ScopedTiming {
public:
    explicit ScopedTiming(const Timing& table) { setTiming(table); }
    ~ScopedTiming() { setTiming(Timing()); }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;
};

// The table of the whole-program tests. The start-up pause keeps a wide margin over the
// watcher's first poll, so that the first scan always sees the listed ports.
Timing shellTiming();

// The table of the fault matrix: the protocol's figures shortened twenty-fold, except the
// report delay, which stays well above the gap inside a split answer (as the real 100 ms is), so
// that the rest of a split answer is discarded before the next frame goes out, as it is in the
// field.
Timing faultTiming();

// The gap inside a split answer: its first byte comes at once, the rest this much later. The
// link must take the first byte alone as the whole answer before the rest comes, and a loaded
// machine can hold its thread up for a while: so the gap is as long as it can be. The next frame
// goes out one report delay after the link took the answer at the earliest (a held-up thread
// only sends it later), so four fifths of the report delay still lands before it.
int splitGapMs();

// When a late answer to a read that waits `wait` polls comes. The first attempt must have given
// up waiting before it comes, and a loaded machine can hold the link's thread up for a while: so
// it comes as late as it can. The retry goes out one retry pause after the wait at the earliest
// (a held-up thread only sends it later), so four fifths of the pause still lands before it.
int lateAnswerMs(int wait);

// How long a check that nothing was sent waits at the timing in force: one report delay and a
// wait of ten polls. A write that had been started would have reached the tool by then.
int nothingSentWaitMs();
