#pragma once

#include <mutex>

// How many drivers a station's tools may still begin, when the station is to pass a given count:
// never more than can still be needed. A driver may begin its write while the passes so far and
// the drivers being written fall short of the count; once they reach it, the next waits, for a
// driver in flight may fail and leave a pass to be made. The addresses come from the record's
// plan, not from here. Every call may come from any thread.
class StationPlan {
public:
    enum class Claim {
        Go,   // a driver may begin its write
        Busy, // the drivers being written would be enough if they pass: wait for one to end
        Done, // the wanted drivers have passed
    };

    // `wanted`: drivers that are to pass, 0 for no end.
    explicit StationPlan(int wanted);

    Claim claim();
    // A driver that got Go is over: passed, failed, or never written (no address was left).
    void finished(bool passed);

    int passes() const;
    bool done() const;

private:
    const int wanted;
    mutable std::mutex mutex;
    int inFlight = 0;
    int passCount = 0;
};
