#pragma once

#include "valueops.h"
#include "productionrecord.h"

#include <QJsonObject>

// The JSON line production prints for each driver, from one tool or several: the run (none for a
// CSV record), the tool (left out for a single tool's run), the driver's identity and result,
// each parameter written and read back, and why the driver left the fast pace if it did.
QJsonObject driverLine(const DriverRecord& d, const QVector<ParameterValue>& written, qint64 run,
                       const QString& tool, const QString& paceFallback);
