// `drelvo-cli --sim tx3 read` in-process, at the real timing, against a simulated tool that
// answers at once: wall time beside the floor its mandated delays give (the tool check's wait,
// the report delay of every exchange and the step pauses its description keeps).
//
// Run: build/bench/cli/bench_cliread [runs]

#include "cli.h"
#include "models.h"
#include "parameters.h"
#include "simtool.h"
#include "timing.h"
#include "valueops.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const Timing t = timing();
    std::vector<double> wall;
    int exchanges = 0, reads = 0;
    for (int i = 0; i < runs; ++i) {
        SimTool tool;
        QString o, e;
        QTextStream out(&o), err(&e);
        Cli cli(out, err, &tool);
        const auto start = std::chrono::steady_clock::now();
        const int status = cli.run({"--sim", "tx3", "read"});
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (status != 0) {
            std::fprintf(stderr, "read failed: %s\n", qPrintable(e));
            return 1;
        }
        exchanges = tool.hostFrames().size() - 1; // all but the tool check are acknowledged exchanges
    }
    for (const Parameter& p : parameters(DriverModel::TX3))
        reads += p.perChannel ? modelInfo(DriverModel::TX3).channelCount() : 1;
    const int pauses = stepPausesOf(readAllValues(DriverModel::TX3, {}));
    const double floorMs = t.toolAnswerWaitMs + exchanges * t.reportDelayMs + pauses * t.stepPauseMs;
    std::sort(wall.begin(), wall.end());
    const double median = wall[wall.size() / 2];
    std::printf("read of a TX3, %d runs: %d exchanges, %d parameter reads, %d step pauses\n", runs, exchanges, reads,
                pauses);
    std::printf("floor of the mandated delays: %.0f ms\n", floorMs);
    std::printf("wall time: median %.1f ms, best %.1f ms, worst %.1f ms\n", median, wall.front(),
                wall.back());
    std::printf("median over the floor: %+.2f %% (target within 5 %%)\n", (median / floorMs - 1) * 100);
    return 0;
}
