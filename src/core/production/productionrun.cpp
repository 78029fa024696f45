/*
 * Programs drivers one after another on one line: run() waits until a driver answers, has it
 * programmed or refuses it, records the outcome and waits until it is gone. prepare() must have
 * succeeded first, because run() uses the store it opened without checking for it. pause() waits
 * in a nested event loop, so requestStop() can be called meanwhile; it sets `stopping`, which
 * pause() and run() test. A vanished tool is kept in a flag of its own, `lost`, so that the two
 * endings can be told apart.
 */
#include "productionrun.h"

#include "firmwareinfo.h"
#include "firmwarerefusal.h"
#include "frames.h"
#include "hexparser.h"
#include "productindex.h"
#include "recordreach.h"
#include "serialport.h"
#include "timing.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTimer>

std::optional<ProductionSetup::Firmware> ProductionSetup::loadFirmware(const QString& path, DriverModel model,
                                                                       QString* error) {
    FirmwareFile file;
    // The check also fills `file`, which is used only once the refusal has come back empty.
    const QString refusal = firmwareRefusal(path, model, FlashKind::Application, &file);
    if (!refusal.isEmpty()) {
        // A sentence of its own in the production dialog.
        *error = refusal + QLatin1Char('.');
        return std::nullopt;
    }
    return Firmware{file.image, file.images.info, storedImageInfo(file.images.info, FlashKind::Application).version};
}

ProductionRun::ProductionRun(SerialPort& link, ProductionSetup setup, QObject* parent)
    : QObject(parent)
    , link(link)
    , setup(std::move(setup))
    , session(link) {
    // Through `this`, because the parameter of the same name has already been moved from.
    plan = AddressPlan{this->setup.addressStart, this->setup.addressStep, addressSpan(this->setup)};
    session.setPace(this->setup.pace);
    connect(&session, &DriverSession::paceFellBack, this, &ProductionRun::paceFellBack);
}

ProductionRun::~ProductionRun() = default;

QString ProductionRun::columnName(const ParameterValue& v) {
    return recordColumnName(v);
}

QVector<ParameterValue> ProductionRun::valuesFor(int address) const {
    return addressedValues(setup.settings, plan.span, address);
}

QString ProductionRun::prepare(const RunStart& start) {
    RunInfo info;
    info.station = QSysInfo::machineHostName();
    info.operatorName = start.operatorName;
    info.programVersion = start.programVersion;
    info.model = modelInfo(setup.model).name;
    info.profileSha256 = start.profileSha256;
    info.addressStart = plan.start;
    info.addressStep = plan.step;
    info.addressSpan = plan.span;
    // Only the names are wanted here; the plan's start merely serves as an address to build the
    // values with.
    for (const ParameterValue& v : valuesFor(plan.start))
        info.parameters << columnName(v);
    // A plan that cannot start is refused before anything is opened or created.
    if (start.join.kind == RunChoice::Kind::New) {
        // With start 505, step 4, span 4 and a count of 3, driver 3 would need 513 to 516, so the
        // run is refused: only 2 drivers fit.
        const QString refusal = plan.refusal(setup.count);
        if (!refusal.isEmpty()) return refusal;
    }
    QString error;
    store = RecordStore::open(setup.recordPath, info, start.join, &error, start.recordPassword);
    if (!store) return error;
    // From here on the store's plan holds, not the setup's, and valuesFor() uses its span. That is
    // why the plan is checked a second time.
    const RunInfo fixed = store->run();
    plan = AddressPlan{fixed.addressStart, fixed.addressStep, fixed.addressSpan};
    // A continued CSV record moves the plan's start; a joined run has handed out addresses already.
    return plan.refusal(start.join.kind == RunChoice::Kind::New ? setup.count : 0);
}

QString ProductionRun::continuation() const {
    return store ? store->continuation() : QString();
}

qint64 ProductionRun::runId() const {
    return store ? store->runId() : 0;
}

void ProductionRun::requestStop() {
    // The flag serves the code between waits, the session is told for its own work, and quit()
    // wakes a pause that would otherwise last its full time.
    stopping = true;
    session.requestStop();
    if (pausing) pausing->quit();
}

bool ProductionRun::pause(int ms) {
    // A stop that came before the pause found no loop to quit, so it is caught here.
    if (stopping) return false;
    QEventLoop loop;
    pausing = &loop;
    // The loop is the timer's context: if a stop ends the loop early, the pending call goes away
    // with it.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop is a local object, and requestStop() must not reach it after this function returns.
    pausing = nullptr;
    return !stopping;
}

bool ProductionRun::answers() {
    const Attempt a = link.exchangeOnce(frames::CMDReadProductIndex(), LookWait);
    if (a.failure == ExchangeFailure::Vanished) lost = true;
    // An unknown model's answer decodes too and counts as presence; run() has to see such a driver
    // in order to refuse it.
    return decodeProductIndex(a.answer).has_value();
}

ProductionRun::Presence ProductionRun::waitFor(bool present) {
    emit prompt(present ? QStringLiteral("Connect the next driver.")
                        : QStringLiteral("Disconnect the driver."));
    // The first look comes before any pause, so a driver that is already connected is noticed at
    // once.
    while (answers() != present) {
        // No driver comes or goes on a line whose tool is gone.
        if (lost) return Presence::Lost;
        if (!pause(timing().productionPollMs)) return Presence::Stopped;
    }
    return present ? Presence::Present : Presence::Absent;
}

QString ProductionRun::summary(const DriverRecord& r, const QString& failedValue) {
    const QString head = QStringLiteral("%1  driver %2, address %3")
                             .arg(r.passed ? "PASS" : "FAIL")
                             .arg(r.number)
                             .arg(r.address);
    if (r.passed) return head;
    return head + QStringLiteral(": ") + (failedValue.isEmpty() ? r.failedStep : failedValue);
}

QString ProductionRun::notRecorded(const DriverRecord& r, const QString& failedValue) {
    return QStringLiteral("Stopped before the record could be reached: driver %1 (%2) is not recorded.")
        .arg(r.number)
        .arg(summary(r, failedValue));
}

StoreResult ProductionRun::onRecord(const std::function<StoreResult()>& call) {
    // The waits go through pause(), so requestStop() cuts them short as well.
    const RecordReach reach{[this] { return store->reconnect(); }, [this](int ms) { return pause(ms); },
                            [this](bool away, const QString& text) { emit recordReach(away, text); }};
    return reach(call);
}

QString ProductionRun::run() {
    // Each return of run() goes through this, so the store is left whatever the reason for ending.
    const auto end = [this](const QString& why) {
        store->leave();
        return why;
    };
    while (setup.count == 0 || done < setup.count) {
        const Presence arrived = waitFor(true);
        if (arrived == Presence::Stopped) return end({});
        if (arrived == Presence::Lost) return end(toolLostText());
        emit step(QStringLiteral("Checking the driver..."));
        const Detection found = session.detect();
        // Tested before the result is used: a detection that was cut short could otherwise go into
        // the record as a refused driver.
        if (stopping) return end({});
        if (session.portLost()) return end(toolLostText());
        if (found.mode == Detection::Normal && found.model == setup.model) {
            // The driver's place is taken as its write begins, from the plan that every station
            // on the record shares.
            std::optional<DriverSlot> taken;
            StoreResult claimed;
            const std::optional<ProgrammedDriver> programmed = programDriver(
                session, link, setup, found,
                [&]() -> std::optional<std::pair<int, int>> {
                    // The outcome stays in `claimed` and `taken`, outside the callback, because
                    // returning nothing does not say whether the record failed or the addresses
                    // ran out.
                    claimed = onRecord([&] { return store->take(&taken); });
                    if (!claimed.ok() || !taken) return std::nullopt;
                    current = taken;
                    return std::make_pair(taken->number, taken->address);
                },
                [this](const QString& text) { emit step(text); });
            if (!programmed) {
                // A failed claim during a stop is not an error of its own, so the run then ends
                // with an empty text.
                if (!claimed.ok()) return end(stopping ? QString() : claimed.error);
                return end(
                    QStringLiteral("The next driver's addresses would pass %1.").arg(AddressPlan::LastAddress));
            }
            const DriverRecord& r = programmed->record;
            const QString& failedValue = programmed->failedValue;
            // Its rows are committed before its result is shown, the record out of reach or not.
            const StoreResult result = onRecord([&] { return store->append(r); });
            // Cleared before the result is examined, so slot() names no driver once the write is
            // over, even if the run ends here.
            current.reset();
            if (!result.ok())
                return end(result.kind == StoreResult::Kind::Unreachable ? notRecorded(r, failedValue)
                                                                           : result.error);
            // Failed drivers count towards the total as well: with a count of 3, two passes and
            // one failure end the run. Refused drivers do not.
            ++done;
            ++(r.passed ? passes : failures);
            emit driverDone(r, failedValue);
            // A stop takes effect only now, after the finished driver has been recorded and
            // reported.
            if (stopping) return end({});
            if (session.portLost()) return end(toolLostText());
        } else {
            QString what;
            // This branch takes no slot, so a refused driver uses up neither a number nor an
            // address.
            const DriverRecord r = refusedDriver(found, &what);
            // The record accounts for every driver that was connected, this one too.
            const StoreResult result = onRecord([&] { return store->append(r); });
            if (!result.ok()) return end(stopping ? QString() : result.error);
            emit refused(QStringLiteral("This is %1, not a %2: nothing was written.")
                             .arg(what, modelInfo(setup.model).name));
        }
        // Without this wait the next round would find the same driver still connected and program
        // it again.
        const Presence gone = waitFor(false);
        if (gone == Presence::Stopped) return end({});
        if (gone == Presence::Lost) return end(toolLostText());
    }
    return end({});
}

QString ProductionRun::toolLostText() {
    // Set here too, since the session may be the one that noticed the loss; toolLost() then agrees
    // with the text.
    lost = true;
    return QStringLiteral("The tool was disconnected.");
}
