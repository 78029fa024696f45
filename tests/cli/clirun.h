#pragma once

// drelvo-cli run in-process, on a simulated tool or on the system's ports, with what it printed.

#include "cli.h"
#include "simtool.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace {
struct Result {
    int status = -1;
    QString out;
    QString err;
};

// `meanwhile` gets the command line before it runs (to stop it from another thread, say).
Result runCli(SimTool* tool, const QStringList& args, const std::function<void(Cli&)>& meanwhile = {}) {
    Result r;
    QTextStream out(&r.out), err(&r.err);
    Cli cli(out, err, tool);
    if (meanwhile) meanwhile(cli);
    r.status = cli.run(args);
    return r;
}
} // namespace
