// Start-up of drelvo-cli: from starting the process to its tool check frame arriving at a
// simulated tool behind a pseudo-terminal that answers at once, beside a minimal
// QCoreApplication that opens a QSerialPort and writes the same frame.
//
// Run: build/bench/cli/bench_clistartup [runs]

#include "frames.h"
#include "simpty.h"
#include "simtool.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// Milliseconds from the start of `program` to the tool check frame on the wire; -1 if none came.
double toCheckFrame(const QString& program, const QStringList& args, SimTool& tool) {
    tool.clearRecords();
    QProcess p;
    const qint64 startUs = tool.nowUs();
    p.start(program, args);
    p.waitForFinished(10000);
    for (const SimRecord& r : tool.records())
        if (r.fromHost && r.bytes == frames::CMDCheckTool()) return double(r.atUs - startUs) / 1000.0;
    return -1;
}

void report(const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s median %.1f ms, best %.1f ms, worst %.1f ms\n", name, ms[ms.size() / 2], ms.front(),
                ms.back());
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"pty", SimPortKind::Tool}});
    SimPtyBridge bridge(tool, "pty", dir.filePath("ttyTOOL"));
    if (!bridge.isRunning()) return 1;
    std::vector<double> cli, minimal;
    for (int i = 0; i < runs; ++i) {
        cli.push_back(toCheckFrame(DRELVO_CLI, {"--port", bridge.linkPath(), "dim", "0"}, tool));
        minimal.push_back(toCheckFrame(MINIMAL_OPEN, {bridge.linkPath()}, tool));
    }
    if (std::count(cli.begin(), cli.end(), -1.0) || std::count(minimal.begin(), minimal.end(), -1.0)) {
        std::fprintf(stderr, "a run sent no tool check frame\n");
        return 1;
    }
    std::printf("start to the tool check frame on the wire, %d runs (target for drelvo-cli: under 50 ms)\n",
                runs);
    report("drelvo-cli --port PTY dim 0", cli);
    report("minimal QSerialPort program", minimal);
    return 0;
}
