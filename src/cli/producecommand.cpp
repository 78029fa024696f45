// drelvo-cli's production command: produce.

#include "commandrun.h"
#include "driverline.h"
#include "productionrun.h"
#include "simtool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <utility>

// Checks the profile, the firmware and the plan before connecting, then runs the production with
// its signals wired to the two streams. Requests for a station go to runStation() instead.
int runProduce(CommandRun& cmd, std::function<void()>& stopCurrent, const bool& stopRequested) {
    const Request& r = cmd.request;
    if (r.station()) return runStation(cmd, stopCurrent, stopRequested);
    const DriverModel model = *r.knownModel();
    ProductionSetup setup;
    setup.model = model;
    const std::optional<QVector<ParameterValue>> settings = DriverSession::profileValues(r.path, model);
    if (!settings) return cmd.usage(QStringLiteral("cannot read %1").arg(r.path));
    setup.settings = *settings;
    setup.addressStart = r.addressStart;
    // Without a step given, addresses advance by the model's channel count: 4 channels give a step
    // of 4.
    setup.addressStep = r.addressStep.value_or(modelInfo(model).channelCount());
    setup.count = r.count;
    setup.recordPath = r.record;
    setup.verify = r.verify;
    setup.pace = r.pace;
    RunStart start;
    if (!r.joinRun.isEmpty()) start.join = *RunChoice::parse(r.joinRun);
    start.programVersion = QCoreApplication::applicationVersion();
    {
        QFile profile(r.path);
        if (!profile.open(QIODevice::ReadOnly)) return cmd.usage(QStringLiteral("cannot read %1").arg(r.path));
        // Taken over the file's raw bytes, so an edit that leaves the values alone still changes
        // the hash.
        start.profileSha256 =
            QString::fromLatin1(QCryptographicHash::hash(profile.readAll(), QCryptographicHash::Sha256).toHex());
    }
    if (!r.firmware.isEmpty()) {
        QString error;
        setup.firmware = ProductionSetup::loadFirmware(r.firmware, model, &error);
        if (!setup.firmware) return cmd.usage(error);
    }
    // The setup is moved into the run and must not be read after this.
    ProductionRun run(*cmd.link, std::move(setup));
    const QString refusal = run.prepare(start);
    if (!refusal.isEmpty()) return cmd.usage(refusal);
    if (const int status = cmd.connectTool()) return status;
    if (!run.continuation().isEmpty()) cmd.err << run.continuation() << '\n';
    // The run's number, for a second station to join it.
    if (run.runId() > 0) cmd.err << "run " << run.runId() << '\n' << Qt::flush;
    // Replaces the session's stopper that CommandRun::run() set. It refers to the local `run`, so
    // it is cleared once the run has ended.
    stopCurrent = [&run] { run.requestStop(); };
    // A stop during the preparation or the connecting reached only the session, so the run is told
    // here.
    if (stopRequested) run.requestStop();

    QObject::connect(&run, &ProductionRun::prompt, [&cmd](const QString& text) {
        cmd.err << text << '\n' << Qt::flush;
    });
    QString fellBack; // why the driver in programming left the fast pace
    QObject::connect(&run, &ProductionRun::paceFellBack, [&cmd, &fellBack](const QString& why) {
        fellBack = why;
        cmd.err << "drelvo-cli: " << why << "; this driver goes on at the windows' pace\n" << Qt::flush;
    });
    QObject::connect(&run, &ProductionRun::refused, [&cmd](const QString& text) {
        cmd.err << text << '\n' << Qt::flush;
    });
    QObject::connect(&run, &ProductionRun::recordReach, [&cmd](bool, const QString& text) {
        cmd.err << text << '\n' << Qt::flush;
    });
    if (SimTool* sim = cmd.sim) {
        // On the simulated tool the program plays the person at the line too: a driver like the
        // one it started with is connected when asked for, and taken away when asked to.
        const SimDriver pattern = sim->driver();
        // The prompt is told apart by its exact wording: this one text takes the driver away, and
        // any other connects one. A change to the text in ProductionRun must be made here too.
        QObject::connect(&run, &ProductionRun::prompt, [sim, pattern](const QString& text) {
            const bool connect = text != QLatin1String("Disconnect the driver.");
            sim->setDrivers(pattern.model, connect ? 1 : 0);
            if (connect) sim->setDriver(0, pattern);
        });
    }
    QObject::connect(&run, &ProductionRun::driverDone,
                     [&cmd, &run, &fellBack](const DriverRecord& r, const QString& failedValue) {
                         cmd.err << ProductionRun::summary(r, failedValue) << '\n' << Qt::flush;
                         // Taken and emptied in one step, so that the next driver does not inherit
                         // this one's reason.
                         const QString why = std::exchange(fellBack, QString());
                         if (!cmd.request.json) return;
                         // The empty tool name leaves the "tool" key out.
                         const QJsonObject line = driverLine(r, run.valuesFor(r.address), run.runId(), {}, why);
                         cmd.out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n' << Qt::flush;
                     });
    const QString ended = run.run();
    stopCurrent = {};
    // With --json the totals are left out, so standard output holds one object per driver and
    // nothing else.
    if (!cmd.request.json) {
        Output o;
        o.line("passed", QString::number(run.passed()));
        o.line("failed", QString::number(run.failed()));
        o.print(cmd.out, false);
    }
    // The flag is a reference and shows a stop made during the run. It is asked first, so a
    // stopped run exits as stopped even if drivers failed: 3 passed and 1 failed reads "after 4
    // drivers".
    if (stopRequested) return cmd.stoppedAt(QStringLiteral("after %1 drivers").arg(run.passed() + run.failed()));
    if (run.toolLost()) return cmd.failure(failureMessage(ExchangeFailure::Vanished, {}));
    if (!ended.isEmpty()) {
        cmd.err << "drelvo-cli: " << ended << '\n';
        // The record failing ends the station as a failure; a plan that ran out of addresses does not.
        if (!ended.startsWith(QLatin1String("The next driver's addresses"))) return ExitFailed;
    }
    // A single failed driver is enough for ExitDiffers, which keeps it apart from a run that
    // itself broke off.
    return run.failed() > 0 ? ExitDiffers : ExitOk;
}

