/*
 * Takes one detected driver through an optional firmware flash, the claim of its number and
 * address and the write of its settings, and turns the outcome into a DriverRecord. The settings
 * are first expanded by addressSpan and addressedValues, and the row's values then follow that
 * expanded list index by index. Once the claim has succeeded, every way out goes through one
 * closing step that sets the verdict, the failed step and the duration. A driver that is not to be
 * programmed gets its row from refusedDriver instead.
 */
#include "programdriver.h"

#include "productionrun.h"
#include "serialport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>

namespace {
bool isAddress(const ParameterValue& v) {
    return v.parameter->name == QLatin1String("address");
}

// An absent value gives an empty text, so it can't be mistaken for a zero.
QString valueText(const ParameterValue& v, std::optional<int> value) {
    return value ? v.parameter->valueText(*value) : QString();
}

QString versionText(std::optional<int> version) {
    return version ? QString::number(*version) : QString();
}

// The record's failed step: how the exchange failed, and where.
QString failedAt(ExchangeFailure how, const QString& where) {
    switch (how) {
    case ExchangeFailure::Refused:
        return QStringLiteral("refused at ") + where;
    case ExchangeFailure::Garbled:
        return QStringLiteral("garbled answer at ") + where;
    case ExchangeFailure::Vanished:
        return QStringLiteral("the tool was disconnected at ") + where;
    // A failure that carries no cause of its own reads as no answer too.
    case ExchangeFailure::Silent:
    case ExchangeFailure::None:
        break;
    }
    return QStringLiteral("no answer at ") + where;
}
} // namespace

QVector<ParameterValue> addressedValues(const QVector<ParameterValue>& settings, int span, int address) {
    QVector<ParameterValue> values;
    bool addressed = false;
    for (const ParameterValue& v : settings) {
        if (!isAddress(v)) {
            values << v;
            continue;
        }
        // Only the first address entry is expanded, in its own place; later ones are dropped. With
        // span 4 and address 9 it becomes channels 0 to 3 with addresses 9 to 12.
        if (addressed) continue;
        addressed = true;
        for (int i = 0; i < span; ++i)
            values << ParameterValue{v.parameter, i, address + i};
    }
    return values;
}

QString recordColumnName(const ParameterValue& v) {
    // A negative channel means the value has none. Channels count from 0 but are named from 1 in
    // two digits: channel 0 gives CH01, channel 11 gives CH12.
    return v.channel < 0
               ? v.parameter->name
               : QStringLiteral("%1 CH%2").arg(v.parameter->name).arg(v.channel + 1, 2, 10, QChar('0'));
}

int addressSpan(const ProductionSetup& setup) {
    // A mode entry without a value counts as 0 and leaves the span at 1.
    for (const ParameterValue& v : setup.settings)
        if (v.parameter->name == QLatin1String("address-mode") && v.value.value_or(0) == 1)
            return modelInfo(setup.model).channelCount();
    return 1;
}

std::optional<ProgrammedDriver>
programDriver(DriverSession& session, const SerialPort& link, const ProductionSetup& setup, const Detection& found,
              const std::function<std::optional<std::pair<int, int>>()>& claim,
              const std::function<void(const QString&)>& step) {
    QElapsedTimer clock;
    clock.start();
    // Each driver starts at the production's pace, whatever the one before needed.
    session.setPace(setup.pace);
    ProgrammedDriver out;
    DriverRecord& r = out.record;
    r.time = QDateTime::currentDateTimeUtc();
    r.model = modelInfo(setup.model).name;
    r.productIndex = found.productIndex ? QString::number(*found.productIndex) : QString();
    // Both start out equal; only a flash that ended in Done replaces the second.
    r.firmwareBefore = r.firmwareAfter = versionText(found.firmwareVersion);
    // A failure that found the tool gone says so: the driver did nothing wrong.
    const auto cause = [&link](const QString& otherwise) {
        return link.isPortOpen() ? otherwise : QStringLiteral("the tool was disconnected");
    };
    // Returns a copy of `out`, so the row's values and failedValue must be set before this is
    // called.
    const auto finish = [&](bool passed, const QString& failedStep) {
        r.passed = passed;
        r.failedStep = failedStep;
        r.durationMs = clock.elapsed();
        return out;
    };

    std::optional<FlashReport> flashed;
    // A driver that reported no version compares unequal to the wanted number, so it is flashed as
    // well.
    if (setup.firmware && found.firmwareVersion != setup.firmware->version) {
        step(QStringLiteral("Updating the firmware..."));
        flashed = session.flash(setup.model, setup.firmware->image, setup.firmware->programInfo,
                                FlashKind::Application, false);
    }
    // A driver whose update failed takes its number and address too, so that its row says
    // which it was; a station gives the address back with the failure.
    const auto claimed = claim();
    if (!claimed) return std::nullopt;
    std::tie(r.number, r.address) = *claimed;
    if (flashed) {
        if (flashed->outcome != Outcome::Done) return finish(false, cause(QStringLiteral("firmware update")));
        // Done alone is not enough: the driver must also answer in normal mode. The version is
        // stored before that check, so a failed row shows it too.
        const Detection after = session.detect();
        r.firmwareAfter = versionText(after.firmwareVersion);
        if (after.mode != Detection::Normal) return finish(false, cause(QStringLiteral("firmware update")));
    }

    const QVector<ParameterValue> values = addressedValues(setup.settings, addressSpan(setup), r.address);
    // One entry per expanded setting, in the same order, because the loop over the states below
    // pairs them by index.
    for (const ParameterValue& v : values)
        r.values << DriverRecord::Value{valueText(v, v.value), {}};
    step(setup.verify ? QStringLiteral("Writing and reading back...") : QStringLiteral("Writing..."));
    // At the fast pace the values are verified even when the setup does not ask for it.
    const WriteReport written = session.write(setup.model, values, false, setup.verify || setup.pace == Pace::Fast);
    // As written only what the driver acknowledged; read back only what it gave back.
    using State = WriteReport::State;
    for (int i = 0; i < values.size(); ++i) {
        // A value the report has no state for counts as not written.
        const State state = written.states.value(i, State::NotWritten);
        DriverRecord::Value& v = r.values[i];
        if (state == State::NotWritten) v.written = DriverRecord::NotWritten;
        if (state == State::NotApplicable) v.written = DriverRecord::NotApplicable;
        if (state == State::Verified) v.readBack = v.written;
    }
    if (written.outcome == Outcome::Done) return finish(true, {});
    const QString column = written.at ? recordColumnName(*written.at) : QString();
    if (written.outcome == Outcome::Differs) {
        // The parameter alone is not enough, since an address spread over several channels has one
        // entry for each.
        const auto same = [&](const ParameterValue& v) {
            return v.parameter == written.at->parameter && v.channel == written.at->channel;
        };
        const int at = int(std::find_if(values.begin(), values.end(), same) - values.begin());
        // The differing value was not Verified, so its read back is filled in here, before the
        // message below uses it.
        r.values[at].readBack = valueText(*written.at, written.readBack);
        out.failedValue = QStringLiteral("%1 written %2, read back %3")
                              .arg(column, valueText(*written.at, written.at->value), r.values[at].readBack);
        return finish(false, column);
    }
    if (written.outcome == Outcome::Stopped) return finish(false, QStringLiteral("stopped at %1").arg(column));
    // A closed port overrides the cause the write reported, so silence from a tool that was pulled
    // out reads as disconnected.
    return finish(false, failedAt(link.isPortOpen() ? written.cause : ExchangeFailure::Vanished, column));
}

// The model is tested first, so a recognised driver in update mode goes by its model name. No
// number or address is set, as none was claimed.
DriverRecord refusedDriver(const Detection& found, QString* what) {
    *what = found.model                         ? modelInfo(*found.model).name
            : found.mode == Detection::Update ? QStringLiteral("a driver in update mode")
                                              : QStringLiteral("a driver that was not recognised");
    DriverRecord r;
    r.time = QDateTime::currentDateTimeUtc();
    r.model = found.model ? modelInfo(*found.model).name : *what;
    r.productIndex = found.productIndex ? QString::number(*found.productIndex) : QString();
    r.firmwareBefore = r.firmwareAfter = versionText(found.firmwareVersion);
    r.refused = true;
    r.failedStep = QStringLiteral("another model");
    return r;
}
