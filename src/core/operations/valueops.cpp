/*
 * Joins the single operations into one chain for reading or writing several values. Values outside
 * the OTP group become one row each, plus a read-back row when verifying; those of the group are
 * gathered into one part, placed where the first of them stands. Reads are wrapped so that a miss
 * ends only their own part, while outside broadcast a missed write ends the whole chain. The chain
 * runs after these functions return, so what its rows pass to one another lives in shared
 * pointers.
 */
#include "valueops.h"

#include "models.h"
#include "otp.h"
#include "parameterops.h"
#include "startupread.h"

#include <QHash>

namespace {
bool inOtpGroup(const ParameterValue& v) {
    return v.parameter->group == Parameter::Group::Otp;
}

bool named(const ParameterValue& v, const char* name) {
    return v.parameter->name == QLatin1String(name);
}

} // namespace

Chain readAllValues(DriverModel model, const OpHooks& hooks) {
    QVector<ChainStep> steps = startupRead(model, hooks).steps;
    // The start-up read has covered channel index 0, so this starts at 1: a value per channel on a
    // three-channel model adds indexes 1 and 2, and a value not per channel adds nothing.
    for (const Parameter& p : parameters(model))
        for (int ch = 1; p.perChannel && ch < modelInfo(model).channelCount(); ++ch) {
            // A parameter's read on its own ends failed on a miss; wrapped as a part of one row it
            // skips 0 rows and the next read follows.
            appendPart(steps, endingThePartOnMiss(parameterRead(model, p, ch, hooks).steps));
        }
    return {steps, {}};
}

Chain readValues(DriverModel model, const QVector<ParameterValue>& which, const OpHooks& hooks) {
    QVector<ChainStep> steps;
    bool otpDone = false;
    for (const ParameterValue& v : which) {
        if (inOtpGroup(v)) {
            if (otpDone) continue;
            otpDone = true;
            bool type = false, trigger = false;
            // The whole list is searched, not just the rest of it, to learn which group values are
            // wanted; later members are then passed over by `otpDone`.
            for (const ParameterValue& w : which) {
                type = type || named(w, "ntc-type");
                trigger = trigger || named(w, "otp-trigger");
            }
            appendPart(steps, endingThePartOnMiss(otpReadRows(model, type, trigger, hooks)));
            continue;
        }
        appendPart(steps, endingThePartOnMiss(parameterRead(model, *v.parameter, v.channel, hooks).steps));
    }
    return {steps, {}};
}

namespace {
// The OTP group's values for one write: given, or read from the driver first.
struct OtpValues {
    std::optional<qint64> trigger;
    std::optional<qint64> ntcType;
};

// `given` is filled in two stages: from `values` while the chain is built, and from the driver's
// answers while it runs. The write's sources and the read-back comparison look into it only when
// their rows run, so the reading rows must come before the writing ones.
void otpPart(DriverModel model, const QVector<ParameterValue>& values, bool broadcast, bool verify,
                           const WriteHooks& hooks, QVector<ChainStep>& steps) {
    auto given = std::make_shared<OtpValues>();
    for (const ParameterValue& v : values) {
        if (named(v, "otp-trigger")) given->trigger = *v.value;
        if (named(v, "ntc-type")) given->ntcType = *v.value;
    }
    // What the driver has now, for a value the write does not give.
    if (!broadcast && (!given->trigger || !given->ntcType)) {
        // `decided` is left empty here because the OTP write makes the check again and reports a
        // skipped type itself; setting it in both would report the skip twice.
        OpHooks first;
        first.retrying = hooks.retrying;
        first.missed = hooks.missed;
        first.done = [given](const Item& item, qint64 value) {
            (item.name == QLatin1String("otp-trigger") ? given->trigger : given->ntcType) = value;
        };
        // These rows are not wrapped as a part, so a trigger point that cannot be read ends the
        // chain before anything of the group is written.
        appendPart(steps, otpReadRows(model, !given->ntcType, !given->trigger, first));
    }
    OpHooks write;
    write.retrying = hooks.retrying;
    write.missed = hooks.missed;
    write.done = hooks.written;
    write.decided = [skipped = hooks.skipped](const Item&, bool takes) {
        if (!takes && skipped) skipped({QStringLiteral("ntc-type")});
    };
    // A type the driver could not be asked for (it does not take one) is never sent.
    appendPart(steps, otpWrite(
                      model, broadcast, [given] { return given->trigger.value_or(0); },
                      [given] { return given->ntcType.value_or(0); }, write)
                      .steps);
    if (!verify || broadcast) return;

    // Read back as the OTP read has them; a difference ends the write.
    auto differs = std::make_shared<bool>(false);
    OpHooks back;
    back.retrying = hooks.retrying;
    back.missed = hooks.missed;
    // The OTP read's rows know nothing of the written values, so the comparison is made in their
    // `done` hook. A hook cannot choose the flow, so it sets `differs`, which endingWhen turns
    // into a failed end: 70 written and 71 read back reports the difference and stops there.
    back.done = [given, differs, hooks](const Item& item, qint64 value) {
        const bool trigger = item.name == QLatin1String("otp-trigger");
        const qint64 written = (trigger ? given->trigger : given->ntcType).value_or(0);
        if (value != written) {
            *differs = true;
            if (hooks.differs) hooks.differs(item, written, value);
        } else if (hooks.verified) {
            hooks.verified(item, value);
        }
    };
    QVector<ChainStep> readBack = otpReadRows(model, true, true, back);
    for (ChainStep& row : readBack)
        row = endingWhen(row, differs);
    appendPart(steps, readBack);
}
} // namespace

// Each entry must hold a value, since it is dereferenced while the chain is built. The parameters
// must outlive the chain, because the rows refer to them; the `values` list itself need not.
Chain writeValues(DriverModel model, const QVector<ParameterValue>& values, bool broadcast, bool verify,
                  const WriteHooks& hooks) {
    QVector<ChainStep> steps;
    OpHooks write;
    write.retrying = hooks.retrying;
    write.missed = hooks.missed;
    write.done = hooks.written;
    OpHooks back;
    back.retrying = hooks.retrying;
    back.missed = hooks.missed;
    back.done = hooks.verified;
    back.differs = hooks.differs;
    bool otpDone = false;
    for (const ParameterValue& v : values) {
        const Parameter& p = *v.parameter;
        if (inOtpGroup(v)) {
            // The first group member brings in the whole group, so its neighbours in the chain are
            // set by that member's place in `values`.
            if (!otpDone) otpPart(model, values, broadcast, verify, hooks, steps);
            otpDone = true;
            continue;
        }
        appendPart(steps, parameterWrite(model, p, v.channel, *v.value, broadcast, write).steps);
        if (!verify || broadcast) continue;
        const int number = channelNumber(model, p, v.channel);
        // The read-back follows its own write directly, with the step pause appendPart puts
        // between them, so a difference stops the chain before the next value is written.
        appendPart(steps, {readBackStep(
                          p.readTag, parameterItem(p, v.channel), [&p, number] { return p.readFrame(number); },
                          p.readWait, valueReader(p), constant(*v.value), back)});
    }
    return {steps, {}};
}
