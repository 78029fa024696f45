// drelvo-cli's settle command: how long the driver on the line takes to store a write.

#include "commandrun.h"
#include "models.h"
#include "settlesearch.h"

int runSettle(CommandRun& run) {
    // A status other than 0 ends the command at once. Both steps must succeed first, because the
    // link and the model are dereferenced below.
    if (const int status = run.connectTool()) return status;
    if (const int status = run.detectModel(false)) return status;
    const ModelInfo& info = modelInfo(*run.model);
    run.err << "drelvo-cli: writing the CH01 address away and back, waiting 0 to " << run.request.settleUpToMs
            << " ms before each read\n";
    // Shows the notice before the search starts, as that can take a while.
    run.err.flush();
    const SettleSearch found = searchSettle(*run.link, *run.model, run.request.settleUpToMs);
    Output o;
    o.set("model", info.word);
    o.set("assumed-ms", info.settleMs);
    if (found.settleMs) {
        o.set("settle-ms", *found.settleMs);
        o.line("settle", QStringLiteral("%1 ms").arg(*found.settleMs));
    }
    o.line("assumed", QStringLiteral("%1 ms (the model table's, which --pace fast waits)").arg(info.settleMs));
    // Reported only when the exchanges themselves worked; otherwise the failure below is the
    // answer.
    if (found.cause == ExchangeFailure::None) o.set("address-restored", found.restored);
    o.set("result", found.settleMs && found.restored ? "done" : "failed");
    if (found.cause != ExchangeFailure::None)
        return run.failedExchange(found.cause, QStringLiteral("the address of CH01"), o);
    run.print(o);
    // Comes before the missing settle time: a driver left with another address matters more to the
    // user.
    if (!found.restored)
        return run.failure(QStringLiteral("the address %1 could not be written back to CH01: check it").arg(found.original));
    if (!found.settleMs)
        return run.failure(QStringLiteral("no wait up to %1 ms verified every time").arg(run.request.settleUpToMs));
    // Only a remark: the measurement succeeded, so the status stays ExitOk.
    if (*found.settleMs > info.settleMs)
        run.err << "drelvo-cli: this driver needs longer than the " << info.settleMs
                << " ms the fast pace waits: it will fall back to the windows' pace\n";
    return ExitOk;
}
