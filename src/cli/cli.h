#pragma once

#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <functional>

class SimTool;

// Exit statuses of drelvo-cli.
enum CliExit {
    ExitOk = 0,
    ExitFailed = 1,   // the tool or the driver failed, or the port could not be used
    ExitUsage = 2,    // bad arguments or files: refused before anything was sent
    ExitDiffers = 3,  // a written value read back different
    ExitStopped = 130 // Ctrl+C: stopped after the exchange in flight
};

// drelvo-cli: parses its arguments, runs one command on the driver session and prints the
// result (standard output) and progress and diagnostics (standard error). Runs in a thread
// with a QCoreApplication's event loop available.
class Cli : public QObject {
    Q_OBJECT
public:
    // `sim`: the simulated tool that --sim uses instead of a fresh one (tests set it up first).
    Cli(QTextStream& out, QTextStream& err, SimTool* sim = nullptr);
    ~Cli() override;

    // `args` without the program name. Returns the exit status.
    int run(const QStringList& args);
    // Ctrl+C: the command stops after the exchange in flight.
    void stop();

private:
    QTextStream& out;
    QTextStream& err;
    SimTool* givenSim;
    // Stops what the running command is doing: its session, or its production run.
    std::function<void()> stopCurrent;
    bool stopped = false;
};
