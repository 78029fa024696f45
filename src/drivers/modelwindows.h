#pragma once

#include "drivermodel.h"

#include <memory>

class DriverWindow;
class QWidget;
class SerialPort;

// The model window of `model` on the link: the one place that knows which window class shows
// which model. `state` true skips the initial read; `commway` other than 0 is broadcast mode.
std::unique_ptr<DriverWindow> makeModelWindow(DriverModel model, SerialPort& serialport, bool state,
                                              int commway, QWidget* parent = nullptr);
