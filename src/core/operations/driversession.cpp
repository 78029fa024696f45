#include "driversession.h"

#include "ack.h"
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
#include <QThread>
#include <QVariant>

using namespace frames;

namespace {
// Wait counts (polls of 10 ms) of the exchanges that are not a parameter's.
// The add-on dialog's: the constant lumen output's time reads point by point, its other
// frames, the counters and the smart timer dim reads.
constexpr int CloTimeReadWaits[8] = {5, 100, 10, 5, 5, 5, 5, 5};
constexpr int CloWait = 10;
constexpr int CounterWait = 10;
constexpr int StdReadWait = 5;
constexpr int CloPoints = 8;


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

void DriverSession::begin() { failures.clear(); }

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

std::optional<QByteArray> DriverSession::exchange(const QString& stepTag, const QByteArray& frame, int wait,
                                                  int pauseMs) {
    // Nothing answers on a port that went away; the call ends without trying.
    if (stopping || lost) return std::nullopt;
    std::optional<QByteArray> answer;
    Chain chain;
    chain.steps << chainRow(
        stepTag,
        [frame] { return frame; },
        wait,
        [&answer](const QByteArray& a) {
            answer = a;
            return Flow::done();
        });
    chain.steps.first().item = Item{stepTag};
    chain.leadMs = pauseMs;
    watchFailures(chain);
    QEventLoop loop;
    chain.finished = [&loop](bool) { loop.quit(); };
    waiting = &loop;
    running = runChain(link, tag, std::move(chain), this);
    loop.exec();
    waiting = nullptr;
    return answer;
}

ExchangeFailure DriverSession::checkTool() {
    // What arrived before the check is not its answer: the command starts from a clean line.
    if (!link.discardInput() || !link.writeDirect(CMDCheckTool())) return ExchangeFailure::Vanished;
    QThread::msleep(ulong(timing().toolAnswerWaitMs));
    const QByteArray answer = link.readArrived();
    return failureOf(answer, !link.isPortOpen());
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
    return readInto(readPlan(model, which), [model, all = which.isEmpty()](const OpHooks& hooks,
                                                                            const QVector<ParameterValue>& plan) {
        return all ? readAllValues(model, hooks) : readValues(model, plan, hooks);
    });
}

ReadReport DriverSession::read(DriverModel model, const QVector<ParameterValue>& which) {
    return readInto(which, [model](const OpHooks& hooks, const QVector<ParameterValue>& plan) {
        return readValues(model, plan, hooks);
    });
}

ReadReport DriverSession::readInto(QVector<ParameterValue> plan,
                                   const std::function<Chain(const OpHooks&, const QVector<ParameterValue>&)>& chain) {
    begin();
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

WriteReport DriverSession::write(DriverModel model, const QVector<ParameterValue>& values, bool broadcast,
                                 bool verify) {
    using State = WriteReport::State;
    begin();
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

template <typename T>
std::optional<T> DriverSession::readOne(const QString& stepTag, const QByteArray& frame, int wait,
                                        std::optional<T> (*reader)(const QByteArray&)) {
    const auto answer = exchange(stepTag, frame, wait);
    return answer ? reader(*answer) : std::nullopt;
}

AddonReport DriverSession::readAddon(DriverModel model) {
    begin();
    AddonReport report;
    AddonSettings& s = report.settings;
    const auto done = [&]() {
        report.cause = cause();
        if (stopping) report.outcome = Outcome::Stopped;
        return report;
    };
    const int total = 1 + 2 * CloPoints + 3 + 3 * StdSteps + modelInfo(model).channelCount();
    int step = 0;
    emit progress(step++, total, QStringLiteral("clo-switch"));
    if (const auto on =
            readOne<int>(QStringLiteral("ReadCLOEnable"), readParameter(ParamCloSwitch), CloWait, &ack::u8))
        s.cloOn = *on != 0;
    for (int i = 0; i < CloPoints; ++i) {
        emit progress(step++, total, QStringLiteral("clo-time-%1").arg(i + 1));
        s.cloHours << readOne<int>(QStringLiteral("ReadCLOTimeStep%1").arg(i + 1), CMDReadCLOTimeStep(i),
                                   CloTimeReadWaits[i], &ack::u8);
        emit progress(step++, total, QStringLiteral("clo-level-%1").arg(i + 1));
        const auto level = readOne<int>(QStringLiteral("ReadCLOLevelStep%1").arg(i + 1),
                                        CMDReadCLOLevelStep(i), CloWait, &ack::u8);
        s.cloPercent << (level ? std::optional<int>(levelToPercent(*level)) : std::nullopt);
    }
    s.counterChannels = counterChannels(modelInfo(model).addonCode);
    for (int channel : s.counterChannels) {
        emit progress(step++, total, QStringLiteral("counter-%1").arg(channel + 1));
        s.counterSeconds << readOne<quint32>(QStringLiteral("ReadCLOCurrentTime%1").arg(channel + 1),
                                             CMDReadCLOCurrentTime(channel), CounterWait, &ack::u32);
    }
    emit progress(step++, total, QStringLiteral("std-mode"));
    const auto enabled =
        readOne<int>(QStringLiteral("ReadSTDEnable"), CMDReadSTDEnable(), StdReadWait, &ack::u8);
    if (enabled && *enabled == 0) {
        s.stdModeIndex = StdDisable;
    } else if (enabled) {
        if (const auto mode =
                readOne<int>(QStringLiteral("ReadSTDMode"), CMDReadSTDMode(), StdReadWait, &ack::u8))
            s.stdModeIndex = stdModeIndexOf(*mode);
        s.midnightShift =
            readOne<int>(QStringLiteral("ReadSTDMid"), CMDReadSTDMidnightShift(), StdReadWait, &ack::s8);
    }
    // The schedule's times count from the base of the driver's mode.
    const int mode = s.stdModeIndex.value_or(StdDisable);
    for (int i = 0; i < StdSteps; ++i) {
        const QString n = QString::number(i + 1);
        emit progress(step++, total, QStringLiteral("std-time-") + n);
        const auto unit =
            readOne<int>(QStringLiteral("ReadSTDTimeStep") + n, CMDReadSTDTimeStep(i), StdReadWait, &ack::u8);
        s.stdTimes << (unit ? std::optional<QTime>(stdTimeFromByte(*unit, mode)) : std::nullopt);
        const auto level =
            readOne<int>(QStringLiteral("ReadSTDLevelStep") + n, CMDReadSTDPercent(i), StdReadWait, &ack::u8);
        s.stdPercent << (level ? std::optional<int>(levelToPercent(*level)) : std::nullopt);
        const auto fade =
            readOne<int>(QStringLiteral("ReadSTDFadeTime") + n, CMDReadSTDFadeTime(i), StdReadWait, &ack::u8);
        s.stdFadeSeconds << (fade ? std::optional<int>(fadeFromByte(*fade)) : std::nullopt);
    }
    const auto missing = [](const auto& list) {
        for (const auto& v : list)
            if (!v) return true;
        return false;
    };
    if (!s.cloOn || !s.stdModeIndex || missing(s.cloHours) || missing(s.cloPercent) ||
        missing(s.counterSeconds) || missing(s.stdTimes) || missing(s.stdPercent) ||
        missing(s.stdFadeSeconds) || (mode != StdDisable && !s.midnightShift))
        report.outcome = Outcome::Failed;
    return done();
}

FlashReport DriverSession::flash(DriverModel model, const QByteArray& image, const QByteArray& programInfo,
                                 FlashKind kind, bool inUpdateMode) {
    begin();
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
