#pragma once

#include "drivermodel.h"

// Which model window the detection dialog's OK opens, and whether it reads the driver first.
struct Route {
    DriverModel window;
    bool skipRead; // the window's `state`: true when the driver was not identified
};

// A detected model (DriverType 1, 2 or 3) decides whatever the combo box shows; otherwise (not
// detected, not recognised, in the bootloader) the combo box's index does, and the window opens
// without reading the driver.
Route routeFor(int driverType, int comboIndex);
