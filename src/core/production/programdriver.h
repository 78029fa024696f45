#pragma once

#include "driversession.h"
#include "productionrecord.h"

#include <functional>
#include <optional>

class SerialPort;
struct ProductionSetup;

// One driver's programming, the same for a single tool and for every tool of a station: the
// firmware first when it is not the one wanted, then the settings with the driver's own address,
// read back and judged.

// The values a driver at `address` gets from `settings`: the address goes where the settings'
// address stood, for each of the `span` channels it occupies.
QVector<ParameterValue> addressedValues(const QVector<ParameterValue>& settings, int span, int address);

// The record's name of a value: the parameter's name, with its channel where it has one.
QString recordColumnName(const ParameterValue& v);

// The addresses one driver occupies under `settings`: its channel count in Multiple address
// mode, else 1.
int addressSpan(const ProductionSetup& setup);

struct ProgrammedDriver {
    DriverRecord record;
    QString failedValue; // the parameter and both values of a read back that differs
};

// Programs the driver `found` on `link` through `session`. `claim` gives the driver its number
// and address when its write begins, or nothing to leave it unwritten (then nothing is
// returned). `step` hears each step as it begins.
std::optional<ProgrammedDriver>
programDriver(DriverSession& session, const SerialPort& link, const ProductionSetup& setup, const Detection& found,
              const std::function<std::optional<std::pair<int, int>>()>& claim,
              const std::function<void(const QString&)>& step);

// The row of a driver that is not programmed (another model, update mode, not recognised), and
// what it is called.
DriverRecord refusedDriver(const Detection& found, QString* what);
