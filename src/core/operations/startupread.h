#pragma once

#include "drivermodel.h"
#include "steps.h"

#include <QString>
#include <QVector>

// The read a model window makes when it opens on a detected driver, row by row as the model
// takes it; the driver session reads the same way. Every frame addresses channel 1. Each row
// reports its parameter's value as `done` (items as the parameter table names them, CH01 for the
// values per channel) or `missed`, and the read goes on either way; a row whose item is not
// `counted` (the NTC type) does not make the read incomplete, and `announced` rows have their
// retry shown by the windows. The three-channel model asks first whether the driver takes the NTC
// type and leaves it out when it does not ("ntc-support" decided false).
Chain startupRead(DriverModel model, const OpHooks& hooks);

// One row of a model's start-up read as the model table of this file has it.
struct StartupRow {
    QString name;    // the parameter, or "product-index" / "firmware-version" of the NTC check
    QString tag;     // the window's tag
    int wait;        // polls of 10 ms
    bool pauseAfter; // the step pause follows it
    bool announced;  // the window shows that its exchange is retried
};
const QVector<StartupRow>& startupRows(DriverModel model);
