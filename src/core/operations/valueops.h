#pragma once

#include "drivermodel.h"
#include "parameters.h"
#include "steps.h"

#include <QVector>
#include <optional>

// One value of a parameter: `channel` counts from 0 (CH01) for a parameter per channel, -1 for
// one that is not.
struct ParameterValue {
    const Parameter* parameter = nullptr;
    int channel = -1;
    std::optional<int> value; // nothing: not known (a read that failed)
    bool unsupported = false; // the driver does not take it (an older driver's NTC type)
    // A read that failed: how its exchange did. Still None for a value that was not asked for
    // (its operation ended first).
    ExchangeFailure failure = ExchangeFailure::None;
};

// The reads and writes of several values at once, made of the windows' own operations: each
// parameter's Read or Write button's row, and the over-temperature protection read and write for
// the values of that group. The step pause comes between the operations, and a failed read goes
// on with the next.

// Every value of `model`: the model window's start-up read, then the channels it does not read
// there (CH02, ... of each value per channel).
Chain readAllValues(DriverModel model, const OpHooks& hooks);
// The values in `which`, in its order (the values of the OTP group together, where the first of
// them is).
Chain readValues(DriverModel model, const QVector<ParameterValue>& which, const OpHooks& hooks);

// What a write of several values reports as it goes.
struct WriteHooks {
    std::function<void(const Item& item, int state)> retrying;
    std::function<void(const Item& item, qint64 value)> written;  // the driver acknowledged it
    std::function<void(const Item& item, qint64 value)> verified; // and gave it back when read
    std::function<void(const Item& item, qint64 written, qint64 readBack)> differs;
    std::function<void(const Item& item)> missed;  // no usable answer to its write, read-back or read first
    std::function<void(const Item& item)> skipped; // the driver does not take it (an older driver's NTC type)
};

// Writes `values` in their order, each read back and compared when `verify` (the first
// difference ends the write). The values of the OTP group are written together by the OTP write;
// one of them that `values` lacks is read from the driver first. A broadcast cannot read: it needs
// every value of the group it writes, and goes on whatever the answers. Items: the parameter's
// name with its channel, and "otp-maximum" for the maximum point.
Chain writeValues(DriverModel model, const QVector<ParameterValue>& values, bool broadcast, bool verify,
                  const WriteHooks& hooks);
