// drelvo-cli's value commands: read, write, apply, save.

#include "addonvalues.h"
#include "models.h"
#include "commandrun.h"
#include "valueforms.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTime>

namespace {
// Prints what a write or an apply did, and says how it ended. `then`, when given, goes on after a
// write that succeeded, with the output and the written values so far, and ends the command.
int report(CommandRun& run, const QVector<ParameterValue>& values, const WriteReport& report,
           const std::function<int(Output&, QJsonArray&)>& then = {}) {
    // A broadcast is not marked as verified, whatever the request says about verifying.
    const bool verified = run.request.verify && !run.request.broadcast;
    Output o;
    QJsonArray written;
    // `written` counts from the front of `values`, so the report must come from a write that took
    // them in this order.
    for (int i = 0; i < report.written; ++i) {
        const ParameterValue& v = values.at(i);
        const Parameter& p = *v.parameter;
        QJsonObject w{{"name", p.name}, {"value", *v.value}, {"verified", verified}};
        // Channels count from 0 inside the program and from 1 in the output.
        if (p.perChannel) w.insert("channel", v.channel + 1);
        written.append(w);
        o.line(valueName(p.name, p.perChannel ? v.channel : -1),
               p.valueText(*v.value) + (verified ? QStringLiteral(" (verified)") : QString()));
    }
    // The follow-up runs only after a complete write, so a parameter that failed or differed keeps
    // the add-on settings from being written. It takes over setting the result and printing, which
    // is why this returns before either is done.
    if (then && report.outcome == Outcome::Done) return then(o, written);
    o.set("written", written);
    o.set("result", outcomeName(report.outcome));
    QString where;
    if (report.at) {
        const ParameterValue& at = *report.at;
        where = valueName(at.parameter->name, at.parameter->perChannel ? at.channel : -1);
        o.set("at", QJsonObject{{"name", at.parameter->name},
                                {"value", *at.value},
                                {"channel", at.parameter->perChannel ? QJsonValue(at.channel + 1) : QJsonValue()}});
    }
    // Present when a value was read back, in particular for the Differs case below, which uses
    // both it and `at` unchecked.
    if (report.readBack) o.set("read-back", *report.readBack);
    if (report.outcome == Outcome::Failed) o.set("failure", failureName(report.cause));
    run.print(o);
    switch (report.outcome) {
    case Outcome::Done:
        return ExitOk;
    case Outcome::Stopped:
        // The place matters after a stop: `atWritten` tells a value that was sent but not
        // confirmed from one that was not sent. The count covers finished writes only.
        return run.stoppedAt(QStringLiteral("at %1 (%2); %3 of %4 writes done")
                                 .arg(where, report.atWritten ? "written, not read back" : "not written")
                                 .arg(report.written)
                                 .arg(values.size()));
    case Outcome::Differs:
        run.err << "drelvo-cli: " << where << " read back " << *report.readBack << ", written " << *report.at->value
                << '\n';
        return ExitDiffers;
    case Outcome::Failed:
        // Leaves the switch for the failure message at the end, which names the value where the
        // write broke off.
        break;
    }
    return run.failure(failureMessage(report.cause, QStringLiteral("the write of %1").arg(where)));
}

// How a value that a read did not get is shown: why its read failed, or that it was not read.
QString missingText(ExchangeFailure how) {
    // These texts are also what `notRead` in valueforms.cpp recognises when a saved read is
    // loaded. A text changed or added here has to be changed there too, or it would be taken for a
    // value to write.
    switch (how) {
    case ExchangeFailure::Silent:
        return QStringLiteral("(no answer)");
    case ExchangeFailure::Refused:
        return QStringLiteral("(refused)");
    case ExchangeFailure::Garbled:
        return QStringLiteral("(garbled answer)");
    // Neither says anything about this one value: no exchange failed for it, or the port went
    // away.
    case ExchangeFailure::None:
    case ExchangeFailure::Vanished:
        break;
    }
    return QStringLiteral("(not read)");
}

// The add-on settings as `read --addon` prints them; a value it lacks shows `missing`.
void printAddon(const AddonSettings& s, const QString& missing, Output& o) {
    // Collects the JSON object while the text lines go straight to the output; both come from
    // `put`, so they show the same settings under the same names.
    QJsonObject j;
    // A missing value becomes null in the JSON and the `missing` text in the line, so the setting
    // keeps its place in both.
    const auto put = [&](const Item& item, std::optional<qint64> v) {
        const QString name = addonName(item);
        j.insert(name, v ? addonValueJson(item, *v) : QJsonValue());
        o.line(name, v ? addonValueText(item, *v) : missing);
    };
    // Brings the differently typed optionals to the one type `put` takes, keeping an empty one
    // empty.
    const auto opt = [](const auto& v) { return v ? std::optional<qint64>(qint64(*v)) : std::nullopt; };
    // The switch becomes 0 or 1, the positions of "off" and "on" in the words of its kind.
    put({QStringLiteral("clo-switch")}, s.cloOn ? std::optional<qint64>(*s.cloOn ? 1 : 0) : std::nullopt);
    for (int i = 0; i < s.cloHours.size(); ++i) {
        put({QStringLiteral("clo-time"), i}, opt(s.cloHours[i]));
        put({QStringLiteral("clo-level"), i}, opt(s.cloPercent[i]));
    }
    for (int i = 0; i < s.counterSeconds.size(); ++i)
        put({QStringLiteral("counter"), i}, opt(s.counterSeconds[i]));
    put({QStringLiteral("std-mode")}, opt(s.stdModeIndex));
    // Unlike the other settings, this one is left out altogether when it has no value, instead of
    // being shown as missing.
    if (s.midnightShift) put({QStringLiteral("std-midnight-shift")}, *s.midnightShift);
    for (int i = 0; i < s.stdTimes.size(); ++i) {
        // Turned into minutes since midnight, the form in which the add-on helpers hold a step's
        // time.
        put({QStringLiteral("std-time"), i},
            s.stdTimes[i] ? std::optional<qint64>(minutesOf(*s.stdTimes[i])) : std::nullopt);
        put({QStringLiteral("std-level"), i}, opt(s.stdPercent[i]));
        put({QStringLiteral("std-fade"), i}, opt(s.stdFadeSeconds[i]));
    }
    // `savedReadValues` looks for the settings under this key.
    o.set("addon", j);
}

// Prints what an add-on write did, after the parameters' lines, and says how it ended.
int reportAddon(CommandRun& run, Output& o, QJsonArray& written, const QVector<AddonValue>& given,
                const AddonWriteReport& report) {
    // Continues the output and the `written` array that `report` began, so one JSON document
    // covers parameters and add-on settings alike.
    const bool verified = run.request.verify && !run.request.broadcast;
    for (int i = 0; i < report.written; ++i) {
        // Taken from the report and not from `given`, because the value sent may differ from the
        // one asked for.
        const AddonValue& v = report.values.at(i);
        const QString name = addonName(v.item);
        written.append(QJsonObject{{"name", name}, {"value", addonValueJson(v.item, v.value)}, {"verified", verified}});
        o.line(name, addonValueText(v.item, v.value) + (verified ? QStringLiteral(" (verified)") : QString()));
    }
    // A value held as the add-on dialog holds it is written as it was held, and said so.
    for (int i = 0; i < report.states.size(); ++i)
        if (report.states.at(i) != AddonWriteReport::State::NotWritten && report.values.at(i).value != given.at(i).value)
            run.err << "drelvo-cli: " << addonName(given.at(i).item) << " written as "
                    << addonValueText(given.at(i).item, report.values.at(i).value) << ", as the add-on dialog holds it\n";
    o.set("written", written);
    o.set("result", outcomeName(report.outcome));
    QString where;
    if (report.at) {
        where = addonName(report.at->item);
        o.set("at", QJsonObject{{"name", where}, {"value", addonValueJson(report.at->item, report.at->value)}});
    }
    // A read-back comes with the setting it belongs to, so `at` is used here without a check.
    if (report.readBack) o.set("read-back", addonValueJson(report.at->item, *report.readBack));
    run.print(o);
    switch (report.outcome) {
    case Outcome::Done:
        return ExitOk;
    case Outcome::Stopped:
        return run.stoppedAt(QStringLiteral("at %1; %2 of %3 add-on writes done").arg(where).arg(report.written).arg(given.size()));
    case Outcome::Differs:
        run.err << "drelvo-cli: " << where << " read back " << addonValueText(report.at->item, *report.readBack)
                << ", written " << addonValueText(report.at->item, report.at->value) << '\n';
        return ExitDiffers;
    case Outcome::Failed:
        break;
    }
    // With no setting to name, because the write failed before reaching one, the message speaks of
    // the add-on settings as a whole.
    return run.failure(failureMessage(report.cause, QStringLiteral("the write of %1")
                                                        .arg(where.isEmpty() ? QStringLiteral("the add-on settings") : where)));
}
} // namespace

// Reads the named parameters, then the add-on settings if asked for, and prints what was got even
// when something failed. The model comes first, because names are looked up in it.
int runRead(CommandRun& run) {
    if (const int status = run.connectTool()) return status;
    if (const int status = run.detectModel(false)) return status;
    const DriverModel model = *run.model;
    QVector<const Parameter*> which;
    // Names are all resolved before the read, so a wrong one ends the command without reading a
    // value.
    for (const QString& n : run.request.names) {
        const Parameter* p = findParameter(model, n);
        if (!p) return run.usage(QStringLiteral("the %1 has no '%2'").arg(modelInfo(model).name, n));
        which << p;
    }
    const ReadReport report = run.session->read(model, which);
    Output o;
    o.set("model", modelInfo(model).word);
    QJsonObject values;
    // The first value that failed and the reason, kept for the message at the end; later failures
    // only join the `not-read` list.
    QString failed;
    ExchangeFailure failedHow = ExchangeFailure::None;
    QJsonArray notRead;
    for (const ParameterValue& v : report.values) {
        const Parameter& p = *v.parameter;
        // Three forms: a number, the word "unsupported", or null for a value that was not got.
        const QJsonValue value = v.unsupported ? QJsonValue("unsupported") : v.value ? QJsonValue(*v.value) : QJsonValue();
        if (p.perChannel) {
            // The array is taken out, extended and put back, since `value` returns a copy. A null
            // is appended too, so position and channel stay in step: with channel 1 missing and
            // channel 2 at 80 the array is [null, 80].
            QJsonArray channels = values.value(p.name).toArray();
            channels.append(value);
            values.insert(p.name, channels);
        } else {
            values.insert(p.name, value);
        }
        const QString name = valueName(p.name, p.perChannel ? v.channel : -1);
        o.line(name, v.unsupported ? QStringLiteral("unsupported")
                     : v.value     ? p.valueText(*v.value)
                                   : missingText(v.failure));
        // A value the driver does not support is an answer, not a failure, and does not affect the
        // exit code.
        if (v.value || v.unsupported) continue;
        notRead.append(name);
        if (failed.isEmpty()) {
            failed = name;
            failedHow = v.failure;
        }
    }
    o.set("values", values);
    if (!notRead.isEmpty()) o.set("not-read", notRead);
    if (report.outcome == Outcome::Stopped) {
        run.print(o);
        return run.stoppedAt(QStringLiteral("after %1 values").arg(report.values.size()));
    }
    ExchangeFailure cause = report.cause;
    // Read only after the parameters came through completely.
    if (run.request.addon && report.outcome == Outcome::Done) {
        const AddonReport a = run.session->readAddon(model);
        printAddon(a.settings, missingText(a.cause), o);
        if (a.outcome == Outcome::Stopped) {
            run.print(o);
            return run.stoppedAt(QStringLiteral("while reading the add-on settings"));
        }
        // From here on the failure is reported as one of the add-on settings, with their own
        // cause.
        if (a.outcome != Outcome::Done) {
            failed = QStringLiteral("the add-on settings");
            cause = a.cause;
        }
    }
    o.set("result", failed.isEmpty() ? "done" : "failed");
    if (failed.isEmpty()) {
        run.print(o);
        return ExitOk;
    }
    // The port's loss ends the read; otherwise the first value that failed says how.
    if (cause != ExchangeFailure::Vanished && failedHow != ExchangeFailure::None) cause = failedHow;
    o.set("failure", failureName(cause));
    run.print(o);
    return run.failure(failureMessage(cause, QStringLiteral("the read of %1").arg(failed)));
}

// Checks the whole request first and writes second: parameters, then add-on settings. A mistake in
// the last assignment therefore leaves the driver unchanged.
int runWrite(CommandRun& run) {
    const Request& r = run.request;
    if (const int status = run.connectTool()) return status;
    // A broadcast is not tied to one detected driver, so the model has to come from the request.
    if (r.broadcast)
        run.model = r.model;
    else if (const int status = run.detectModel(false))
        return status;
    const DriverModel model = *run.model;
    const ModelInfo& info = modelInfo(model);
    QVector<ParameterValue> values;
    QVector<AddonValue> addon;
    for (const Request::Assignment& a : r.assignments) {
        // Add-on names are tried before parameter names, and sorted into a list of their own
        // because a different call writes them.
        if (const std::optional<Item> item = addonItem(model, a.name)) {
            const std::optional<qint64> v = addonValue(*item, a.value);
            if (!v) return run.usage(QStringLiteral("%1 takes %2, not '%3'").arg(a.name, addonValueRange(*item), a.value));
            addon << AddonValue{*item, *v};
            continue;
        }
        // Only the counters' numbers depend on the model, so this catches a counter beyond this
        // model's channels, such as counter-4 on a two-channel model when another model has four.
        if (anyAddonItem(a.name)) return run.usage(QStringLiteral("the %1 has no '%2'").arg(info.name, a.name));
        const Parameter* p = findParameter(model, a.name);
        if (!p) return run.usage(QStringLiteral("the %1 has no '%2'").arg(info.name, a.name));
        const std::optional<int> v = parameterValue(*p, a.value);
        // Parsing does not check the range; `accepts` does.
        if (!v || !p->accepts(*v)) return run.usage(QStringLiteral("the %1 does not take %2=%3").arg(info.name, a.name, a.value));
        // A per-channel parameter given without a channel goes to the first one: -1 becomes 0. For
        // other parameters a channel is ignored and -1 is stored.
        const int channel = p->perChannel ? qMax(0, a.channel) : -1;
        if (channel >= info.channelCount())
            return run.usage(QStringLiteral("the %1 has no channel %2").arg(info.name).arg(channel + 1));
        values << ParameterValue{p, channel, *v};
    }
    if (const QString refusal = addonRefusal(model, addon, r.broadcast); !refusal.isEmpty()) return run.usage(refusal);
    // With add-on settings alone there is nothing to write here, and the untouched report stands
    // in. The add-on write goes ahead only if its default outcome is Done.
    const WriteReport written = values.isEmpty() ? WriteReport{} : run.session->write(model, values, r.broadcast, r.verify);
    if (addon.isEmpty()) return report(run, values, written);
    // The add-on write sits inside the callback so that it starts only when `report` finds the
    // parameters written.
    return report(run, values, written, [&](Output& o, QJsonArray& w) {
        return reportAddon(run, o, w, addon, run.session->writeAddon(model, addon, r.broadcast, r.verify));
    });
}

// Writes a profile file to the detected driver and reports it like a write.
int runApply(CommandRun& run) {
    // Opened only to find an unreadable file, and its reason, before the tool is connected. The
    // content is read later by path, since it needs the detected model.
    QFile file(run.request.path);
    if (!file.open(QIODevice::ReadOnly))
        return run.usage(QStringLiteral("cannot read %1: %2").arg(run.request.path, file.errorString()));
    if (const int status = run.connectTool()) return status;
    if (const int status = run.detectModel(false)) return status;
    const std::optional<QVector<ParameterValue>> values = DriverSession::profileValues(run.request.path, *run.model);
    if (!values) return run.usage(QStringLiteral("cannot read %1").arg(run.request.path));
    // The last two arguments mean no broadcast, and read back after writing.
    return report(run, *values, run.session->write(*run.model, *values, false, true));
}

// Reads the driver into a profile file. A folder that cannot be written is refused first, before
// time goes into a read whose result could not be kept.
int runSave(CommandRun& run) {
    const QString& path = run.request.path;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir() || !folder.isWritable()) return run.usage(QStringLiteral("cannot write %1").arg(path));
    if (const int status = run.connectTool()) return status;
    if (const int status = run.detectModel(false)) return status;
    const ReadReport report = run.session->save(*run.model, path);
    Output o;
    o.set("model", modelInfo(*run.model).word);
    o.set("profile", path);
    o.line("profile", path);
    o.set("result", outcomeName(report.outcome));
    // A failure without an exchange cause means the reading went through and the file could not be
    // saved, so no exchange failure is named.
    if (report.outcome == Outcome::Failed && report.cause != ExchangeFailure::None)
        o.set("failure", failureName(report.cause));
    run.print(o);
    if (report.outcome == Outcome::Stopped) return run.stoppedAt(QStringLiteral("while reading; nothing saved"));
    if (report.outcome == Outcome::Done) return ExitOk;
    if (report.cause == ExchangeFailure::None) return run.failure(QStringLiteral("could not save %1").arg(path));
    // Nothing is saved from a read that failed; the first value it lacks says where.
    QString at;
    for (const ParameterValue& v : report.values)
        if (!v.value && !v.unsupported && at.isEmpty())
            at = valueName(v.parameter->name, v.parameter->perChannel ? v.channel : -1);
    return run.failure(failureMessage(report.cause, QStringLiteral("the read of %1").arg(at)));
}
