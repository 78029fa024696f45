#pragma once

// What the production benchmarks share: the settings of a full profile, and one tool's run of
// them from address 1.

#include "models.h"
#include "productionrun.h"
#include "valueops.h"

#include <QString>
#include <QVector>

namespace benchsetup {

// Every parameter of the model, as a full profile gives it.
inline QVector<ParameterValue> fullSettings(DriverModel model) {
    QVector<ParameterValue> s;
    for (const Parameter& p : parameters(model))
        s << ParameterValue{&p, p.perChannel ? 0 : -1, p.name == QLatin1String("channels") ? 1 : p.min};
    return s;
}

// `drivers` drivers of `m` with a full profile, addressed from 1 a driver's channels apart, into
// the CSV record at `recordPath`.
inline ProductionSetup production(const ModelInfo& m, const QString& recordPath, int drivers,
                                  Pace pace = Pace::Windows) {
    ProductionSetup setup;
    setup.model = m.model;
    setup.settings = fullSettings(m.model);
    setup.addressStart = 1;
    setup.addressStep = m.channelCount();
    setup.recordPath = recordPath;
    setup.count = drivers;
    setup.pace = pace;
    return setup;
}

} // namespace benchsetup
