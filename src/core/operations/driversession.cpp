#include "driversession.h"

#include "ack.h"
#include "addonops.h"
#include "addonvalues.h"
#include "blockplan.h"
#include "bootloader.h"
#include "chain.h"
#include "detection.h"
#include "digits.h"
#include "frames.h"
#include "levels.h"
#include "ntcsupport.h"
#include "valueops.h"
#include "productindex.h"
#include "profile.h"
#include "serialport.h"
#include "stopflag.h"
#include "threaddownloadflash.h"
#include "timing.h"

#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QVariant>

using namespace frames;

namespace {
// Wait counts (polls of 10 ms) of the exchanges that are not a parameter's.

// The parameter reads of `which` (every parameter when empty), channel by channel.
QVector<ParameterValue> readPlan(DriverModel model, const QVector<const Parameter*>& which) {
    QVector<const Parameter*> list = which;
    if (list.isEmpty())
        for (const Parameter& p : parameters(model))
            list << &p;
    QVector<ParameterValue> plan;
    for (const Parameter* p : list) {
        if (!p->perChannel) {
            plan << ParameterValue{p, -1, std::nullopt};
            continue;
        }
        for (int ch = 0; ch < modelInfo(model).channelCount(); ++ch)
            plan << ParameterValue{p, ch, std::nullopt};
    }
    return plan;
}
} // namespace

DriverSession::DriverSession(SerialPort& link, QObject* parent)
    : QObject(parent)
    , link(link) {}

DriverSession::~DriverSession() = default;

void DriverSession::requestStop() {
    stopping = true;
    if (auto* thread = qobject_cast<ThreadDownLoadFlash*>(download.data())) thread->stop();
    // A step still in its pause has sent nothing: it ends here. One on the wire runs out.
    if (running) running->stopAfterCurrent();
    if (sequence) sequence->stopAfterCurrent();
}

void DriverSession::begin(std::optional<DriverModel> model) {
    failures.clear();
    settleMs = model ? modelInfo(*model).settleMs : 0;
}

void DriverSession::setPace(Pace p) {
    wanted = p;
    fallenBack = false;
    fallback.clear();
}

void DriverSession::fallBack(const QString& why) {
    if (wanted != Pace::Fast || fallenBack) return;
    fallenBack = true;
    fallback = why;
    emit paceFellBack(why);
}

ExchangeFailure DriverSession::cause() const {
    if (lost) return ExchangeFailure::Vanished;
    return failures.isEmpty() ? ExchangeFailure::None : failures.first().second;
}

void DriverSession::watchFailures(Chain& chain) {
    chain.endsOnLoss = true;
    chain.stepFailed = [this](const Item& item, ExchangeFailure how) {
        failures.append({item, how});
        if (how == ExchangeFailure::Vanished) lost = true;
    };
}

ExchangeFailure DriverSession::checkTool() {
    // What arrived before the check is not its answer: the command starts from a clean line.
    if (!link.discardInput() || !link.writeDirect(CMDCheckTool())) return ExchangeFailure::Vanished;
    QThread::msleep(ulong(timing().toolAnswerWaitMs));
    const QByteArray answer = link.readArrived();
    const ExchangeFailure how = failureOf(answer, !link.isPortOpen());
    // A tool that answers its check on a port opened again is back: calls reach the line again.
    if (how == ExchangeFailure::None) lost = false;
    return how;
}

Detection DriverSession::detect() {
    begin();
    Detection found;
    DetectionHooks hooks;
    hooks.identified = [&found](const ProductDecoding& decoded, int productIndex) {
        found.mode = Detection::Normal;
        found.detectedType = decoded.driverType;
        found.model = modelByDetectedType(decoded.driverType);
        found.productIndex = productIndex;
    };
    hooks.inUpdateMode = [&found] {
        found.mode = Detection::Update;
        found.detectedType = DriverInBootloader;
    };
    run(detection(hooks));
    if (found.model && modelInfo(*found.model).readsFirmwareVersion)
        run(firmwareVersionRead([&found](std::optional<int> version) { found.firmwareVersion = version; }));
    // Why nothing was found: the product index's failure tells more than the mode check's (a
    // driver in its application is silent to that), unless the port went away meanwhile.
    if (found.mode == Detection::NoDriver) found.cause = cause();
    return found;
}

bool DriverSession::runSequence(const QVector<BootRow>& rows, BootHooks hooks) {
    if (stopping) return false;
    // Nobody to ask: a prompt is answered at once.
    hooks.prompt = [](const QString&, std::function<void()> go) { go(); };
    bool succeeded = false;
    bool ended = false;
    QEventLoop loop;
    hooks.finished = [&](bool ok) {
        succeeded = ok;
        ended = true;
        loop.quit();
    };
    waiting = &loop;
    sequence = BootSequence::start(link, tag, rows, hooks, this);
    // A sequence may end before start() returns (a first row written directly, without a pause).
    if (!ended) loop.exec();
    waiting = nullptr;
    return succeeded && !stopping;
}

namespace {
// How the session names a step in its progress reports: "level CH02", "ntc-type".
QString itemText(const Item& item) {
    if (item.index < 0) return item.name;
    // The add-on settings number their points, steps and counters: "clo-level-3".
    const bool addon = item.name.startsWith(QLatin1String("clo-")) || item.name.startsWith(QLatin1String("std-")) ||
                       item.name == QLatin1String("counter");
    if (addon) return QStringLiteral("%1-%2").arg(item.name).arg(item.index + 1);
    return QStringLiteral("%1 CH%2").arg(item.name).arg(item.index + 1, 2, 10, QLatin1Char('0'));
}

// Where `item` is in `values`; -1 when it is none of them.
int indexOf(const QVector<ParameterValue>& values, const Item& item) {
    for (int i = 0; i < values.size(); ++i) {
        const ParameterValue& v = values.at(i);
        if (v.parameter->name == item.name && (v.parameter->perChannel ? v.channel : -1) == item.index) return i;
    }
    return -1;
}
} // namespace

bool DriverSession::run(Chain chain) {
    if (stopping || lost) return false;
    const int total = chain.steps.size();
    if (total == 0) return true;
    // As a step ends, the next one begins (a skipped step among them is passed over quickly).
    for (int i = 0; i < total; ++i) {
        ChainStep& step = chain.steps[i];
        const QString next = i + 1 < total ? itemText(chain.steps.at(i + 1).item) : QString();
        const auto ended = [this, done = i + 1, total, next] { emit progress(done, total, next); };
        step.answered = [answered = step.answered, ended](const QByteArray& ack) {
            const Flow flow = answered ? answered(ack) : Flow::next();
            if (flow.kind != Flow::Unusable) ended();
            return flow;
        };
        step.failed = [failed = step.failed, ended] {
            const Flow flow = failed ? failed() : Flow::fail();
            ended();
            return flow;
        };
    }
    watchFailures(chain);
    chain.pace = pace();
    chain.settleMs = settleMs;
    chain.fellBack = [this] { fallBack(QStringLiteral("no answer at the fast pace")); };
    emit progress(0, total, itemText(chain.steps.first().item));
    bool succeeded = false;
    QEventLoop loop;
    chain.finished = [&](bool ok) {
        succeeded = ok;
        loop.quit();
    };
    waiting = &loop;
    running = runChain(link, tag, std::move(chain), this);
    loop.exec();
    waiting = nullptr;
    return succeeded && !stopping;
}

ReadReport DriverSession::read(DriverModel model, const QVector<const Parameter*>& which) {
    begin(model);
    return readInto(readPlan(model, which), [model, all = which.isEmpty()](const OpHooks& hooks,
                                                                            const QVector<ParameterValue>& plan) {
        return all ? readAllValues(model, hooks) : readValues(model, plan, hooks);
    });
}

ReadReport DriverSession::read(DriverModel model, const QVector<ParameterValue>& which) {
    begin(model);
    return readInto(which, [model](const OpHooks& hooks, const QVector<ParameterValue>& plan) {
        return readValues(model, plan, hooks);
    });
}

ReadReport DriverSession::readInto(QVector<ParameterValue> plan,
                                   const std::function<Chain(const OpHooks&, const QVector<ParameterValue>&)>& chain) {
    ReadReport report;
    report.values = std::move(plan);
    OpHooks hooks;
    hooks.done = [&report](const Item& item, qint64 value) {
        const int i = indexOf(report.values, item);
        if (i >= 0) report.values[i].value = int(value);
    };
    hooks.decided = [&report](const Item& item, bool takes) {
        if (item.name != QLatin1String("ntc-support") || takes) return;
        const int i = indexOf(report.values, {QStringLiteral("ntc-type")});
        if (i >= 0) report.values[i].unsupported = true;
    };
    run(chain(hooks, report.values));
    for (const auto& [item, how] : failures) {
        const int i = indexOf(report.values, item);
        if (i >= 0) report.values[i].failure = how;
    }
    report.cause = cause();
    if (stopping) {
        // What was read before the stop; nothing of what was not.
        report.outcome = Outcome::Stopped;
        QVector<ParameterValue> read;
        for (const ParameterValue& v : report.values)
            if (v.value || v.unsupported) read << v;
        report.values = read;
        return report;
    }
    for (const ParameterValue& v : report.values)
        if (!v.value && !v.unsupported) report.outcome = Outcome::Failed;
    return report;
}

namespace {
// Whether a write at the fast pace is made again at the windows' pace: a read-back that differed
// may have come before the driver had stored the value, and a failure without an unanswered
// attempt (an answer too short to use) may be the driver's haste too.
bool writtenAgain(bool wasFast, bool fellBackMeanwhile, Outcome outcome) {
    if (!wasFast) return false;
    return outcome == Outcome::Differs || (outcome == Outcome::Failed && !fellBackMeanwhile);
}
} // namespace

WriteReport DriverSession::write(DriverModel model, const QVector<ParameterValue>& values, bool broadcast,
                                 bool verify) {
    const bool fast = pace() == Pace::Fast;
    const WriteReport first = writePass(model, values, broadcast, verify);
    if (lost || stopping || !writtenAgain(fast, pace() == Pace::Windows, first.outcome)) return first;
    const QString at = first.at ? itemText(Item{first.at->parameter->name,
                                                first.at->parameter->perChannel ? first.at->channel : -1})
                                : QStringLiteral("a write");
    fallBack(first.outcome == Outcome::Differs ? at + QStringLiteral(" read back different at the fast pace")
                                               : QStringLiteral("unusable answer at the fast pace"));
    return writePass(model, values, broadcast, verify);
}

WriteReport DriverSession::writePass(DriverModel model, const QVector<ParameterValue>& values, bool broadcast,
                                     bool verify) {
    using State = WriteReport::State;
    begin(model);
    WriteReport report;
    report.states.fill(State::NotWritten, values.size());
    const auto set = [&](const Item& item, State state) {
        const int i = indexOf(values, item);
        if (i >= 0) report.states[i] = state;
    };
    bool triggerAcked = false;
    bool differed = false;
    WriteHooks hooks;
    hooks.written = [&](const Item& item, qint64) {
        // The trigger point is written once its maximum point is too.
        if (item.is(QStringLiteral("otp-trigger"))) {
            triggerAcked = true;
        } else if (item.is(QStringLiteral("otp-maximum"))) {
            if (triggerAcked) set({QStringLiteral("otp-trigger")}, State::Written);
        } else {
            set(item, State::Written);
        }
    };
    hooks.verified = [&](const Item& item, qint64) { set(item, State::Verified); };
    hooks.differs = [&](const Item& item, qint64, qint64 readBack) {
        differed = true;
        const int i = indexOf(values, item);
        if (i >= 0) report.at = values.at(i);
        report.readBack = int(readBack);
    };
    hooks.skipped = [&](const Item& item) { set(item, State::NotApplicable); };
    const bool ok = run(writeValues(model, values, broadcast, verify, hooks));

    // A value is done once acknowledged (and read back the same, where it is read back); a
    // broadcast cannot be judged, so every value it sent counts.
    const State complete = verify && !broadcast ? State::Verified : State::Written;
    const auto isDone = [&](State s) { return s == complete || s == State::NotApplicable; };
    while (report.written < values.size() && (isDone(report.states.at(report.written)) || (broadcast && ok)))
        ++report.written;
    if (ok) return report;
    report.cause = cause();
    if (!report.at && report.written < values.size()) report.at = values.at(report.written);
    if (stopping) {
        report.outcome = Outcome::Stopped;
        report.atWritten = report.written < values.size() && report.states.at(report.written) == State::Written;
    } else {
        report.outcome = differed ? Outcome::Differs : Outcome::Failed;
    }
    return report;
}

std::optional<QVector<ParameterValue>> DriverSession::profileValues(const QString& path, DriverModel model) {
    const std::optional<QVector<ProfileSetting>> settings = readProfile(path, model);
    if (!settings) return std::nullopt;
    QHash<QString, ProfileValue> given;
    for (const ProfileSetting& s : *settings)
        given.insert(s.widget, s.value);
    const auto number = [&](const QString& widget, int otherwise) {
        const auto it = given.constFind(widget);
        return it != given.constEnd() && std::holds_alternative<int>(*it) ? std::get<int>(*it) : otherwise;
    };
    const ModelInfo& info = modelInfo(model);
    // In single-address mode the windows address the level and the address to channel 1.
    const bool single = !info.hasChannelState || number(QStringLiteral("cbPersonality"), 0) == 0;
    const QHash<QString, int> channelOf{
        {"level", single ? 0 : number(QStringLiteral("cbPersonalityChannel"), 0)},
        {"address", single ? 0 : number(QStringLiteral("cbDeviceAddr"), 0)},
        // "All" and CH01 both address channel 1.
        {"current", qMax(0, number(QStringLiteral("cbChannel"), 0) - 1)},
    };
    QVector<ParameterValue> values;
    for (const Parameter& p : parameters(model)) {
        int value = 0;
        if (p.name == QLatin1String("channels")) {
            value = 1;
            for (int ch = 1; ch < info.channelCount(); ++ch)
                if (number(QStringLiteral("checkBoxChannelMask%1").arg(ch + 1), Qt::Checked) == Qt::Checked)
                    value |= info.maskBits.at(ch);
        } else if (!given.contains(p.profileWidget)) {
            continue;
        } else if (const ProfileValue& v = given.value(p.profileWidget); std::holds_alternative<int>(v)) {
            value = p.heldToRange(std::get<int>(v));
        } else {
            // A free-text field: what the window makes of it before it sends.
            const std::optional<int> typed = digitsValue(std::get<QString>(v), p.max);
            value = typed ? p.heldToRange(*typed) : p.fallback;
        }
        values << ParameterValue{&p, p.perChannel ? channelOf.value(p.name) : -1, value};
    }
    return values;
}

std::optional<WriteReport> DriverSession::apply(DriverModel model, const QString& path) {
    const std::optional<QVector<ParameterValue>> values = profileValues(path, model);
    if (!values) return std::nullopt;
    return write(model, *values, false, true);
}

ReadReport DriverSession::save(DriverModel model, const QString& path) {
    ReadReport report = read(model);
    if (report.outcome != Outcome::Done) return report;
    const ModelInfo& info = modelInfo(model);
    const auto valueOf = [&](const QString& name, int channel) -> std::optional<int> {
        for (const ParameterValue& v : report.values)
            if (v.parameter->name == name && (v.channel == channel || v.channel < 0))
                return v.unsupported ? 0 : v.value; // the window shows "33K" for a type it cannot read
        return std::nullopt;
    };
    const auto widgetValue = [&](const QString& widget) -> QVariant {
        if (widget.startsWith(QLatin1String("checkBoxChannelMask"))) {
            const int channel = widget.right(1).toInt() - 1;
            const bool on =
                valueOf(QStringLiteral("channels"), -1).value_or(1) & info.maskBits.value(channel);
            return int(on ? Qt::Checked : Qt::Unchecked);
        }
        for (const Parameter& p : parameters(model))
            if (p.profileWidget == widget) return QString::number(valueOf(p.name, 0).value_or(p.min));
        // The channel selectors at CH01 ("All" for the current) and the tool's dimming level as
        // a fresh window has them.
        return QStringLiteral("0");
    };
    if (!writeProfileFile(path, model, widgetValue)) report.outcome = Outcome::Failed;
    return report;
}

namespace {
// An add-on item as a key of what is known of it: "clo-level#0".
QString keyOf(const Item& item) {
    return QStringLiteral("%1#%2").arg(item.name).arg(item.index);
}

Item named(const char* name, int index = -1) {
    return {QString::fromLatin1(name), index};
}

// The add-on operation that writes `item`.
enum class AddonOp { CloSwitch, CloCurve, Counters, StdMode, Schedule };
AddonOp opOf(const Item& item) {
    if (item.name == QLatin1String("clo-switch")) return AddonOp::CloSwitch;
    if (item.name.startsWith(QLatin1String("clo-"))) return AddonOp::CloCurve;
    if (item.name == QLatin1String("counter")) return AddonOp::Counters;
    if (item.name == QLatin1String("std-mode") || item.name == QLatin1String("std-midnight-shift"))
        return AddonOp::StdMode;
    return AddonOp::Schedule;
}

// The items an operation writes, all of them.
QVector<Item> itemsOf(AddonOp op) {
    QVector<Item> items;
    switch (op) {
    case AddonOp::CloSwitch:
        return {named("clo-switch")};
    case AddonOp::CloCurve:
        for (int i = 0; i < CloPoints; ++i)
            items << named("clo-time", i) << named("clo-level", i);
        return items;
    case AddonOp::Counters:
        return {};
    case AddonOp::StdMode:
        return {named("std-mode"), named("std-midnight-shift")};
    case AddonOp::Schedule:
        for (int i = 0; i < StdSteps; ++i)
            items << named("std-time", i) << named("std-level", i) << named("std-fade", i);
        return items;
    }
    return items;
}

bool timeGiven(const QVector<AddonValue>& values) {
    return std::any_of(values.begin(), values.end(),
                       [](const AddonValue& v) { return v.item.name == QLatin1String("std-time"); });
}

// A counter read back at most this many seconds after it was cleared counts as cleared: a driver
// whose output is lit counts on in the meantime.
constexpr qint64 ClearedCounterSeconds = 60;
} // namespace

QVector<Item> addonItemsLacking(const QVector<AddonValue>& values) {
    QSet<QString> known;
    QVector<AddonOp> order;
    for (const AddonValue& v : values) {
        known.insert(keyOf(v.item));
        if (!order.contains(opOf(v.item))) order << opOf(v.item);
    }
    QVector<Item> lacking;
    const auto lacks = [&](const Item& item) {
        if (known.contains(keyOf(item))) return;
        known.insert(keyOf(item));
        lacking << item;
    };
    if (timeGiven(values)) lacks(named("std-mode"));
    for (AddonOp op : order)
        for (const Item& item : itemsOf(op))
            lacks(item);
    return lacking;
}

AddonReport DriverSession::readAddon(DriverModel model) {
    begin(model);
    AddonReport report;
    AddonSettings& s = report.settings;
    s.cloHours.fill(std::nullopt, CloPoints);
    s.cloPercent.fill(std::nullopt, CloPoints);
    s.counterChannels = modelInfo(model).channelNumbers;
    s.counterSeconds.fill(std::nullopt, s.counterChannels.size());
    s.stdTimes.fill(std::nullopt, StdSteps);
    s.stdPercent.fill(std::nullopt, StdSteps);
    s.stdFadeSeconds.fill(std::nullopt, StdSteps);
    OpHooks hooks;
    hooks.done = [&s](const Item& item, qint64 v) {
        const int i = item.index;
        const QString& n = item.name;
        if (n == QLatin1String("clo-switch")) s.cloOn = v != 0;
        else if (n == QLatin1String("clo-time")) s.cloHours[i] = int(v);
        else if (n == QLatin1String("clo-level")) s.cloPercent[i] = int(v);
        else if (n == QLatin1String("counter")) s.counterSeconds[i] = quint32(v);
        else if (n == QLatin1String("std-mode")) s.stdModeIndex = int(v);
        else if (n == QLatin1String("std-midnight-shift")) s.midnightShift = int(v);
        // The schedule's times count from the base of the driver's mode.
        else if (n == QLatin1String("std-time")) s.stdTimes[i] = stdTimeFromByte(int(v), s.stdModeIndex.value_or(StdDisable));
        else if (n == QLatin1String("std-level")) s.stdPercent[i] = int(v);
        else if (n == QLatin1String("std-fade")) s.stdFadeSeconds[i] = int(v);
    };
    QVector<ChainStep> steps;
    for (const Chain& part : {cloSwitchRead(hooks), cloCurveRead(hooks), counterRead(model, hooks), stdModeRead(hooks),
                              stdScheduleRead(hooks)})
        appendPart(steps, endingThePartOnMiss(part.steps));
    run({steps, {}});
    report.cause = cause();
    if (stopping) {
        report.outcome = Outcome::Stopped;
        return report;
    }
    const auto missing = [](const auto& list) {
        for (const auto& v : list)
            if (!v) return true;
        return false;
    };
    if (!s.cloOn || !s.stdModeIndex || missing(s.cloHours) || missing(s.cloPercent) || missing(s.counterSeconds) ||
        missing(s.stdTimes) || missing(s.stdPercent) || missing(s.stdFadeSeconds) ||
        (s.stdModeIndex != StdDisable && !s.midnightShift))
        report.outcome = Outcome::Failed;
    return report;
}

AddonWriteReport DriverSession::writeAddon(DriverModel model, const QVector<AddonValue>& values, bool broadcast,
                                           bool verify) {
    const bool fast = pace() == Pace::Fast;
    const AddonWriteReport first = addonWritePass(model, values, broadcast, verify);
    if (lost || stopping || !writtenAgain(fast, pace() == Pace::Windows, first.outcome)) return first;
    const QString at = first.at ? itemText(first.at->item) : QStringLiteral("an add-on write");
    fallBack(first.outcome == Outcome::Differs ? at + QStringLiteral(" read back different at the fast pace")
                                               : QStringLiteral("unusable answer at the fast pace"));
    return addonWritePass(model, values, broadcast, verify);
}

AddonWriteReport DriverSession::addonWritePass(DriverModel model, const QVector<AddonValue>& values,
                                               bool broadcast, bool verify) {
    using State = AddonWriteReport::State;
    begin(model);
    AddonWriteReport report;
    report.values = values;
    report.states.fill(State::NotWritten, values.size());
    const auto indexOfItem = [&values](const Item& item) {
        for (int i = 0; i < values.size(); ++i)
            if (values.at(i).item.is(item.name, item.index)) return i;
        return -1;
    };

    // What is known of each item: given, or read from the driver first. The schedule's times are
    // given as times of day and read as units from the mode's base.
    auto known = std::make_shared<QHash<QString, qint64>>();
    auto givenTimes = std::make_shared<QHash<int, QTime>>();
    QVector<AddonOp> order;
    for (const AddonValue& v : values) {
        known->insert(keyOf(v.item), v.value);
        if (v.item.name == QLatin1String("std-time"))
            givenTimes->insert(v.item.index, QTime(int(v.value / 60) % 24, int(v.value % 60)));
        if (!order.contains(opOf(v.item))) order << opOf(v.item);
    }
    const auto lacks = [known](AddonOp op) {
        for (const Item& item : itemsOf(op))
            if (!known->contains(keyOf(item))) return true;
        return false;
    };
    // Nothing can be read first in a broadcast: it sends nothing unless it has every value.
    if (broadcast && !addonItemsLacking(values).isEmpty()) {
        report.outcome = Outcome::Failed;
        return report;
    }

    // The mode the schedule's times count from: the one written, or else the driver's.
    const ValueSource mode = [known] { return known->value(keyOf(named("std-mode")), StdDisable); };
    // What is sent for an item: the known value held as the dialog holds it.
    const ItemValues sent = [known, givenTimes, mode](const Item& item) -> qint64 {
        const qint64 v = known->value(keyOf(item));
        if (item.name == QLatin1String("clo-time")) {
            QVector<int> times;
            for (int i = 0; i < CloPoints; ++i)
                times << int(known->value(keyOf(named("clo-time", i))));
            return cloHeldTimes(times).at(item.index);
        }
        if (item.name == QLatin1String("clo-level")) return qBound(qint64(CloMinPercent), v, qint64(CloMaxPercent));
        if (item.name == QLatin1String("std-time") && givenTimes->contains(item.index))
            return stdTimeToByte(givenTimes->value(item.index), int(mode()));
        return v;
    };

    OpHooks first;
    first.done = [known](const Item& item, qint64 v) {
        if (!known->contains(keyOf(item))) known->insert(keyOf(item), v);
    };
    OpHooks write;
    write.done = [&](const Item& item, qint64 v) {
        const int i = indexOfItem(item);
        if (i < 0) return;
        // A time as the time of day its units stand for.
        report.values[i].value =
            item.name == QLatin1String("std-time") ? minutesOf(stdTimeFromByte(int(v), int(mode()))) : v;
        report.states[i] = State::Written;
    };
    auto differs = std::make_shared<bool>(false);
    OpHooks back;
    back.done = [&, differs](const Item& item, qint64 v) {
        if (item.is(QStringLiteral("std-switch"))) return;
        const bool counter = item.name == QLatin1String("counter");
        const qint64 expected = counter ? 0 : sent(item);
        if (counter ? v > ClearedCounterSeconds : v != expected) {
            *differs = true;
            // A time as the time of day its units stand for.
            const auto shown = [&](qint64 units) {
                return item.name == QLatin1String("std-time") ? minutesOf(stdTimeFromByte(int(units), int(mode())))
                                                              : units;
            };
            report.at = AddonValue{item, shown(expected)};
            report.readBack = shown(v);
            return;
        }
        const int i = indexOfItem(item);
        if (i >= 0) report.states[i] = State::Verified;
    };
    const bool check = verify && !broadcast;
    QVector<ChainStep> steps;
    const auto readBack = [&](const Chain& part) {
        if (!check) return;
        QVector<ChainStep> rows = part.steps;
        for (ChainStep& row : rows)
            row = endingWhen(row, differs);
        appendPart(steps, rows);
    };
    bool modeKnown = known->contains(keyOf(named("std-mode")));
    for (AddonOp op : order) {
        switch (op) {
        case AddonOp::CloSwitch:
            appendPart(steps, cloSwitchWrite(known->value(keyOf(named("clo-switch"))) != 0, write).steps);
            readBack(cloSwitchRead(back));
            break;
        case AddonOp::CloCurve:
            if (!broadcast && lacks(op)) appendPart(steps, cloCurveRead(first).steps);
            appendPart(steps, cloCurveWrite(sent, write).steps);
            readBack(cloCurveRead(back));
            break;
        case AddonOp::Counters:
            appendPart(steps, counterClear(model, write).steps);
            readBack(counterRead(model, back));
            break;
        case AddonOp::StdMode:
            // The shift goes with the mode: read even where the driver's switch is off.
            if (!broadcast && lacks(op)) appendPart(steps, stdModeRead(first, true).steps);
            modeKnown = true;
            appendPart(steps, stdModeWrite(sent, write).steps);
            readBack(stdModeRead(back, true));
            break;
        case AddonOp::Schedule:
            // Times given count from the driver's mode where the write gives none.
            if (!broadcast && timeGiven(values) && !modeKnown) appendPart(steps, stdModeRead(first).steps);
            modeKnown = true;
            if (!broadcast && lacks(op)) appendPart(steps, stdScheduleRead(first).steps);
            appendPart(steps, stdScheduleWrite(sent, write).steps);
            readBack(stdScheduleRead(back));
            break;
        }
    }
    const bool ok = run({steps, {}});

    // A value is done once acknowledged (and read back the same, where it is read back); a
    // broadcast cannot be judged, so every value it sent counts.
    const State complete = check ? State::Verified : State::Written;
    while (report.written < values.size() && (report.states.at(report.written) == complete || (broadcast && ok)))
        ++report.written;
    if (ok) return report;
    if (!report.at && report.written < values.size()) report.at = report.values.at(report.written);
    report.outcome = stopping ? Outcome::Stopped : *differs ? Outcome::Differs : Outcome::Failed;
    report.cause = cause();
    return report;
}

FlashReport DriverSession::flash(DriverModel model, const QByteArray& image, const QByteArray& programInfo,
                                 FlashKind kind, bool inUpdateMode) {
    begin(model);
    FlashReport report;
    report.blockCount = flashBlockCount(image.size());
    const auto end = [&](FlashReport::Failure failure) {
        report.failure = failure;
        if (!link.isPortOpen()) lost = true; // the entry's rows report no kind of their own
        report.cause = cause();
        report.outcome = stopping ? Outcome::Stopped : Outcome::Failed;
        return report;
    };
    // An image that could never be sent is refused before the driver leaves its application.
    if (storedImageSize(programInfo, kind) != quint32(image.size())) return end(FlashReport::SizeMismatch);
    if (!inUpdateMode) {
        emit progress(0, 100, QStringLiteral("enter update mode"));
        bool entered = false;
        BootHooks hooks;
        hooks.rowDone = [&entered](const BootRow& row, bool answered) {
            if (row.way == BootWay::Acknowledged && row.mustAnswer == false) entered = answered;
        };
        if (!runSequence(enterFromApplication(), hooks))
            return end(stopping ? FlashReport::None
                       : entered ? FlashReport::NotInUpdateMode
                                 : FlashReport::EnterFailed);
    }
    if (stopping) return end(FlashReport::None);
    StopFlag unstopped; // the two enter frames are short and bounded: at most 0.3 s
    if (runPlainRows(link, enterBeforeDownload(), unstopped).failure == ExchangeFailure::Vanished) {
        lost = true;
        return end(FlashReport::NotInUpdateMode);
    }

    ThreadDownLoadFlash thread(link, downloadRows(image, programInfo, kind, modelInfo(model).writesBootFlag));
    download = &thread;
    QEventLoop loop;
    bool ok = false;
    connect(&thread, &ThreadDownLoadFlash::sigUpdateProcess, this, [&](int percent) {
        report.percent = percent;
        emit progress(percent, 100, QStringLiteral("download"));
    });
    connect(&thread, &ThreadDownLoadFlash::sigUpdateState, &loop, [&](bool good) {
        ok = good;
        loop.quit();
    });
    // A stop ends the thread without a report.
    connect(&thread, &QThread::finished, &loop, [&] {
        if (stopping) loop.quit();
    });
    thread.start();
    loop.exec();
    thread.stop();
    download = nullptr;
    if (!ok) {
        report.step = thread.failedStep();
        report.block = thread.failedBlock();
        failures.append({Item{QStringLiteral("download")}, thread.failedHow()});
        if (thread.failedHow() == ExchangeFailure::Vanished) lost = true;
        return end(FlashReport::Download);
    }
    report.percent = 100;
    runPlainRows(link, exitUpdateMode(), unstopped);
    return report;
}

ExchangeFailure DriverSession::dim(int level) {
    const Timing t = timing();
    const Attempt a = link.exchangeOnce(CMDToolDimming(level), qMax(1, t.toolAnswerWaitMs / t.pollMs));
    if (a.failure == ExchangeFailure::Vanished) lost = true;
    // The tool need not answer the dimming frame: a quiet line is as good as its answer.
    return a.failure == ExchangeFailure::Silent ? ExchangeFailure::None : a.failure;
}
