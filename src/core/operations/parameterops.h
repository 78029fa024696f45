#pragma once

#include "drivermodel.h"
#include "parameters.h"
#include "steps.h"

// The one-row operations of a parameter's Write and Read buttons, with the parameter table's
// frame, wait count and tag. `channel` counts from CH01 = 0 and is ignored for a parameter that is
// not per channel; the model table gives its channel number in the frame. The hooks hear of
// `item` = the parameter's name with its channel.

// A write ends failed when the driver does not acknowledge it, except in broadcast mode, where
// many drivers answer at once or none does: the answer says nothing, and the write succeeds
// whatever it was.
Chain parameterWrite(DriverModel model, const Parameter& p, int channel, int value, bool broadcast,
                     const OpHooks& hooks);
Chain parameterRead(DriverModel model, const Parameter& p, int channel, const OpHooks& hooks);

// The channel switches' write: the channel-state value `mask`, sent under the window's tag for
// switching channel `number` (2 for CH02) `on` or off.
Chain channelSwitch(DriverModel model, int number, bool on, int mask, const OpHooks& hooks);

// How the parameter's Read button takes its value from an answer.
Reader valueReader(const Parameter& p);
// The item a parameter's value is reported under.
Item parameterItem(const Parameter& p, int channel);
// The channel number of CH01 + `channel` in `model`'s frames (0 for a value not per channel).
int channelNumber(DriverModel model, const Parameter& p, int channel);
