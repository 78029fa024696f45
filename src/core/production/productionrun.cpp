#include "productionrun.h"

#include "ack.h"
#include "firmwareinfo.h"
#include "firmwarerefusal.h"
#include "frames.h"
#include "hexparser.h"
#include "productindex.h"
#include "serialport.h"
#include "timing.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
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
    FirmwareFile file;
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

QString ProductionRun::prepare() {
    QStringList columns;
    for (const ParameterValue& v : valuesFor(plan.start))
        columns << columnName(v);
    QString error;
    record = ProductionRecord::open(setup.recordPath, columns, &error);
    if (!record) return error;
    if (record->lastNumber() > 0) {
        firstNumber = record->lastNumber() + 1;
        plan.start = record->lastAddress() + plan.step;
    }
    return plan.refusal(setup.count);
}

QString ProductionRun::continuation() const {
    if (!record || record->lastNumber() == 0) return {};
    return QStringLiteral(
               "The record holds drivers up to %1 (address %2): the next is driver %3 at address %4.")
        .arg(record->lastNumber())
        .arg(record->lastAddress())
        .arg(firstNumber)
        .arg(plan.start);
}

std::optional<int> ProductionRun::nextAddress() const {
    return plan.addressOf(done + 1);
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

DriverRecord ProductionRun::program(const Detection& found, QString* failedValue) {
    QElapsedTimer clock;
    clock.start();
    const int address = *nextAddress();
    const QVector<ParameterValue> values = valuesFor(address);
    DriverRecord r;
    r.time = QDateTime::currentDateTimeUtc();
    r.number = nextNumber();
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

QString ProductionRun::recordRefusal(const Detection& found, const QString& what) {
    DriverRecord r;
    r.time = QDateTime::currentDateTimeUtc();
    r.model = found.model ? modelInfo(*found.model).name : what;
    r.productIndex = found.productIndex ? QString::number(*found.productIndex) : QString();
    r.firmwareBefore = r.firmwareAfter =
        found.firmwareVersion ? QString::number(*found.firmwareVersion) : QString();
    r.refused = true;
    r.failedStep = QStringLiteral("another model");
    QString error;
    return record->append(r, &error) ? QString() : error;
}

QString ProductionRun::run() {
    while (setup.count == 0 || done < setup.count) {
        if (!nextAddress())
            return QStringLiteral("The next driver's addresses would pass %1.").arg(AddressPlan::LastAddress);
        if (waitFor(true) == Presence::Stopped) return {};
        emit step(QStringLiteral("Checking the driver..."));
        const Detection found = session.detect();
        if (stopping) return {};
        if (found.mode == Detection::Normal && found.model == setup.model) {
            QString failedValue;
            const DriverRecord r = program(found, &failedValue);
            QString error;
            if (!record->append(r, &error)) return error;
            ++done;
            ++(r.passed ? passes : failures);
            emit driverDone(r, failedValue);
            if (stopping) return {};
        } else {
            const QString what = found.model ? modelInfo(*found.model).name
                                 : found.mode == Detection::Update
                                     ? QStringLiteral("a driver in update mode")
                                     : QStringLiteral("a driver that was not recognised");
            // The record accounts for every driver that was connected, this one too.
            const QString error = recordRefusal(found, what);
            if (!error.isEmpty()) return error;
            emit refused(QStringLiteral("This is %1, not a %2: nothing was written.")
                             .arg(what, modelInfo(setup.model).name));
        }
        if (waitFor(false) == Presence::Stopped) return {};
    }
    return {};
}
