#pragma once

// A station of simulated tools for the production tests: each tool on port "ttyUSB<i>", a
// three-channel driver fresh from the factory connected whenever a tool asks for one.

#include "frames.h"
#include "productionline.h"
#include "simtool.h"
#include "station.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <vector>

namespace {
constexpr int TestDeadlineMs = 60000;

ParameterValue value(const char* name, int channel, int v) {
    return {findParameter(DriverModel::TX3, QString::fromLatin1(name)), channel, v};
}

// The station's tools, each a simulated tool of its own on port "ttyUSB<i>".
struct Rig {
    std::vector<std::unique_ptr<SimTool>> sims;
    QTemporaryDir dir;
    StationSetup setup;
    std::unique_ptr<ListedUnits> units;

    explicit Rig(int tools, int wanted) {
        for (int i = 0; i < tools; ++i) {
            sims.push_back(std::make_unique<SimTool>());
            const QString port = QStringLiteral("ttyUSB%1").arg(i);
            sims.back()->setPorts({{port, SimPortKind::Tool}});
            sims.back()->setDrivers(SimModel::TX3, 0);
            setup.tools << port;
        }
        QFile profile(dir.filePath("tx3.ini"));
        if (profile.open(QIODevice::WriteOnly)) profile.write("[profile]\n");
        setup.profilePath = profile.fileName();
        setup.production.model = DriverModel::TX3;
        setup.production.settings = {value("address-mode", -1, 0), value("level", 0, 200), value("address", 0, 1),
                                     value("current", 0, 1000)};
        setup.production.addressStart = 1;
        setup.production.addressStep = 3;
        setup.production.recordPath = dir.filePath("record.csv");
        setup.production.count = wanted;
        setup.operatorName = "Ana";
        setup.programVersion = "9.9";
        setup.backend = [this](const QString& port) { return simBackend(sim(port)); };
        setup.line = [this](const QString& port, bool wanted) {
            SimTool& s = sim(port);
            s.setDrivers(SimModel::TX3, wanted ? 1 : 0);
            if (wanted) s.setDriver(0, productionline::fresh(SimModel::TX3));
        };
    }

    SimTool& sim(const QString& port) { return *sims.at(port.mid(6).toInt()); }

    void setUnits(const QStringList& list) {
        units = std::make_unique<ListedUnits>(list);
        setup.units = units.get();
    }

    QVector<QStringList> rows() const { return productionline::rows(setup.production.recordPath); }

    // Runs `station` with a deadline: a station that does not end is stopped, and the test fails.
    static QString run(Station& station) {
        bool overdue = false;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            overdue = true;
            station.requestStop();
        });
        deadline.start(TestDeadlineMs);
        const QString word = station.run();
        if (overdue) return QStringLiteral("overdue");
        return word;
    }
};

} // namespace
