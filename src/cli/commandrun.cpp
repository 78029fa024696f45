/*
 * Carries one command from request to exit status: run() picks a backend, builds the link, the
 * wire log and the session on it in that order, then hands over to the command's executor. An
 * executor such as runFlash() calls connectTool(), which leaves the answering port open, and then
 * detectModel(), which works over that port and fills detection and model. Both return ExitOk,
 * which is zero, to go on, so an executor can pass a nonzero status straight up. Messages go to
 * standard error, results to standard output.
 */
#include "commandrun.h"

#include "openfailure.h"
#include "qtdevice.h"
#include "serialport.h"
#include "simtool.h"
#include "wirelogfile.h"

namespace {
const QString Program = QStringLiteral("drelvo-cli");
} // namespace

QString outcomeName(Outcome o) {
    switch (o) {
    case Outcome::Done:
        return QStringLiteral("done");
    case Outcome::Failed:
        return QStringLiteral("failed");
    case Outcome::Stopped:
        return QStringLiteral("stopped");
    case Outcome::Differs:
        return QStringLiteral("differs");
    }
    return {};
}

CommandRun::CommandRun(const Request& r, QTextStream& out, QTextStream& err, SimTool* givenSim)
    : request(r)
    , out(out)
    , err(err)
    , sim(givenSim) {}

CommandRun::~CommandRun() = default;

int CommandRun::usage(const QString& message) {
    err << Program << ": " << message << '\n';
    return ExitUsage;
}

int CommandRun::failure(const QString& message) {
    err << Program << ": " << message << '\n';
    return ExitFailed;
}

int CommandRun::stoppedAt(const QString& where) {
    err << Program << ": stopped by the user " << where << '\n';
    return ExitStopped;
}

QString failureMessage(ExchangeFailure cause, const QString& what) {
    switch (cause) {
    case ExchangeFailure::Vanished:
        return QStringLiteral("the tool was disconnected");
    case ExchangeFailure::Refused:
        return what + QStringLiteral(" was refused");
    case ExchangeFailure::Garbled:
        return QStringLiteral("garbled answer to ") + what;
    case ExchangeFailure::Silent:
    case ExchangeFailure::None:
        break;
    }
    return QStringLiteral("no answer to ") + what;
}

// The keys are added to the caller's own copy of `o`, so details it had already set are printed
// with them. The message on standard error follows with or without --json.
int CommandRun::failedExchange(ExchangeFailure cause, const QString& what, Output o) {
    if (request.json) {
        o.set("result", "failed");
        o.set("failure", failureName(cause));
        print(o);
    }
    return failure(failureMessage(cause, what));
}

int CommandRun::run(std::function<void()>& stopCurrent, const bool& stopRequested) {
    // A record is read without a tool.
    if (request.command == Request::Command::Record) return runRecord(*this);
    // A simulated tool handed in keeps the drivers it was set up with; the requested model applies
    // only to one made here.
    if (request.simModel && !sim) {
        ownSim = std::make_unique<SimTool>();
        ownSim->setDrivers(simModelOf(*request.simModel), 1, request.simBoot);
        sim = ownSim.get();
    }
    // A simulated tool wins over --port; without either, the system's ports are used.
    const LinkBackend backend = sim                    ? simBackend(*sim)
                                : request.port.isEmpty() ? systemBackend()
                                                         : pathBackend(request.port);
    link = std::make_unique<SerialPort>(backend);
    // Opened before the session exists, so a log that cannot be written ends the command as a
    // usage error with nothing sent.
    if (!request.log.isEmpty()) {
        wireFile = std::make_unique<WireLogFile>(link->wireLog());
        if (!wireFile->open(request.log)) return usage(QStringLiteral("cannot write %1").arg(request.log));
    }
    session = std::make_unique<DriverSession>(*link);
    DriverSession* s = session.get();
    s->setPace(request.pace);
    QObject::connect(s, &DriverSession::paceFellBack, s, [this](const QString& why) {
        err << Program << ": " << why << "; the rest of this command goes at the windows' pace\n";
        err.flush();
    });
    // Holds a bare pointer to the session, so it must be cleared or replaced before this object
    // goes; Cli::run() clears it.
    stopCurrent = [s] { s->requestStop(); };
    // A stop that came before this point found no stopper to call and left only the flag, so it is
    // passed on here.
    if (stopRequested) s->requestStop();
    QObject::connect(s, &DriverSession::progress, s, [this](int done, int total, const QString& step) {
        // `done` counts finished steps: 0 of 5 prints [1/5] for the step now starting, and 5 of 5
        // prints nothing.
        if (!request.json && done < total) err << '[' << done + 1 << '/' << total << "] " << step << '\n';
        err.flush();
    });

    switch (request.command) {
    case Request::Command::Ports:
        return runPorts(*this);
    case Request::Command::Detect:
        return runDetect(*this);
    case Request::Command::Dim:
        return runDim(*this);
    case Request::Command::Read:
        return runRead(*this);
    case Request::Command::Write:
        return runWrite(*this);
    case Request::Command::Apply:
        return runApply(*this);
    case Request::Command::Save:
        return runSave(*this);
    case Request::Command::Flash:
        return runFlash(*this);
    case Request::Command::Produce:
        // Production puts its own stopper in place of the session's, hence the reference.
        return runProduce(*this, stopCurrent, stopRequested);
    case Request::Command::Settle:
        return runSettle(*this);
    // Returned before the link was made; listed so that the switch covers it.
    case Request::Command::Record:
        break;
    }
    return ExitUsage;
}

void CommandRun::print(const Output& o) {
    // The reason is added to a copy at print time, so a fallback at any point before the result
    // shows without the executors handling it.
    Output shown = o;
    if (session && !session->fallbackReason().isEmpty()) shown.set("pace-fallback", session->fallbackReason());
    shown.print(out, request.json);
}

QStringList CommandRun::portsToLookAt() const {
    if (sim) return sim->listPorts();
    if (!request.port.isEmpty()) return {request.port};
    return SystemPortLister().ports();
}

bool CommandRun::openToLook(const QString& name) {
    if (link->openPort(name)) return true;
    // Only a refusal for lack of access is kept, and a later one replaces an earlier one, so the
    // advice names the last such port.
    if (link->openFailure().kind == OpenFailure::NoAccess) {
        deniedPort = name;
        denial = link->openFailure();
    }
    return false;
}

void CommandRun::adviseAccess() {
    if (deniedPort.isEmpty()) return;
    err << serialAccessAdvice(devicePath(deniedPort), denial, loginName()) << '\n';
}

// Tries the ports in turn and stops at the first whose tool passes the check. With --port the
// first failure is final and is told in detail; without it, a port that fails is passed over and
// the search goes on.
int CommandRun::connectTool() {
    for (const QString& name : portsToLookAt()) {
        if (!openToLook(name)) {
            if (!request.port.isEmpty()) {
                const int status =
                    failure(QStringLiteral("cannot open %1: %2").arg(name, describeOpenFailure(link->openFailure())));
                adviseAccess();
                return status;
            }
            continue;
        }
        const ExchangeFailure check = session->checkTool();
        if (check == ExchangeFailure::None) {
            port = name;
            return ExitOk;
        }
        // Closed before the next port is tried, since the one link serves them all.
        link->closePort();
        if (request.port.isEmpty()) continue;
        if (check == ExchangeFailure::Silent)
            return failure(QStringLiteral("the tool does not answer on %1").arg(request.port));
        return failedExchange(check, QStringLiteral("the tool check on %1").arg(request.port));
    }
    // With --port each turn of the loop returns, so this is reached only when there was no port to
    // try.
    if (!request.port.isEmpty()) return failure(QStringLiteral("the tool does not answer on %1").arg(request.port));
    // No tool was found, but a port that refused access may be the one it is on, so that is told
    // rather than a plain "not found".
    if (!deniedPort.isEmpty()) {
        const int status = failure(QStringLiteral("no port with the tool found; %1 exists but cannot be opened: %2")
                                       .arg(devicePath(deniedPort), describeOpenFailure(denial)));
        adviseAccess();
        return status;
    }
    return failure(QStringLiteral("no port with the tool found (see drelvo-cli ports)"));
}

// Relies on detection.cause as detectModel() left it.
int CommandRun::noDriver(Output o) {
    // Silence on the line is no driver; anything else is a driver (or a tool) that failed.
    const bool silent = detection.cause == ExchangeFailure::Silent;
    if (request.json) {
        o.set("result", "failed");
        o.set("failure", failureName(detection.cause));
        print(o);
    }
    return failure(silent ? QStringLiteral("no driver answers")
                          : failureMessage(detection.cause, QStringLiteral("the product index read")));
}

int CommandRun::detectModel(bool allowUpdateMode) {
    detection = session->detect();
    // Asked before the outcome is looked at, so that an interrupted detection exits as stopped and
    // not as a missing driver.
    if (session->stopRequested()) return stoppedAt(QStringLiteral("during detection"));
    // A model given in the request wins over the detected one, also where the two differ.
    model = request.model ? request.model : detection.model;
    // A driver in update mode does not tell its model: taken as the detection dialog proposes it.
    if (!model && detection.mode == Detection::Update) model = DriverModel::TX3;
    if (detection.mode == Detection::NoDriver) return noDriver();
    if (detection.mode == Detection::Update && !allowUpdateMode)
        return failure(QStringLiteral("the driver is in update mode (see drelvo-cli flash)"));
    // Reached with a driver that answered in normal operation, or in update mode where the caller
    // allows it; past this line `model` is set, and callers dereference it unchecked.
    if (!model) return failure(QStringLiteral("the driver's product index names no known model (give --model)"));
    return ExitOk;
}
