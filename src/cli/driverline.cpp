/*
 * Builds one driver's production record as a JSON object, pairing the record's values with the
 * parameters they belong to.
 */
#include "driverline.h"

#include "productionrun.h"

QJsonObject driverLine(const DriverRecord& d, const QVector<ParameterValue>& written, qint64 run,
                       const QString& tool, const QString& paceFallback) {
    QJsonObject values;
    // Values and parameters are matched by position alone, so both must be in the same order. The
    // shorter list sets the end: 5 parameters with 3 recorded values give 3 entries.
    for (int i = 0; i < written.size() && i < d.values.size(); ++i) {
        const DriverRecord::Value& v = d.values.at(i);
        values.insert(ProductionRun::columnName(written.at(i)),
                      QJsonObject{{"written", v.written},
                                  {"read", v.readBack.isEmpty() ? QJsonValue() : QJsonValue(v.readBack)}});
    }
    // These keys are present in each line, with null where there is nothing to tell, while "tool"
    // and "pace-fallback" are left out when empty.
    QJsonObject line{{"run", run > 0 ? QJsonValue(double(run)) : QJsonValue()},
                     {"number", d.number},
                     {"address", d.address},
                     {"model", d.model},
                     {"product-index", d.productIndex},
                     {"firmware-before", d.firmwareBefore},
                     {"firmware-after", d.firmwareAfter},
                     {"result", d.passed ? "pass" : "fail"},
                     {"failed-step", d.passed ? QJsonValue() : QJsonValue(d.failedStep)},
                     {"values", values},
                     {"duration-ms", double(d.durationMs)}};
    if (!tool.isEmpty()) line.insert("tool", tool);
    if (!paceFallback.isEmpty()) line.insert("pace-fallback", paceFallback);
    return line;
}
