#pragma once

#include "drivermodel.h"
#include "steps.h"

#include <QVector>

// The over-temperature protection operations of the model windows. Items: "otp-trigger" (the
// trigger point), "otp-maximum" (the maximum point, 10 degrees above it), "ntc-type".

// The write: the trigger point and then, after the step pause, the maximum point; the NTC type
// after them, or, for a model that checks NTC support, first of all after the check (where the
// driver does not take the NTC type, "ntc-support" is decided false and the type is left out). A
// broadcast cannot ask: the three-channel model then sends the two points alone, the others all
// three. The values are taken as their frames are built. In broadcast mode the write goes on
// whatever the answers; otherwise the first failure ends it.
Chain otpWrite(DriverModel model, bool broadcast, ValueSource trigger, ValueSource ntcType, const OpHooks& hooks);

// The read: the NTC type, after the check where the model has one, then the trigger point. The
// first failure ends it.
Chain otpRead(DriverModel model, const OpHooks& hooks);

// The rows of the read for the values wanted: the NTC type (with the check before it) and the
// trigger point. A row without a usable answer ends the chain, as the window's read does.
QVector<ChainStep> otpReadRows(DriverModel model, bool ntcType, bool trigger, const OpHooks& hooks);
