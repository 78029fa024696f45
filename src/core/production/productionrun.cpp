#include "productionrun.h"

#include "ack.h"
#include "firmwareinfo.h"
#include "frames.h"
#include "hexparser.h"
#include "productindex.h"
#include "serialport.h"
#include "timing.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTimer>

namespace {
bool isAddress(const ParameterValue& v) {
    return v.parameter->name == QLatin1String("address");
}

bool multipleAddress(const QVector<ParameterValue>& settings) {
    for (const ParameterValue& v : settings)
        if (v.parameter->name == QLatin1String("address-mode")) return v.value.value_or(0) == 1;
    return false;
}

QString valueText(const ParameterValue& v, std::optional<int> value) {
    return value ? v.parameter->valueText(*value) : QString();
}
} // namespace

std::optional<ProductionSetup::Firmware> ProductionSetup::loadFirmware(const QString& path, DriverModel model,
                                                                       QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Could not read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const std::optional<HexImages> images = parseHexImages(file.readAll(), modelInfo(model).hexLayout);
    if (!images) {
        *error = QStringLiteral("%1 is not an Intel HEX file.").arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    if (!images->hasApp()) {
        *error = QStringLiteral("%1 holds no application image.").arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    return Firmware{images->app, images->info, storedImageInfo(images->info, FlashKind::Application).version};
}

ProductionRun::ProductionRun(SerialPort& link, ProductionSetup setup, QObject* parent)
    : QObject(parent)
    , link(link)
    , setup(std::move(setup))
    , session(link) {
    const int span = multipleAddress(this->setup.settings) ? modelInfo(this->setup.model).channelCount() : 1;
    plan = AddressPlan{this->setup.addressStart, this->setup.addressStep, span};
}

ProductionRun::~ProductionRun() = default;

QString ProductionRun::columnName(const ParameterValue& v) {
    return v.channel < 0
               ? v.parameter->name
               : QStringLiteral("%1 CH%2").arg(v.parameter->name).arg(v.channel + 1, 2, 10, QChar('0'));
}

QVector<ParameterValue> ProductionRun::valuesFor(int address) const {
    QVector<ParameterValue> values;
    bool addressed = false;
    for (const ParameterValue& v : setup.settings) {
        if (!isAddress(v)) {
            values << v;
            continue;
        }
        if (addressed) continue;
        // The address goes where the profile's address stood, for every channel it occupies.
        addressed = true;
        for (int i = 0; i < plan.span; ++i)
            values << ParameterValue{v.parameter, i, address + i};
    }
    return values;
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
    for (const ParameterValue& v : valuesFor(plan.start))
        info.parameters << columnName(v);
    // A plan that cannot start is refused before anything is opened or created.
    if (start.join.kind == RunChoice::Kind::New) {
        const QString refusal = plan.refusal(setup.count);
        if (!refusal.isEmpty()) return refusal;
    }
    QString error;
    store = RecordStore::open(setup.recordPath, info, start.join, &error);
    if (!store) return error;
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
    stopping = true;
    session.requestStop();
    if (pausing) pausing->quit();
}

bool ProductionRun::pause(int ms) {
    if (stopping) return false;
    QEventLoop loop;
    pausing = &loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    pausing = nullptr;
    return !stopping;
}

bool ProductionRun::answers() {
    return decodeProductIndex(link.SerialWriteWithoutRetry(frames::CMDReadProductIndex(), LookWait))
        .has_value();
}

ProductionRun::Presence ProductionRun::waitFor(bool present) {
    emit prompt(present ? QStringLiteral("Connect the next driver.")
                        : QStringLiteral("Disconnect the driver."));
    while (answers() != present)
        if (!pause(timing().productionPollMs)) return Presence::Stopped;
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

DriverRecord ProductionRun::program(const Detection& found, const DriverSlot& slot, QString* failedValue) {
    QElapsedTimer clock;
    clock.start();
    const int address = slot.address;
    const QVector<ParameterValue> values = valuesFor(address);
    DriverRecord r;
    r.time = QDateTime::currentDateTimeUtc();
    r.number = slot.number;
    r.model = modelInfo(setup.model).name;
    r.productIndex = found.productIndex ? QString::number(*found.productIndex) : QString();
    r.firmwareBefore = found.firmwareVersion ? QString::number(*found.firmwareVersion) : QString();
    r.firmwareAfter = r.firmwareBefore;
    r.address = address;
    for (const ParameterValue& v : values)
        r.values << DriverRecord::Value{valueText(v, v.value), {}};
    const auto finish = [&](bool passed, const QString& failedStep) {
        r.passed = passed;
        r.failedStep = failedStep;
        r.durationMs = clock.elapsed();
        return r;
    };

    if (setup.firmware && found.firmwareVersion != setup.firmware->version) {
        emit step(QStringLiteral("Updating the firmware..."));
        const FlashReport flashed = session.flash(setup.model, setup.firmware->image,
                                                  setup.firmware->programInfo, FlashKind::Application, false);
        if (flashed.outcome != Outcome::Done) return finish(false, QStringLiteral("firmware update"));
        const Detection after = session.detect();
        r.firmwareAfter = after.firmwareVersion ? QString::number(*after.firmwareVersion) : QString();
        if (after.mode != Detection::Normal) return finish(false, QStringLiteral("firmware update"));
    }

    emit step(setup.verify ? QStringLiteral("Writing and reading back...") : QStringLiteral("Writing..."));
    const WriteReport written = session.write(setup.model, values, false, setup.verify);
    // As written only what the driver acknowledged; read back only what it gave back.
    using State = WriteReport::State;
    for (int i = 0; i < values.size(); ++i) {
        const State state = written.states.value(i, State::NotWritten);
        DriverRecord::Value& v = r.values[i];
        if (state == State::NotWritten) v.written = DriverRecord::NotWritten;
        if (state == State::NotApplicable) v.written = DriverRecord::NotApplicable;
        if (state == State::Verified) v.readBack = v.written;
    }
    if (written.outcome == Outcome::Done) return finish(true, {});
    const QString column = written.at ? columnName(*written.at) : QString();
    if (written.outcome == Outcome::Differs) {
        const auto same = [&](const ParameterValue& v) {
            return v.parameter == written.at->parameter && v.channel == written.at->channel;
        };
        const int at = int(std::find_if(values.begin(), values.end(), same) - values.begin());
        r.values[at].readBack = valueText(*written.at, written.readBack);
        *failedValue = QStringLiteral("%1 written %2, read back %3")
                           .arg(column, valueText(*written.at, written.at->value), r.values[at].readBack);
        return finish(false, column);
    }
    if (written.outcome == Outcome::Stopped) return finish(false, QStringLiteral("stopped at %1").arg(column));
    return finish(false, QStringLiteral("no answer at %1").arg(column));
}

DriverRecord ProductionRun::refusal(const Detection& found, const QString& what) const {
    DriverRecord r;
    r.time = QDateTime::currentDateTimeUtc();
    r.model = found.model ? modelInfo(*found.model).name : what;
    r.productIndex = found.productIndex ? QString::number(*found.productIndex) : QString();
    r.firmwareBefore = r.firmwareAfter =
        found.firmwareVersion ? QString::number(*found.firmwareVersion) : QString();
    r.refused = true;
    r.failedStep = QStringLiteral("another model");
    return r;
}

StoreResult ProductionRun::onRecord(const std::function<StoreResult()>& call) {
    StoreResult result = call();
    if (result.kind != StoreResult::Kind::Unreachable) return result;
    emit recordReach(true, result.error + QStringLiteral(" No further driver is programmed until it is back."));
    for (;;) {
        if (!pause(timing().recordRetryMs)) return result;
        if (!store->reconnect()) continue;
        result = call();
        if (result.kind == StoreResult::Kind::Unreachable) continue;
        emit recordReach(false, QStringLiteral("The record can be reached again: production goes on."));
        return result;
    }
}

QString ProductionRun::run() {
    const auto end = [this](const QString& why) {
        store->leave();
        return why;
    };
    while (setup.count == 0 || done < setup.count) {
        if (waitFor(true) == Presence::Stopped) return end({});
        emit step(QStringLiteral("Checking the driver..."));
        const Detection found = session.detect();
        if (stopping) return end({});
        if (found.mode == Detection::Normal && found.model == setup.model) {
            // The driver's place is taken as its write begins, from the plan that every station
            // on the record shares.
            std::optional<DriverSlot> taken;
            StoreResult result = onRecord([&] { return store->take(&taken); });
            if (!result.ok()) return end(stopping ? QString() : result.error);
            if (!taken)
                return end(
                    QStringLiteral("The next driver's addresses would pass %1.").arg(AddressPlan::LastAddress));
            current = taken;
            QString failedValue;
            const DriverRecord r = program(found, *taken, &failedValue);
            // Its rows are committed before its result is shown, the record out of reach or not.
            result = onRecord([&] { return store->append(r); });
            current.reset();
            if (!result.ok())
                return end(result.kind == StoreResult::Kind::Unreachable
                               ? QStringLiteral("Stopped before the record could be reached: driver %1 (%2) is "
                                                "not recorded.")
                                     .arg(r.number)
                                     .arg(summary(r, failedValue))
                               : result.error);
            ++done;
            ++(r.passed ? passes : failures);
            emit driverDone(r, failedValue);
            if (stopping) return end({});
        } else {
            const QString what = found.model ? modelInfo(*found.model).name
                                 : found.mode == Detection::Update
                                     ? QStringLiteral("a driver in update mode")
                                     : QStringLiteral("a driver that was not recognised");
            // The record accounts for every driver that was connected, this one too.
            const DriverRecord r = refusal(found, what);
            const StoreResult result = onRecord([&] { return store->append(r); });
            if (!result.ok()) return end(stopping ? QString() : result.error);
            emit refused(QStringLiteral("This is %1, not a %2: nothing was written.")
                             .arg(what, modelInfo(setup.model).name));
        }
        if (waitFor(false) == Presence::Stopped) return end({});
    }
    return end({});
}
