#include "driverresponder.h"

#include "frames.h"
#include "simframe.h"

using namespace frames;

namespace {
// A parameter access: envelope, command, parameter, access (16 + channel number for a read, the
// channel number for a write), then the read's index or the write's bytes, and the checksum.
constexpr int ParamAt = 3;
constexpr int AccessAt = 4;
constexpr int ArgumentsAt = 5;
constexpr int ReadLength = 7;

// The tool's own frame: its dimming level, or the order that sends the drivers to their
// bootloaders (level 0, then 1 and 0 where the dimming frame has 0 and 8).
constexpr int LevelAt = 3;
constexpr quint8 EnterBootloaderOrder[] = {0, 1, 0};
} // namespace

DriverResponder::DriverResponder() {
    setDrivers(SimModel::TX3, 1, false);
}

void DriverResponder::setDrivers(SimModel model, int count, bool inBootloader) {
    line.clear();
    for (int i = 0; i < count; ++i)
        line.append(SimDriver::fresh(model, inBootloader));
}

void DriverResponder::setPower(bool on, qint64 nowMs) {
    for (SimDriver& d : line) {
        if (on && !d.powered) d.bootWindowEndMs = nowMs + 3000;
        d.powered = on;
    }
}

std::optional<QByteArray> DriverResponder::answer(const QByteArray& f, qint64 nowMs, int& deviceMs) {
    if (!simframe::intact(f)) return std::nullopt;
    const quint8 command = quint8(f.at(2));
    if (command == CmdToolCheck) return simframe::Taken;
    if (command == CmdTool) return answerTool(f);
    if (command == CmdParameter) return f.size() >= ReadLength ? answerParameter(f, nowMs) : std::nullopt;
    return boot.answer(line, f, nowMs, deviceMs);
}

std::optional<QByteArray> DriverResponder::answerTool(const QByteArray& f) {
    bool enterBootloader = f.size() == ReadLength;
    for (int i = 0; enterBootloader && i < int(sizeof EnterBootloaderOrder); ++i)
        enterBootloader = quint8(f.at(LevelAt + i)) == EnterBootloaderOrder[i];
    if (!enterBootloader) {
        dimLevel = quint8(f.at(LevelAt));
        return simframe::Taken;
    }
    bool any = false;
    for (SimDriver& d : line)
        if (d.powered && !d.bootloader) {
            d.bootloader = true;
            any = true;
        }
    return any ? std::optional<QByteArray>(simframe::Taken) : std::nullopt;
}

std::optional<QByteArray> DriverResponder::answerParameter(const QByteArray& f, qint64 nowMs) {
    // The first driver in its application answers for the line; every one of them takes a write.
    SimDriver* first = nullptr;
    for (SimDriver& d : line)
        if (d.powered && !d.bootloader) {
            first = &d;
            break;
        }
    if (!first) return std::nullopt;
    const quint8 param = quint8(f.at(ParamAt));
    const int access = quint8(f.at(AccessAt));
    const int length = f.size();
    if (!first->supports(param)) return simframe::Refused;
    if (length == ReadLength && access >= ReadAccess) {
        const std::optional<quint32> read = first->answerFor(param, access - ReadAccess, quint8(f.at(ArgumentsAt)), nowMs);
        if (!read) return std::nullopt;
        const quint32 v = *read;
        QByteArray answer = simframe::Taken;
        for (int i = valueWidth(param) - 1; i >= 0; --i)
            answer.append(char((v >> (8 * i)) & 0xFF));
        return answer;
    }
    // A write's bytes after the access byte: a byte; a step number and a byte, or 16 bits; a
    // step number and 16 bits; 32 bits.
    int index = 0;
    quint32 value = 0;
    switch (length) {
    case ReadLength:
        value = quint8(f.at(ArgumentsAt));
        break;
    case ReadLength + 1:
        if (SimDriver::takesStepNumber(param)) {
            index = quint8(f.at(ArgumentsAt));
            value = quint8(f.at(ArgumentsAt + 1));
        } else {
            value = simframe::bigEndian(f, ArgumentsAt, 2);
        }
        break;
    case ReadLength + 2:
        index = quint8(f.at(ArgumentsAt));
        value = simframe::bigEndian(f, ArgumentsAt + 1, 2);
        break;
    case ReadLength + 3:
        value = simframe::bigEndian(f, ArgumentsAt, 4);
        break;
    default:
        return simframe::Refused;
    }
    for (SimDriver& d : line)
        if (d.powered && !d.bootloader && !d.ignoresWrites.contains(param))
            d.store(SimDriver::key(param, access, index), value, nowMs);
    return simframe::Taken;
}
