#include "routing.h"

#include "models.h"

Route routeFor(int driverType, int comboIndex) {
    if (const std::optional<DriverModel> detected = modelByDetectedType(driverType))
        return {*detected, false};
    return {modelByComboIndex(comboIndex).value_or(models().first().model), true};
}
