// The three-channel window's start-up read against a simulated tool that answers at once, at
// the real timing: wall time from opening the window to "Read information successfully.",
// beside the floor its mandated delays give.
//
// Run: build/bench/drivers/bench_initialread [runs]   (offscreen unless QT_QPA_PLATFORM is set)

#include "main166.h"
#include "serialport.h"
#include "simtool.h"
#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <algorithm>
#include <cstdio>

namespace {
struct Run {
    double totalMs = 0;
    int exchanges = 0;
    int polls = 0; // 10 ms polls the link made waiting for answers
};

Run runOnce() {
    SimTool tool; // one three-channel driver (product index 166, firmware 3): all nine steps run
    SerialPort port(simBackend(tool));
    port.openPort(QStringLiteral("ttyUSB0"));
    const qint64 startUs = tool.nowUs();
    QElapsedTimer clock;
    clock.start();
    MainWin166 window(port, false, 0);
    auto* status = window.findChild<QLabel*>(QStringLiteral("labelMsgStatus"));
    Run run;
    QEventLoop loop;
    // Connected after the window's own operation, so it runs once the window has handled the state.
    QObject::connect(&port, &SerialPort::SigExchangeState, &loop, [&] {
        if (status->text() == QLatin1String("Read information successfully.")) {
            run.totalMs = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    loop.exec();
    // Each answer's delay after its frame, in whole polls.
    qint64 frameAt = -1;
    for (const SimRecord& r : tool.records()) {
        if (r.atUs < startUs) continue;
        if (r.fromHost) {
            frameAt = r.atUs;
            ++run.exchanges;
        } else if (frameAt >= 0) {
            run.polls += int((r.atUs - frameAt) / (timing().pollMs * 1000));
        }
    }
    return run;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setTiming(Timing());
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;

    const Timing t = timing();
    const int pauses = 6; // the pause before step 1 and after steps 1 to 5
    // The floor the mandated delays give: each exchange's report delay, the step pauses, and the
    // polls the link had to wait for answers.
    const auto floorOf = [&](const Run& r) {
        return double(r.exchanges * t.reportDelayMs + pauses * t.stepPauseMs + r.polls * t.pollMs);
    };
    std::printf("three-channel start-up read, real timing, instantly answering tool\n");
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce();
        const double floorMs = floorOf(r);
        std::printf("run %d: %.1f ms  (%d exchanges, %d polls; floor %.0f ms, over it %.1f ms = %.2f %%)\n",
                    i + 1, r.totalMs, r.exchanges, r.polls, floorMs, r.totalMs - floorMs,
                    100.0 * (r.totalMs - floorMs) / floorMs);
        all.push_back(r);
    }
    std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.totalMs < b.totalMs; });
    const Run& median = all[all.size() / 2];
    const double floorMs = floorOf(median);
    std::printf("median run %.1f ms; its floor %d x %d ms report delay + %d x %d ms step pause + %d x %d ms "
                "poll = %.0f ms; %.2f %% above it (target: within 5 %%)\n",
                median.totalMs, median.exchanges, t.reportDelayMs, pauses, t.stepPauseMs, median.polls,
                t.pollMs, floorMs, 100.0 * (median.totalMs - floorMs) / floorMs);
    return 0;
}
