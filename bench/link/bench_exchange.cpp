// Acknowledged exchanges against the simulated tool: how long after the answer is available
// does SigOPState report it, beyond the 100 ms report delay? In-process and through a
// pseudo-terminal with the real serial device.
//
//   build/bench/link/bench_exchange [count]

#include "frames.h"
#include "qtdevice.h"
#include "serialport.h"
#include "simpty.h"
#include "simtool.h"
#include "timing.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

struct Figures {
    double medianMs = 0, worstMs = 0;
};

Figures run(SimTool& tool, SerialPort& port, int count) {
    QVector<double> overhead;
    const int delay = timing().reportDelayMs;
    for (int i = 0; i < count; ++i) {
        // Leaves only this exchange's records, so the search below cannot pick up an earlier
        // answer.
        tool.clearRecords();
        QEventLoop loop;
        qint64 reportedUs = 0;
        const ExchangeId id = port.SerialWrite(frames::CMDReadProductIndex(), 10);
        // Connected after the write because the filter needs its id. The report must therefore
        // arrive while the loop below runs, since one emitted earlier would be missed and the loop
        // would not quit.
        auto c = QObject::connect(&port, &SerialPort::SigExchangeState, [&](ExchangeId got, int state) {
            if (got == id && state >= 3) {
                reportedUs = tool.nowUs();
                loop.quit();
            }
        });
        loop.exec();
        // The lambda holds references to this round's loop and reportedUs, so it must be gone
        // before they are.
        QObject::disconnect(c);
        qint64 answerUs = -1;
        // The last record from the tool wins, so an answer recorded in several pieces counts from
        // its final one.
        for (const SimRecord& r : tool.records())
            if (!r.fromHost)
                answerUs = r.atUs;
        // With a delay of 100 ms, an answer at 5000 us reported at 105300 us gives 100.3 - 100 =
        // 0.3 ms.
        overhead << (reportedUs - answerUs) / 1000.0 - delay;
    }
    std::sort(overhead.begin(), overhead.end());
    // For an even count this takes the upper of the two middle values: of 200, index 100.
    return {overhead[overhead.size() / 2], overhead.last()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 200;

    {
        SimTool tool;
        SerialPort port(simBackend(tool));
        port.openPort("ttyUSB0");
        const Figures f = run(tool, port, count);
        std::printf("in-process:       %d exchanges, beyond the report delay: median %.3f ms, worst %.3f ms\n", count,
                    f.medianMs, f.worstMs);
    }
    {
        // Declared first so it is destroyed last: the port and the bridge go before the directory
        // holding the link.
        QTemporaryDir dir;
        SimTool tool;
        tool.setPorts({{"pty", SimPortKind::Tool}});
        SimPtyBridge bridge(tool, "pty", dir.filePath("tool"));
        SerialPort port(pathBackend(bridge.linkPath()));
        if (!port.openPort(bridge.linkPath())) {
            std::printf("pseudo-terminal: could not open %s\n", qPrintable(bridge.linkPath()));
            return 1;
        }
        const Figures f = run(tool, port, count);
        std::printf("pseudo-terminal:  %d exchanges, beyond the report delay: median %.3f ms, worst %.3f ms\n", count,
                    f.medianMs, f.worstMs);
    }
    return 0;
}
