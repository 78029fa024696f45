// One driver's production cycle per model, at the real timing, against a simulated tool that
// answers at once and a line where the next driver is connected (and taken away) the moment the
// run asks: wall time per driver beside the floor of its mandated delays, and the drivers per
// hour that gives.
//
// The floor: the report delay of every acknowledged exchange (detection, the NTC support check,
// each write frame, each read-back), the step pauses the write's description keeps, and the full
// wait count of the one look that finds the line empty.
//
// Run: build/bench/production/bench_productioncycle [drivers]

#include "benchsetup.h"
#include "frames.h"
#include "productionrun.h"
#include "serialport.h"
#include "simtool.h"
#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int drivers = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const Timing t = timing();
    std::printf("%d drivers per model, each connected when asked for\n", drivers);
    for (const ModelInfo& m : models()) {
        SimTool tool;
        tool.setDrivers(simModelOf(m.model), 0);
        SerialPort link{simBackend(tool)};
        link.openPort(QStringLiteral("ttyUSB0"));
        QTemporaryDir dir;
        ProductionRun run(link, benchsetup::production(m, dir.filePath(QStringLiteral("record.csv")), drivers));
        if (!run.prepare().isEmpty()) return 1;
        std::vector<double> cycles;
        QElapsedTimer clock;
        QObject::connect(&run, &ProductionRun::prompt, [&](const QString& text) {
            if (text == QLatin1String("Disconnect the driver.")) {
                tool.setDrivers(simModelOf(m.model), 0);
                return;
            }
            if (clock.isValid()) cycles.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            tool.setDrivers(simModelOf(m.model), 1);
        });
        tool.clearRecords();
        run.run();
        cycles.push_back(clock.nsecsElapsed() / 1e6); // the last: up to the end of the run
        if (run.passed() != drivers) {
            std::fprintf(stderr, "%s: %d of %d drivers passed\n", qPrintable(m.name), run.passed(), drivers);
            return 1;
        }

        // The frames of one cycle: two looks (one finds the driver, one the empty line), the rest
        // acknowledged exchanges.
        const int frames = tool.hostFrames().size() / drivers;
        const int exchanges = frames - 2;
        const int paused = stepPausesOf(writeValues(m.model, run.valuesFor(1), false, true, {}));
        const double floorMs = exchanges * t.reportDelayMs + paused * t.stepPauseMs + ProductionRun::LookWait * t.pollMs;
        std::sort(cycles.begin(), cycles.end());
        const double median = cycles[cycles.size() / 2];
        std::printf("%s: %d exchanges a driver; floor %.0f ms; cycle median %.1f ms (best %.1f, worst %.1f); "
                    "%+.2f %% over the floor (target within 5 %%); %.0f drivers per hour\n",
                    qPrintable(m.name), exchanges, floorMs, median, cycles.front(), cycles.back(),
                    (median / floorMs - 1) * 100, 3600000.0 / median);
    }
    return 0;
}
