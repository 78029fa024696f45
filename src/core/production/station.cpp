#include "station.h"

#include "frames.h"
#include "handover.h"
#include "productindex.h"
#include "programdriver.h"
#include "recordreach.h"
#include "serialport.h"
#include "timing.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QSysInfo>
#include <QThread>
#include <condition_variable>

std::optional<QString> ListedUnits::next(const std::function<bool()>&) {
    if (units.isEmpty()) return std::nullopt;
    return units.takeFirst();
}

// One tool of the station: its link, its session and its cycle, all in a thread of its own.
class StationTool : public QThread {
public:
    StationTool(Station& station, QString port)
        : station(station)
        , port(std::move(port)) {}

    // Any thread: the cycle ends after the exchange in flight.
    void requestStop() {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        wake.notify_all();
        if (session)
            QMetaObject::invokeMethod(session, handed([s = session] { s->requestStop(); }), Qt::QueuedConnection);
    }

protected:
    void run() override {
        SerialPort link(station.setup.backend(port));
        DriverSession own(link);
        own.setPace(station.setup.production.pace);
        QObject::connect(&own, &DriverSession::paceFellBack, [s = &station, p = port](const QString& why) {
            s->post([s, p, why] { emit s->paceFellBack(p, why); });
        });
        {
            std::lock_guard<std::mutex> lock(mutex);
            session = &own;
            if (stopping) own.requestStop();
        }
        const QString why = cycle(link, own);
        {
            std::lock_guard<std::mutex> lock(mutex);
            session = nullptr;
        }
        station.post([s = &station, p = port, why] { emit s->toolEnded(p, why); });
    }

private:
    enum class Look { Found, Over, Gone };

    bool stopped() {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }
    // Waits `ms`, or less when a stop comes. False when it did.
    bool pause(int ms) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
        return !stopping;
    }
    void say(void (Station::*signal)(const QString&, const QString&), const QString& text) {
        station.post([s = &station, signal, p = port, text] { emit(s->*signal)(p, text); });
    }

    // Looks for a driver until one answers (`present`) or none does.
    Look waitFor(SerialPort& link, bool present) {
        say(&Station::prompt, present ? QStringLiteral("Connect the next driver.")
                                      : QStringLiteral("Disconnect the driver."));
        if (station.setup.line) station.setup.line(port, present);
        for (;;) {
            const bool answered =
                decodeProductIndex(link.SerialWriteWithoutRetry(frames::CMDReadProductIndex(), ProductionRun::LookWait))
                    .has_value();
            if (!link.isPortOpen()) return Look::Gone;
            if (answered == present) return Look::Found;
            // The other tools may complete the run while this one waits for a driver.
            if (present && station.plan->done()) return Look::Over;
            if (!pause(timing().productionPollMs)) return Look::Over;
        }
    }

    // The tool has gone: says so, and waits until it answers again. False on a stop, or when the
    // other tools complete the run meanwhile.
    bool comeBack(SerialPort& link, DriverSession& session) {
        station.post([s = &station, p = port] {
            if (!s->gone.contains(p)) s->gone << p;
            emit s->toolLeft(p);
        });
        link.closePort();
        while (pause(timing().productionPollMs) && !station.plan->done()) {
            if (!link.openPort(port)) continue;
            if (session.checkTool() == ExchangeFailure::None) {
                station.post([s = &station, p = port] {
                    s->gone.removeAll(p);
                    emit s->toolBack(p);
                });
                return true;
            }
            link.closePort();
        }
        return false;
    }

    // Runs a call on the record until it gives an answer; while the database is out of reach this
    // tool begins no driver. False, the station told, when it cannot serve or a stop came first.
    bool onRecord(const std::function<StoreResult()>& call, const QString& notRecorded = {}) {
        const RecordReach reach{[this] { return station.record->reconnect(); }, [this](int ms) { return pause(ms); },
                                [this](bool away, const QString& text) { station.recordReached(away, text); }};
        const StoreResult result = reach(call);
        if (result.ok()) return true;
        if (result.kind == StoreResult::Kind::Failed)
            station.recordFailed(result.error);
        else if (!notRecorded.isEmpty())
            station.recordFailed(notRecorded);
        return false;
    }

    // Commits a driver's rows, named after this tool and `unit`.
    bool append(DriverRecord& r, const QString& unit, const QString& failedValue = {}) {
        r.tool = port;
        r.unit = unit;
        return onRecord([&] { return station.record->append(r); },
                        r.number > 0 ? ProductionRun::notRecorded(r, failedValue) : QString());
    }

    QString cycle(SerialPort& link, DriverSession& session) {
        if (!link.openPort(port)) return QStringLiteral("cannot open %1").arg(port);
        if (session.checkTool() != ExchangeFailure::None)
            return stopped() ? QString() : QStringLiteral("the tool does not answer on %1").arg(port);
        const ProductionSetup& setup = station.setup.production;
        StationPlan& plan = *station.plan;
        QString ended;
        // A driver takes its address as its write begins, and only while the station may still
        // need it; the address comes from the record's plan.
        const auto claim = [&]() -> std::optional<std::pair<int, int>> {
            for (;;) {
                const StationPlan::Claim c = plan.claim();
                if (c == StationPlan::Claim::Go) break;
                // Every pass still wanted is being written by another tool: one may fail.
                if (c == StationPlan::Claim::Done || !pause(timing().productionPollMs)) return std::nullopt;
            }
            std::optional<DriverSlot> taken;
            const bool answered = onRecord([&] { return station.record->take(&taken); });
            if (answered && taken) return std::make_pair(taken->number, taken->address);
            plan.finished(false);
            if (answered)
                ended = QStringLiteral("The next driver's addresses would pass %1.").arg(AddressPlan::LastAddress);
            return std::nullopt;
        };
        while (!stopped() && !plan.done()) {
            const Look look = waitFor(link, true);
            if (look == Look::Over) break;
            if (look == Look::Gone) {
                if (!comeBack(link, session)) break;
                continue;
            }
            say(&Station::step, QStringLiteral("Checking the driver..."));
            const Detection found = session.detect();
            if (stopped()) break;
            if (!link.isPortOpen()) {
                if (!comeBack(link, session)) break;
                continue;
            }
            if (found.mode != Detection::Normal || found.model != setup.model) {
                QString what;
                DriverRecord r = refusedDriver(found, &what);
                if (!append(r, {})) break;
                say(&Station::refused, QStringLiteral("This is %1, not a %2: nothing was written.")
                                           .arg(what, modelInfo(setup.model).name));
            } else {
                QString unit;
                if (UnitSource* units = station.setup.units) {
                    say(&Station::prompt, QStringLiteral("Identify the unit."));
                    std::optional<QString> next;
                    {
                        // One tool at a time takes a unit, so that the lines go out in order.
                        std::lock_guard<std::mutex> lock(station.unitMutex);
                        next = units->next([this] { return stopped(); });
                    }
                    if (!next) break; // the list has ended, and with it the run
                    unit = *next;
                }
                const std::optional<ProgrammedDriver> programmed = programDriver(
                    session, link, setup, found, claim, [this](const QString& text) { say(&Station::step, text); });
                if (!programmed) break;
                DriverRecord r = programmed->record;
                // Its rows are committed before its result is shown, the record out of reach or not.
                const bool recorded = append(r, unit, programmed->failedValue);
                plan.finished(recorded && r.passed);
                if (!recorded) break;
                station.post([s = &station, p = port, r, v = programmed->failedValue] {
                    ++(r.passed ? s->passes : s->failures);
                    emit s->driverDone(p, r, v);
                });
            }
            if (stopped()) break;
            if (!link.isPortOpen() || waitFor(link, false) == Look::Gone) {
                if (!comeBack(link, session)) break;
            }
        }
        return ended;
    }

    Station& station;
    const QString port;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    DriverSession* session = nullptr; // lives in this thread while the cycle runs
};

Station::Station(StationSetup setup, QObject* parent)
    : QObject(parent)
    , setup(std::move(setup)) {}

Station::~Station() {
    requestStop();
    for (const auto& t : running)
        t->wait();
}

QVector<ParameterValue> Station::valuesFor(int address) const {
    return addressedValues(setup.production.settings, addressSpan(setup.production), address);
}

QString Station::prepare() {
    const ProductionSetup& p = setup.production;
    if (setup.tools.isEmpty()) return QStringLiteral("The station has no tool.");
    if (setup.tools.removeDuplicates() > 0) return QStringLiteral("A tool is named twice.");
    QFile profile(setup.profilePath);
    if (!profile.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not read %1: %2").arg(setup.profilePath, profile.errorString());
    RunInfo info;
    info.station = QSysInfo::machineHostName();
    info.operatorName = setup.operatorName;
    info.programVersion = setup.programVersion;
    info.model = modelInfo(p.model).name;
    info.profileSha256 =
        QString::fromLatin1(QCryptographicHash::hash(profile.readAll(), QCryptographicHash::Sha256).toHex());
    info.addressStart = p.addressStart;
    info.addressStep = p.addressStep;
    info.addressSpan = addressSpan(p);
    for (const ParameterValue& v : valuesFor(p.addressStart))
        info.parameters << recordColumnName(v);
    info.traced = true;
    const bool fresh = setup.join.kind == RunChoice::Kind::New;
    // A plan that cannot start is refused before anything is opened or created.
    if (fresh) {
        const QString refusal = AddressPlan{info.addressStart, info.addressStep, info.addressSpan}.refusal(p.count);
        if (!refusal.isEmpty()) return refusal;
    }
    record = std::make_unique<RecordWriter>();
    const QString error = record->open(p.recordPath, info, setup.join, setup.recordPassword);
    if (!error.isEmpty()) return error;
    plan = std::make_unique<StationPlan>(p.count);
    // A continued CSV record moves the plan's start; a joined run has handed out addresses already.
    const RunInfo& fixed = record->run();
    return AddressPlan{fixed.addressStart, fixed.addressStep, fixed.addressSpan}.refusal(fresh ? p.count : 0);
}

QString Station::continuation() const {
    return record ? record->continuation() : QString();
}

qint64 Station::runId() const {
    return record ? record->runId() : 0;
}

void Station::post(std::function<void()> f) {
    QMetaObject::invokeMethod(this, handed(std::move(f)), Qt::QueuedConnection);
}

void Station::recordFailed(const QString& error) {
    {
        std::lock_guard<std::mutex> lock(endMutex);
        if (lastWord.isEmpty()) lastWord = error;
    }
    requestStop();
}

void Station::recordReached(bool away, const QString& text) {
    std::lock_guard<std::mutex> lock(endMutex);
    if (recordAway == away) return;
    recordAway = away;
    post([this, away, text] { emit recordReach(away, text); });
}

void Station::requestStop() {
    std::lock_guard<std::mutex> lock(endMutex);
    stopAsked = true;
    for (const auto& t : running)
        t->requestStop();
}

QString Station::run() {
    {
        std::lock_guard<std::mutex> lock(endMutex);
        for (const QString& port : setup.tools) {
            running.push_back(std::make_unique<StationTool>(*this, port));
            running.back()->setObjectName(QStringLiteral("tool ") + port);
            if (stopAsked) running.back()->requestStop();
        }
    }
    QEventLoop loop;
    int ended = 0;
    for (const auto& t : running)
        connect(t.get(), &QThread::finished, &loop, [&] {
            if (++ended == int(running.size())) loop.quit();
        });
    // The reasons the tools give for ending early, the first one kept.
    connect(this, &Station::toolEnded, &loop, [this](const QString&, const QString& why) {
        std::lock_guard<std::mutex> lock(endMutex);
        if (lastWord.isEmpty() && why.startsWith(QLatin1String("The next driver"))) lastWord = why;
    });
    for (const auto& t : running)
        t->start();
    loop.exec();
    for (const auto& t : running)
        t->wait();
    record->leave();
    std::lock_guard<std::mutex> lock(endMutex);
    return lastWord;
}
