#pragma once

#include "drivermodel.h"
#include "steps.h"

#include <QVector>
#include <functional>

// The add-on functions' operations, as the add-on dialog runs them from its buttons and the driver
// session runs them without widgets. Every frame addresses channel number 0, except the counters,
// one per channel. Each row waits for its answer the polls the dialog waits, and the step pause
// comes where the dialog takes it; the first row without a usable answer ends the operation (the
// dialog retries nothing beyond the link's own retry, in broadcast mode too).
//
// Items and the units of their values, in the hooks and in the values a write takes:
//   "clo-switch"                 0 off, 1 on
//   "clo-time", point 0 to 7     thousands of hours
//   "clo-level", point 0 to 7    percent
//   "counter", 0 = CH01's        seconds
//   "std-switch"                 0 off, 1 on (the driver's half of the mode)
//   "std-mode"                   the mode box's index (an StdModeIndex)
//   "std-midnight-shift"         minutes, -120 to 120
//   "std-time", step 0 to 4      6-minute units from the base of the mode (0 to 240): the front
//                                end places them on the clock by the mode it goes by
//   "std-level", step 0 to 4     percent
//   "std-fade", step 0 to 4      seconds

constexpr int CloPoints = 8;

// The value a write sends for `item`, asked when its frame is built.
using ItemValues = std::function<qint64(const Item& item)>;

// The switch of the constant lumen output, on or off: one row.
Chain cloSwitchWrite(bool on, const OpHooks& hooks);
// Reads the switch (the dialog never does; the session does, and reads a written switch back).
Chain cloSwitchRead(const OpHooks& hooks);

// The curve: time and level of each point in turn, the time reads waiting 5, 100, 10 and then 5
// polls, every other row 10.
Chain cloCurveRead(const OpHooks& hooks);
// The curve: time and level of each point in turn, the step pause before the first row too. The
// values are sent as given: the caller holds them to the curve's rules first (cloHeldCurve).
Chain cloCurveWrite(const ItemValues& values, const OpHooks& hooks);

// The operating-time counters of `model`'s channels, read or cleared, one row a channel.
Chain counterRead(DriverModel model, const OpHooks& hooks);
Chain counterClear(DriverModel model, const OpHooks& hooks);

// The smart timer dim mode: the switch; where it is on, the mode and the midnight shift. A switch
// that is off is the mode "Disable" (reported as "std-mode" 0 after "std-switch" 0), and then
// nothing more is read, unless `shiftAnyway`: the driver session, which needs the shift to write
// the mode alone, reads the shift then too.
Chain stdModeRead(const OpHooks& hooks, bool shiftAnyway = false);
// The switch, the mode and the midnight shift of `values` ("std-mode", "std-midnight-shift"), the
// step pause before the first and after the last.
Chain stdModeWrite(const ItemValues& values, const OpHooks& hooks);

// The schedule: time, level and fade time of each step in turn, 5 polls each.
Chain stdScheduleRead(const OpHooks& hooks);
// The schedule: time, level and fade time of each step in turn, 10 polls each.
Chain stdScheduleWrite(const ItemValues& values, const OpHooks& hooks);
