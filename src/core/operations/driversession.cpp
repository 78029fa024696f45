#include "driversession.h"

#include "ack.h"
#include "addonvalues.h"
#include "blockplan.h"
#include "chain.h"
#include "digits.h"
#include "frames.h"
#include "levels.h"
#include "ntcsupport.h"
#include "productindex.h"
#include "profile.h"
#include "serialport.h"
#include "threaddownloadflash.h"
#include "timing.h"

#include <QEventLoop>
#include <QHash>
#include <QThread>
#include <QVariant>

using namespace frames;

namespace {
// Wait counts (polls of 10 ms) of the exchanges that are not a parameter's.
constexpr int DetectWait = 10;
constexpr int NtcCheckWait = 10;
constexpr int EnterBLAppWait = 5;
constexpr int CheckMCUModeWait = 10;
constexpr int EnterBLWait = 5;
constexpr int ExitWait = 5;
// The add-on dialog's: the constant lumen output's time reads point by point, its other
// frames, the counters and the smart timer dim reads.
constexpr int CloTimeReadWaits[8] = {5, 100, 10, 5, 5, 5, 5, 5};
constexpr int CloWait = 10;
constexpr int CounterWait = 10;
constexpr int StdReadWait = 5;
constexpr int CloPoints = 8;

int channelNumber(const ModelInfo& info, int channel) {
    return channel < 0 ? 0 : info.channelNumbers.value(channel);
}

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
    if (running && !sent && stoppable) {
        running->cancel();
        if (waiting) waiting->quit();
    }
}

std::optional<QByteArray> DriverSession::exchange(const QString& stepTag, const QByteArray& frame, int wait,
                                                  int pauseMs, bool canStop) {
    if (stopping && canStop) return std::nullopt;
    stoppable = canStop;
    std::optional<QByteArray> answer;
    Chain chain;
    chain.steps << chainRow(
        stepTag,
        [this, frame] {
            sent = true;
            return frame;
        },
        wait,
        [&answer](const QByteArray& a) {
            answer = a;
            return Flow::done();
        });
    chain.leadMs = pauseMs;
    QEventLoop loop;
    chain.finished = [&loop](bool) { loop.quit(); };
    sent = false;
    waiting = &loop;
    running = runChain(link, tag, std::move(chain), this);
    loop.exec();
    waiting = nullptr;
    return answer;
}

bool DriverSession::checkTool() {
    if (!link.discardInput() || !link.writeDirect(CMDCheckTool())) return false;
    QThread::msleep(ulong(timing().toolAnswerWaitMs));
    const QByteArray answer = link.readArrived();
    return ack::succeeded(answer);
}

Detection DriverSession::detect() {
    Detection found;
    emit progress(0, 2, QStringLiteral("product index"));
    const std::optional<QByteArray> index =
        exchange(QStringLiteral("ReadProductIndex"), CMDReadProductIndex(), DetectWait);
    const std::optional<ProductDecoding> decoded = index ? decodeProductIndex(*index) : std::nullopt;
    if (decoded) {
        found.mode = Detection::Normal;
        found.detectedType = decoded->driverType;
        found.model = modelByDetectedType(decoded->driverType);
        found.productIndex = *ack::u16(*index);
        if (found.model && modelInfo(*found.model).readsFirmwareVersion) {
            emit progress(1, 2, QStringLiteral("firmware version"));
            if (const auto version =
                    exchange(QStringLiteral("ReadFwVersion"), CMDReadFwVersion(), DetectWait))
                found.firmwareVersion = ack::u8(*version);
        }
        return found;
    }
    if (stopping) return found;
    emit progress(1, 2, QStringLiteral("update mode"));
    if (exchange(QStringLiteral("CheckBootloaderMode"), CMDCheckBootloaderMode(), DetectWait)) {
        found.mode = Detection::Update;
        found.detectedType = DriverInBootloader;
    }
    return found;
}

bool DriverSession::takesNtcType(DriverModel model) {
    if (!modelInfo(model).checksNtcSupport) return true;
    // As the window's start-up read: an answer that cannot be judged leaves the NTC type to try.
    const auto index = exchange(QStringLiteral("CMDNTCPI"), CMDReadProductIndex(), NtcCheckWait);
    const std::optional<bool> check = index ? answerNeedsVersionCheck(*index) : std::nullopt;
    if (!check || !*check) return true;
    const auto version = exchange(QStringLiteral("CMDReadNTCVersion"), CMDReadFwVersion(), NtcCheckWait);
    const std::optional<bool> takes = version ? answerTakesNtcType(*version) : std::nullopt;
    return takes.value_or(true);
}

std::optional<int> DriverSession::readValue(const Parameter& p, int number, int pauseMs) {
    const auto answer = exchange(QStringLiteral("Read ") + p.name, p.readFrame(number), p.readWait, pauseMs);
    return answer ? p.value(*answer) : std::nullopt;
}

ReadReport DriverSession::read(DriverModel model, const QVector<const Parameter*>& which) {
    const ModelInfo& info = modelInfo(model);
    ReadReport report;
    report.values = readPlan(model, which);
    const int pause = timing().stepPauseMs;
    for (int i = 0; i < report.values.size(); ++i) {
        ParameterValue& v = report.values[i];
        emit progress(i, report.values.size(),
                      v.channel < 0 ? v.parameter->name
                                    : QStringLiteral("%1 CH%2")
                                          .arg(v.parameter->name)
                                          .arg(v.channel + 1, 2, 10, QLatin1Char('0')));
        if (v.parameter->name == QLatin1String("ntc-type") && !takesNtcType(model)) {
            v.unsupported = true;
            continue;
        }
        v.value = readValue(*v.parameter, channelNumber(info, v.channel), i == 0 ? 0 : pause);
        if (stopping) {
            report.outcome = Outcome::Stopped;
            report.values.resize(v.value ? i + 1 : i);
            return report;
        }
        if (!v.value) report.outcome = Outcome::Failed;
    }
    return report;
}

WriteReport DriverSession::write(DriverModel model, const QVector<ParameterValue>& values, bool broadcast,
                                 bool verify) {
    const ModelInfo& info = modelInfo(model);
    const int pause = timing().stepPauseMs;
    WriteReport report;
    for (const ParameterValue& v : values) {
        const Parameter& p = *v.parameter;
        const int number = channelNumber(info, v.channel);
        emit progress(report.written, values.size(), p.name);
        const auto end = [&](Outcome outcome) {
            report.outcome = stopping ? Outcome::Stopped : outcome;
            report.at = v;
            return report;
        };
        if (!broadcast && p.name == QLatin1String("ntc-type") && !takesNtcType(model)) {
            report.at = v;
            report.at->unsupported = true;
            report.outcome = stopping ? Outcome::Stopped : Outcome::Failed;
            return report;
        }
        const QVector<QByteArray> frames = p.writeFrames(number, *v.value);
        for (int f = 0; f < frames.size(); ++f) {
            const bool first = report.written == 0 && f == 0;
            const bool acked = exchange(QStringLiteral("Write ") + p.name, frames.at(f), p.writeWait,
                                        first ? 0 : pause, f == 0)
                                   .has_value();
            if ((stopping && f == 0 && !acked) || (!acked && !broadcast)) return end(Outcome::Failed);
        }
        if (stopping) {
            report.atWritten = true;
            return end(Outcome::Stopped);
        }
        if (verify && !broadcast) {
            const std::optional<int> back = readValue(p, number, pause);
            if (!back) return end(Outcome::Failed);
            if (*back != *v.value) {
                report.readBack = back;
                return end(Outcome::Differs);
            }
        }
        ++report.written;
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
    AddonReport report;
    AddonSettings& s = report.settings;
    const auto done = [&]() {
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
    FlashReport report;
    report.blockCount = flashBlockCount(image.size());
    const auto end = [&](FlashReport::Failure failure) {
        report.failure = failure;
        report.outcome = stopping ? Outcome::Stopped : Outcome::Failed;
        return report;
    };
    if (!inUpdateMode) {
        emit progress(0, 100, QStringLiteral("enter update mode"));
        if (!exchange(QStringLiteral("EnterBLFromAPP"), CMDEnterBLApp(), EnterBLAppWait))
            return end(FlashReport::EnterFailed);
        if (!exchange(QStringLiteral("CheckMCUMode"), CMDCheckMCUMode(), CheckMCUModeWait))
            return end(FlashReport::NotInUpdateMode);
    }
    if (stopping) return end(FlashReport::None);
    for (int i = 0; i < 2; ++i) {
        link.SerialWriteWithoutRetry(CMDEnterBL(), EnterBLWait);
        QThread::msleep(ulong(timing().enterBlPauseMs));
    }
    if (storedImageSize(programInfo, kind) != quint32(image.size())) return end(FlashReport::SizeMismatch);

    ThreadDownLoadFlash thread(link, image,
                               firmwareInformation(programInfo, kind, modelInfo(model).writesBootFlag));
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
        return end(FlashReport::Download);
    }
    report.percent = 100;
    link.SerialWriteWithoutRetry(CMDExit(), ExitWait);
    return report;
}

bool DriverSession::dim(int level) {
    return link.writeDirect(CMDToolDimming(level));
}
