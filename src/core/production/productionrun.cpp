#include "productionrun.h"

#include "firmwareinfo.h"
#include "frames.h"
#include "hexparser.h"
#include "productindex.h"
#include "serialport.h"
#include "timing.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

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
    plan = AddressPlan{this->setup.addressStart, this->setup.addressStep, addressSpan(this->setup)};
}

ProductionRun::~ProductionRun() = default;

QString ProductionRun::columnName(const ParameterValue& v) {
    return recordColumnName(v);
}

QVector<ParameterValue> ProductionRun::valuesFor(int address) const {
    return addressedValues(setup.settings, plan.span, address);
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

QString ProductionRun::run() {
    while (setup.count == 0 || done < setup.count) {
        if (!nextAddress())
            return QStringLiteral("The next driver's addresses would pass %1.").arg(AddressPlan::LastAddress);
        if (waitFor(true) == Presence::Stopped) return {};
        emit step(QStringLiteral("Checking the driver..."));
        const Detection found = session.detect();
        if (stopping) return {};
        if (found.mode == Detection::Normal && found.model == setup.model) {
            const std::optional<ProgrammedDriver> programmed = programDriver(
                session, link, setup, found,
                [this] { return std::make_optional(std::make_pair(nextNumber(), *nextAddress())); },
                [this](const QString& text) { emit step(text); });
            const DriverRecord& r = programmed->record;
            const QString& failedValue = programmed->failedValue;
            QString error;
            if (!record->append(r, &error)) return error;
            ++done;
            ++(r.passed ? passes : failures);
            emit driverDone(r, failedValue);
            if (stopping) return {};
        } else {
            QString what;
            const DriverRecord r = refusedDriver(found, &what);
            // The record accounts for every driver that was connected, this one too.
            QString error;
            if (!record->append(r, &error)) return error;
            emit refused(QStringLiteral("This is %1, not a %2: nothing was written.")
                             .arg(what, modelInfo(setup.model).name));
        }
        if (waitFor(false) == Presence::Stopped) return {};
    }
    return {};
}
