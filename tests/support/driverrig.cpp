/*
 * Builds and shows a model window that the rig owns; opening again destroys the window before it.
 */
#include "driverrig.h"

#include "modelwindows.h"

DriverRig::DriverRig(SimModel model)
    : WindowRig(model) {}

DriverRig::~DriverRig() = default;

DriverWindow* DriverRig::open(bool state, int commway) {
    win = makeModelWindow(driverModelOf(model), *port, state, commway);
    showAndWait(win.get());
    return win.get();
}
