#pragma once

#include "addressplan.h"

#include <mutex>
#include <optional>
#include <set>

// The address plan of a station, shared by all its tools. A driver takes the next free place of
// the plan when its write begins; a driver that fails gives its place back and the next driver
// to begin takes it, so the drivers that passed hold the plan's first places, each once, in
// whatever order the tools finish. Every call may come from any thread.
class StationPlan {
public:
    struct Claim {
        enum Kind {
            Taken,     // `number` and `address` are this driver's
            Busy,      // every place left is held by a driver still being written; one may come back
            Done,      // the wanted drivers have passed
            Exhausted, // the next place's addresses would pass 512
        } kind = Done;
        int number = 0;  // counts every driver written, failed ones too
        int address = 0;
    };

    // `wanted`: drivers that are to pass, 0 for no end. `firstNumber`: the number of the first
    // driver (a record continued goes on from its last).
    StationPlan(AddressPlan plan, int wanted, int firstNumber = 1);

    Claim claim();
    // The driver at `address` failed: its place is free again.
    void giveBack(int address);
    // The driver at `address` passed: its place is filled for good.
    void passed(int address);

    int passes() const;
    bool done() const;

private:
    int placeOf(int address) const;

    const AddressPlan plan;
    const int wanted;
    mutable std::mutex mutex;
    int nextPlace = 1;       // the first place never handed out
    std::multiset<int> returned; // places given back, handed out again first (lowest first)
    int nextNumber;
    int passCount = 0;
};
