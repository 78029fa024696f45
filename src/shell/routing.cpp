#include "routing.h"

#include "productindex.h"

Route routeFor(int driverType, int comboIndex) {
    switch (driverType) {
    case DriverTX1:
        return {ModelWindow::SingleChannel, false};
    case DriverTX3:
        return {ModelWindow::ThreeChannel, false};
    case DriverTX2:
        return {ModelWindow::TwoChannel, false};
    default:
        break;
    }
    switch (comboIndex) {
    case ModelIndexTX1:
        return {ModelWindow::SingleChannel, true};
    case ModelIndexTX2:
        return {ModelWindow::TwoChannel, true};
    default:
        return {ModelWindow::ThreeChannel, true};
    }
}
