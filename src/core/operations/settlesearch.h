#pragma once

#include "drivermodel.h"
#include "exchangefailure.h"

#include <optional>

class SerialPort;

// How a technician checks a model's settle time on a real driver: the shortest wait after a
// write after which a read gives the written value back, every time.
//
// The driver's first channel's address is written away from its value and back, again and again,
// each write followed by a wait and a single read (no retry: an unanswered read is a wait that
// was too short). The wait starts at 0 and grows by `stepMs` until `tries` writes in a row read
// back right, or `upToMs` is passed. Between two waits the driver gets the windows' step pause
// to store everything. The address the driver had is written back at the end, at the windows'
// pace, and read back.
struct SettleSearch {
    std::optional<int> settleMs;   // the shortest wait that verified; nothing when none up to the limit did
    int original = 0;              // the address the driver had, and has again when `restored`
    bool restored = false;
    ExchangeFailure cause = ExchangeFailure::None; // a write or the first read that failed outright
};

SettleSearch searchSettle(SerialPort& link, DriverModel model, int upToMs, int stepMs = 5, int tries = 3);
