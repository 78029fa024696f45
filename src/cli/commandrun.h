#pragma once

#include "cli.h"
#include "device.h"
#include "driversession.h"
#include "output.h"
#include "request.h"

#include <QTextStream>
#include <functional>
#include <memory>

class SerialPort;
class SimTool;
class WireLogFile;

// One command of drelvo-cli on its way: the request, the streams, and the link and driver
// session it opens. What every command's executor shares: finding the tool, detecting the driver,
// and saying how a command ended.
class CommandRun {
public:
    CommandRun(const Request& request, QTextStream& out, QTextStream& err, SimTool* sim);
    ~CommandRun();

    // Runs the request; `stopCurrent` is set to what stops it meanwhile (Ctrl+C).
    int run(std::function<void()>& stopCurrent, const bool& stopRequested);

    // Exit with a text on standard error.
    int usage(const QString& message);
    int failure(const QString& message);
    int stoppedAt(const QString& where);
    // Exit after an exchange that failed as `cause`; `what` names it ("the read of level CH03").
    // With --json, `o` (with the failure's kind added) goes to standard output first.
    int failedExchange(ExchangeFailure cause, const QString& what, Output o = {});
    // Prints the result; one that left the fast pace says so ("pace-fallback").
    void print(const Output& o);

    // The ports drelvo-cli looks at: --port, the simulated tool's, or the system's.
    QStringList portsToLookAt() const;
    // Opens the port the tool answers on: --port, or the first port of the list where it does.
    int connectTool();
    // Opens a port for looking at it, taking note of a port that refused the account.
    bool openToLook(const QString& name);
    // When a port refused the account: says on standard error which device, and what gives
    // access (the group, and a new login), as the detection dialog does.
    void adviseAccess();
    // Detection, and the model the command works on.
    int detectModel(bool allowUpdateMode);
    // Exit after a detection that found no driver, saying why; with --json, `o` goes first.
    int noDriver(Output o = {});

private:
    // Made in this order, gone in the other: the simulated tool outlives the link on it, and the
    // wire log file goes before the link whose log it follows.
    std::unique_ptr<SimTool> ownSim;

public:
    const Request request;
    QTextStream& out;
    QTextStream& err;
    SimTool* sim = nullptr;
    std::unique_ptr<SerialPort> link;

private:
    std::unique_ptr<WireLogFile> wireFile;
    // The last port that refused the account, and why.
    QString deniedPort;
    OpenFailure denial;

public:
    std::unique_ptr<DriverSession> session;
    QString port;
    Detection detection;
    std::optional<DriverModel> model;
};

// The executors, one per command family: tool (ports, detect, dim), values (read, write, apply,
// save), the settle time (settle), firmware (flash), production (produce), records (record init, record export). Each checks what it needs of files before it
// connects, so that nothing is sent for a command that cannot run.
int runPorts(CommandRun& run);
int runDetect(CommandRun& run);
int runDim(CommandRun& run);
int runRead(CommandRun& run);
int runWrite(CommandRun& run);
int runApply(CommandRun& run);
int runSave(CommandRun& run);
int runFlash(CommandRun& run);
int runProduce(CommandRun& run, std::function<void()>& stopCurrent, const bool& stopRequested);
int runRecord(CommandRun& run);
int runSettle(CommandRun& run);
// produce on several tools, or with its drivers traced to their units.
int runStation(CommandRun& run, std::function<void()>& stopCurrent, const bool& stopRequested);

// An outcome as the JSON output names it.
QString outcomeName(Outcome o);
// What drelvo-cli says of an exchange that failed as `cause`; `what` names the exchange.
QString failureMessage(ExchangeFailure cause, const QString& what);
