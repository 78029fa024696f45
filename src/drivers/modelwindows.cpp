/*
 * Picks the window class for a driver model and hands the caller ownership of the new window.
 */
#include "modelwindows.h"

#include "main166.h"
#include "main170.h"
#include "main178DH.h"

std::unique_ptr<DriverWindow> makeModelWindow(DriverModel model, SerialPort& serialport, bool state,
                                              int commway, QWidget* parent) {
    switch (model) {
    case DriverModel::TX3:
        return std::make_unique<MainWin166>(serialport, state, commway, parent);
    case DriverModel::TX2:
        return std::make_unique<MainWin178DH>(serialport, state, commway, parent);
    case DriverModel::TX1:
        return std::make_unique<MainWin170>(serialport, state, commway, parent);
    }
    // Reached only by a value without a case above; the caller then gets an empty pointer.
    return nullptr;
}
