#pragma once

// The process's resident set size now and at its peak, in kB, from /proc/self/status (VmRSS,
// VmHWM); -1 where the system does not tell.
struct MemoryFigures {
    long rssKb = -1;
    long peakKb = -1;

    static MemoryFigures now();
};
