/*
 * Turns an argument list into an exit status, either from the parser's own text or by running a
 * command.
 */
#include "cli.h"

#include "commandrun.h"
#include "request.h"

Cli::Cli(QTextStream& out, QTextStream& err, SimTool* sim)
    : out(out)
    , err(err)
    , givenSim(sim) {}

Cli::~Cli() = default;

int Cli::run(const QStringList& args) {
    const Parsed parsed = parseRequest(args);
    int status = parsed.status;
    if (!parsed.request) {
        (status == ExitOk ? out : err) << parsed.text;
    } else {
        CommandRun command(*parsed.request, out, err, givenSim);
        status = command.run(stopCurrent, stopped);
    }
    // The stopper points into the command, which is gone by now.
    stopCurrent = {};
    out.flush();
    err.flush();
    return status;
}

void Cli::stop() {
    stopped = true;
    if (stopCurrent) stopCurrent();
}
