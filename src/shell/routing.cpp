#include "routing.h"

#include "productindex.h"

Route routeFor(int driverType, int comboIndex) {
    switch (driverType) {
    case DriverTX1:
        return {DriverModel::TX1, false};
    case DriverTX3:
        return {DriverModel::TX3, false};
    case DriverTX2:
        return {DriverModel::TX2, false};
    default:
        break;
    }
    switch (comboIndex) {
    case ModelIndexTX1:
        return {DriverModel::TX1, true};
    case ModelIndexTX2:
        return {DriverModel::TX2, true};
    default:
        return {DriverModel::TX3, true};
    }
}
