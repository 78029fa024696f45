// A production station of 1, 2, 4 and 8 simulated tools at the real timing, each tool's
// simulated line with the 19 200-baud wire model and a fresh three-channel driver connected the
// moment the tool asks for one: drivers per hour for the station, and its gain over one tool.
// The work is waiting on wires and on the protocol's pauses, so the tools overlap; where the
// gain falls short of the tool count, the machine's cores (the link threads, the tools' threads
// and the simulated tools' own work) are what the tools wait on.
//
// Run: build/bench/production/bench_station [drivers per tool]

#include "benchsetup.h"
#include "simtool.h"
#include "station.h"
#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
// A three-channel driver fresh from the factory.
SimDriver fresh() {
    SimTool factory;
    factory.setDrivers(SimModel::TX3, 1);
    return factory.driver();
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int perTool = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::printf("DRELVO-TX3, %d drivers per tool, wire model on, real timing\n", perTool);
    double single = 0;
    for (const int tools : {1, 2, 4, 8}) {
        std::vector<std::unique_ptr<SimTool>> sims;
        StationSetup setup;
        for (int i = 0; i < tools; ++i) {
            sims.push_back(std::make_unique<SimTool>());
            const QString port = QStringLiteral("ttyUSB%1").arg(i);
            sims.back()->setPorts({{port, SimPortKind::Tool}});
            sims.back()->setDrivers(SimModel::TX3, 0);
            sims.back()->setWireTime(true);
            setup.tools << port;
        }
        QTemporaryDir dir;
        QFile profile(dir.filePath(QStringLiteral("tx3.ini")));
        if (!profile.open(QIODevice::WriteOnly)) return 1;
        profile.close();
        setup.profilePath = profile.fileName();
        setup.production.model = DriverModel::TX3;
        setup.production.settings = benchsetup::fullSettings(DriverModel::TX3);
        setup.production.addressStep = 3;
        setup.production.recordPath = dir.filePath(QStringLiteral("record.csv"));
        setup.production.count = perTool * tools;
        const auto sim = [&sims](const QString& port) -> SimTool& { return *sims.at(port.mid(6).toInt()); };
        setup.backend = [sim](const QString& port) { return simBackend(sim(port)); };
        setup.line = [sim](const QString& port, bool wanted) {
            sim(port).setDrivers(SimModel::TX3, wanted ? 1 : 0);
            if (wanted) sim(port).setDriver(0, fresh());
        };
        Station station(setup);
        if (!station.prepare().isEmpty()) return 1;
        QElapsedTimer clock;
        clock.start();
        const QString ended = station.run();
        const double hours = clock.nsecsElapsed() / 3.6e12;
        if (!ended.isEmpty() || station.passed() != perTool * tools) {
            std::fprintf(stderr, "%d tools: %d of %d drivers passed %s\n", tools, station.passed(), perTool * tools,
                         qPrintable(ended));
            return 1;
        }
        const double perHour = station.passed() / hours;
        if (tools == 1) single = perHour;
        std::printf("%d tool%s: %d drivers in %.1f s, %.0f drivers per hour, %.2f x one tool\n", tools,
                    tools == 1 ? " " : "s", station.passed(), hours * 3600, perHour, perHour / single);
    }
    return 0;
}
