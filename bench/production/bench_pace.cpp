// The fast pace against its floor, side by side with the windows' pace, on the simulated tool
// with the wire model (19 200 baud, about 0.52 ms a byte each way) and drivers that store a write
// a little quicker than the model table's settle time:
//  - a three-channel read of every parameter through the driver session; its floor is the wire
//    time of every frame and answer (a read waits for no settle);
//  - one driver's production cycle per model; its floor is the wire time, the model's settle
//    time after each parameter write, and the full wait of the one look that finds the line
//    empty.
//
// Run: build/bench/production/bench_pace [runs]

#include "benchsetup.h"
#include "driversession.h"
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

namespace {
constexpr double ByteMs = 0.521; // the simulated tool's wire model: 10 bits at 19 200 baud

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The wire time of everything the tool's records hold, both ways.
double wireMs(const SimTool& tool) {
    double ms = 0;
    for (const SimRecord& r : tool.records())
        ms += r.bytes.size() * ByteMs;
    return ms;
}

int parameterWrites(const SimTool& tool) {
    int n = 0;
    for (const QByteArray& f : tool.hostFrames())
        n += frames::writesParameter(f) ? 1 : 0;
    return n;
}

void settleDrivers(SimTool& tool, int settleMs) {
    for (int i = 0; i < tool.driverCount(); ++i) {
        SimDriver d = tool.driver(i);
        d.settleMs = settleMs;
        tool.setDriver(i, d);
    }
}

struct Figures {
    double wallMs = 0;
    double floorMs = 0;
};

// The median of `runs` reads of every parameter of a three-channel driver at `pace`.
Figures readAll(Pace pace, int runs) {
    std::vector<double> wall;
    double floor = 0;
    for (int i = 0; i < runs; ++i) {
        SimTool tool;
        tool.setWireTime(true);
        SerialPort link{simBackend(tool)};
        link.openPort(QStringLiteral("ttyUSB0"));
        DriverSession session(link);
        session.setPace(pace);
        QElapsedTimer clock;
        clock.start();
        const ReadReport r = session.read(DriverModel::TX3);
        wall.push_back(clock.nsecsElapsed() / 1e6);
        if (r.outcome != Outcome::Done || !session.fallbackReason().isEmpty()) {
            std::fprintf(stderr, "the read failed or fell back\n");
            std::exit(1);
        }
        floor = wireMs(tool);
    }
    return {median(wall), floor};
}

// The median production cycle of `drivers` drivers of `m` at `pace`.
Figures cycle(const ModelInfo& m, Pace pace, int drivers) {
    const Timing t = timing();
    SimTool tool;
    tool.setWireTime(true);
    tool.setDrivers(simModelOf(m.model), 0);
    SerialPort link{simBackend(tool)};
    link.openPort(QStringLiteral("ttyUSB0"));
    QTemporaryDir dir;
    ProductionRun run(link, benchsetup::production(m, dir.filePath(QStringLiteral("record.csv")), drivers, pace));
    if (!run.prepare().isEmpty()) std::exit(1);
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
        settleDrivers(tool, m.settleMs - 5);
    });
    bool fellBack = false;
    QObject::connect(&run, &ProductionRun::paceFellBack, [&fellBack](const QString&) { fellBack = true; });
    tool.clearRecords();
    run.run();
    cycles.push_back(clock.nsecsElapsed() / 1e6);
    if (run.passed() != drivers || fellBack) {
        std::fprintf(stderr, "%s: %d of %d drivers passed%s\n", qPrintable(m.name), run.passed(), drivers,
                     fellBack ? ", a fallback" : "");
        std::exit(1);
    }
    const int settles = pace == Pace::Fast ? parameterWrites(tool) / drivers : 0;
    const double floor = wireMs(tool) / drivers + settles * m.settleMs + ProductionRun::LookWait * t.pollMs;
    return {median(cycles), floor};
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    const Figures fast = readAll(Pace::Fast, runs);
    const Figures windows = readAll(Pace::Windows, std::max(1, runs / 2));
    std::printf("read of every parameter of a DRELVO-TX3, wire model on, median of %d runs\n", runs);
    std::printf("  fast pace:    %8.1f ms; floor (wire time) %.1f ms; %.3f x the floor (target within 1.05 x)\n",
                fast.wallMs, fast.floorMs, fast.wallMs / fast.floorMs);
    std::printf("  windows pace: %8.1f ms; the fast pace takes %.1f %% of it (%.1f x faster)\n", windows.wallMs,
                100 * fast.wallMs / windows.wallMs, windows.wallMs / fast.wallMs);

    std::printf("production cycle per model, wire model on, %d drivers each\n", runs);
    for (const ModelInfo& m : models()) {
        const Figures f = cycle(m, Pace::Fast, runs);
        const Figures w = cycle(m, Pace::Windows, std::max(2, runs / 2));
        std::printf("  %s: fast %.1f ms (floor %.1f ms, %.3f x), %.0f drivers per hour; windows %.1f ms, %.0f "
                    "drivers per hour\n",
                    qPrintable(m.name), f.wallMs, f.floorMs, f.wallMs / f.floorMs, 3600000.0 / f.wallMs, w.wallMs,
                    3600000.0 / w.wallMs);
    }
    return 0;
}
