// drelvo-cli's production command as a station: several tools at once, every driver traced to
// its unit.

#include "commandrun.h"
#include "driverline.h"
#include "qtdevice.h"
#include "simtool.h"
#include "station.h"
#include "version.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <poll.h>
#include <unistd.h>

namespace {
// The units typed or scanned on standard input, a line each. The wait for a line looks at the
// stop every tenth of a second, so that Ctrl+C is not held up by a scanner that has nothing to say.
class TypedUnits : public UnitSource {
public:
    // Hands out one line per call from the bytes gathered in `pending`, and reads more only when
    // no full line is waiting there. A line already buffered is returned before the stop is looked
    // at. An empty result means either a stop or the end of the input.
    std::optional<QString> next(const std::function<bool()>& stopping) override {
        for (;;) {
            const int end = pending.indexOf('\n');
            if (end >= 0) {
                // Decoding waits for the whole line, so a character whose UTF-8 bytes arrive in
                // two reads is not torn apart. Input that ends its lines with CR LF leaves a CR
                // behind, which is removed here.
                const QString line = QString::fromUtf8(pending.left(end)).remove(QLatin1Char('\r'));
                pending.remove(0, end + 1);
                if (line.trimmed().isEmpty()) continue; // an Enter alone identifies nothing
                return line;
            }
            // Text after the last newline still counts as a unit. It is cleared as it is handed
            // out, so the next call finds nothing left and returns empty.
            if (closed) {
                if (pending.trimmed().isEmpty()) return std::nullopt;
                const QString last = QString::fromUtf8(pending);
                pending.clear();
                return last;
            }
            if (stopping()) return std::nullopt;
            pollfd in{STDIN_FILENO, POLLIN, 0};
            // A wait that times out, or that a signal breaks off, goes round the loop again and so
            // reaches the stop check.
            if (::poll(&in, 1, 100) <= 0) continue;
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // Zero is the end of the input, and a failed read is taken the same way. The loop goes
            // round once more so that the branch for closed input can hand out what is left.
            if (n <= 0)
                closed = true;
            else
                pending.append(buffer, int(n));
        }
    }

private:
    QByteArray pending;
    bool closed = false;
};

// A null result means either that no list was asked for or that the list failed; only `error`
// tells the two apart, so the caller passes an empty string and checks it afterwards.
std::unique_ptr<UnitSource> unitSource(const QString& list, QString* error) {
    if (list.isEmpty()) return nullptr;
    if (list == QLatin1String("-")) return std::make_unique<TypedUnits>();
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1: %2").arg(list, file.errorString());
        return nullptr;
    }
    QStringList units;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
        if (!line.trimmed().isEmpty()) units << line;
    // Needs an error text of its own: a bare null would read as "no list given" and the station
    // would run without one.
    if (units.isEmpty()) {
        *error = QStringLiteral("%1 lists no unit").arg(list);
        return nullptr;
    }
    return std::make_unique<ListedUnits>(units);
}
} // namespace

// Fills in the setup, lets the station refuse it, connects its signals to the output, runs it, and
// turns the way it ended into an exit code. `stopCurrent` is set only while the station can take a
// stop.
int runStation(CommandRun& cmd, std::function<void()>& stopCurrent, const bool& stopRequested) {
    const Request& r = cmd.request;
    // Precondition: the request names a known model, since the result is used without a check.
    const DriverModel model = *r.knownModel();
    StationSetup setup;
    ProductionSetup& p = setup.production;
    p.model = model;
    const std::optional<QVector<ParameterValue>> settings = DriverSession::profileValues(r.path, model);
    if (!settings) return cmd.usage(QStringLiteral("cannot read %1").arg(r.path));
    p.settings = *settings;
    p.addressStart = r.addressStart;
    // Without a step in the request, the step is the model's channel count: 2 for a two-channel
    // model.
    p.addressStep = r.addressStep.value_or(modelInfo(model).channelCount());
    p.count = r.count;
    p.recordPath = r.record;
    p.verify = r.verify;
    p.pace = r.pace;
    if (!r.firmware.isEmpty()) {
        QString error;
        p.firmware = ProductionSetup::loadFirmware(r.firmware, model, &error);
        if (!p.firmware) return cmd.usage(error);
    }
    QString error;
    const std::unique_ptr<UnitSource> units = unitSource(r.unitList, &error);
    // Tests the error and not the pointer, because a null source is valid when no list was given.
    if (!error.isEmpty()) return cmd.usage(error);
    // The setup holds a plain pointer. `units` is declared before the station and is therefore
    // destroyed after it, an order that must stay.
    setup.units = units.get();
    setup.profilePath = r.path;
    setup.operatorName = r.operatorName;
    setup.programVersion = QString::fromLatin1(DrelvoVersion);
    if (!r.joinRun.isEmpty()) setup.join = *RunChoice::parse(r.joinRun);

    // Simulated tools: the first is the command's own, the others alike, each on a port of its
    // own. The program plays the person at each line: a driver like the first tool's is
    // connected when asked for, and taken away when asked to.
    std::vector<std::unique_ptr<SimTool>> extraSims;
    // Looks a tool up by port name. The pointers are not owned here: `extraSims` and the command
    // keep the tools alive for as long as the station uses them.
    QHash<QString, SimTool*> sims;
    if (cmd.sim) {
        sims.insert(cmd.sim->listPorts().value(0), cmd.sim);
        // Starts at 1 because the command's own tool is the first: three tools make that one plus
        // ttyUSB1 and ttyUSB2.
        for (int i = 1; i < r.tools; ++i) {
            extraSims.push_back(std::make_unique<SimTool>());
            const QString port = QStringLiteral("ttyUSB%1").arg(i);
            extraSims.back()->setPorts({{port, SimPortKind::Tool}});
            sims.insert(port, extraSims.back().get());
        }
        setup.tools = QStringList{cmd.sim->listPorts().value(0)};
        for (int i = 1; i < r.tools; ++i)
            setup.tools << QStringLiteral("ttyUSB%1").arg(i);
        // Copied before the run, since the line callback below changes the first tool's drivers
        // too and the pattern has to outlast that.
        const SimDriver pattern = cmd.sim->driver();
        setup.backend = [sims](const QString& port) { return simBackend(*sims.value(port)); };
        setup.line = [sims, pattern](const QString& port, bool wanted) {
            SimTool* sim = sims.value(port);
            sim->setDrivers(pattern.model, wanted ? 1 : 0);
            if (wanted) sim->setDriver(0, pattern);
        };
    } else {
        setup.tools = r.ports;
        setup.backend = [](const QString& port) { return pathBackend(port); };
    }

    Station station(std::move(setup));
    // Comes before the run number, the signals and the run itself, so a refused setup ends as a
    // usage error with no driver touched by `run`.
    const QString refusal = station.prepare();
    if (!refusal.isEmpty()) return cmd.usage(refusal);
    if (!station.continuation().isEmpty()) cmd.err << station.continuation() << '\n';
    // The run's number, for another station to join it.
    const qint64 run = station.runId();
    if (run > 0) cmd.err << "run " << run << '\n' << Qt::flush;
    stopCurrent = [&station] { station.requestStop(); };
    // A stop that came before the hook was set had nothing to call, so it is passed on now.
    if (stopRequested) station.requestStop();

    // Messages go to the error stream, which leaves standard output to the results and the JSON
    // lines.
    const auto say = [&cmd](const QString& tool, const QString& text) {
        cmd.err << tool << ": " << text << '\n' << Qt::flush;
    };
    QObject::connect(&station, &Station::prompt, say);
    QObject::connect(&station, &Station::refused, say);
    QObject::connect(&station, &Station::recordReach, [&cmd](bool, const QString& text) {
        cmd.err << text << '\n' << Qt::flush;
    });
    QHash<QString, QString> fellBack; // per tool: why its driver in programming left the fast pace
    QObject::connect(&station, &Station::paceFellBack,
                     [say, &fellBack](const QString& tool, const QString& why) {
                         fellBack.insert(tool, why);
                         say(tool, why + QStringLiteral("; this driver goes on at the windows' pace"));
                     });
    QObject::connect(&station, &Station::toolLeft,
                     [say](const QString& tool) { say(tool, QStringLiteral("the tool was disconnected")); });
    QObject::connect(&station, &Station::toolBack,
                     [say](const QString& tool) { say(tool, QStringLiteral("the tool is back")); });
    QStringList toolFailures;
    // An empty reason is an ordinary end and is not counted as a failure.
    QObject::connect(&station, &Station::toolEnded,
                     [say, &toolFailures](const QString& tool, const QString& why) {
                         if (why.isEmpty()) return;
                         say(tool, why);
                         toolFailures << tool;
                     });
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&station, &Station::driverDone,
                     [&](const QString& tool, const DriverRecord& d, const QString& failedValue) {
                         say(tool, ProductionRun::summary(d, failedValue));
                         // Taken out, not just looked up, and before the JSON check: the reason
                         // belongs to this driver alone and must not show up on the tool's next
                         // one.
                         const QString why = fellBack.take(tool);
                         if (!cmd.request.json) return;
                         const QJsonObject line = driverLine(d, station.valuesFor(d.address), run, tool, why);
                         cmd.out << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n' << Qt::flush;
                     });
    const QString ended = station.run();
    // The hook refers to the local station, so it is emptied before that goes out of scope.
    stopCurrent = {};
    if (!cmd.request.json) {
        Output o;
        o.line("passed", QString::number(station.passed()));
        o.line("failed", QString::number(station.failed()));
        const double hours = clock.elapsed() / 3.6e6;
        // 30 drivers in 20 minutes are 1,200,000 ms, a third of an hour, which gives 90. The test
        // for zero keeps a run that ends within a millisecond from dividing by zero.
        o.line("drivers per hour",
               hours > 0 ? QString::number(qRound((station.passed() + station.failed()) / hours))
                         : QStringLiteral("0"));
        if (!station.toolsGone().isEmpty())
            o.line("tools that left", station.toolsGone().join(QStringLiteral(", ")));
        o.print(cmd.out, false);
    } else if (!station.toolsGone().isEmpty()) {
        cmd.err << "tools that left: " << station.toolsGone().join(QStringLiteral(", ")) << '\n';
    }
    // A stop decides the exit code ahead of the failures below.
    if (stopRequested)
        return cmd.stoppedAt(QStringLiteral("after %1 drivers").arg(station.passed() + station.failed()));
    // The ending is told apart by the start of its text, so the station's wording and this prefix
    // must change together.
    if (!ended.isEmpty()) {
        cmd.err << "drelvo-cli: " << ended << '\n';
        // The record failing ends the station as a failure; a plan that ran out of addresses does not.
        if (!ended.startsWith(QLatin1String("The next driver's addresses"))) return ExitFailed;
    }
    // Failed only when as many tools ended with a reason as the station has; while one of several
    // tools ended well, the drivers' results decide.
    if (toolFailures.size() == station.tools().size()) return ExitFailed;
    return station.failed() > 0 ? ExitDiffers : ExitOk;
}
