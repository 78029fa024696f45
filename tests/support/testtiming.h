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
// report delay and the retry pause. The report delay stays well above the gap inside a split
// answer (as the real 100 ms is), so that the rest of a split answer is discarded before the
// next frame goes out, as it is in the field; the retry pause leaves a late answer room to land
// between the two attempts.
Timing faultTiming();

// The gap inside a split answer: its first byte comes at once, the rest this much later. Half
// the report delay, so that the thread that reads it may be held up for as long on either side:
// before the link has taken the first byte alone as the whole answer, or before the next frame
// goes out.
int splitGapMs();

// When a late answer to a read that waits `wait` polls comes: half the retry pause after the
// first attempt stopped waiting, as far from that attempt's end as from the retry.
int lateAnswerMs(int wait);

// How long a check that nothing was sent waits at the timing in force: one report delay and a
// wait of ten polls. A write that had been started would have reached the tool by then.
int nothingSentWaitMs();
