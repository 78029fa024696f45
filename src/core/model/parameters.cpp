/*
 * Builds the table of settable parameters for each driver model: range, fallback, waits, tags,
 * frame builders and the decoder for the answer. The tables are made from models() on first use
 * and not changed afterwards, so callers may hold references and pointers into them. Whoever reads
 * or writes a parameter can go through its row's functions without knowing the command behind it.
 */
#include "parameters.h"

#include "ack.h"
#include "frames.h"
#include "models.h"

#include <QHash>

using namespace frames;

namespace {
// Any answer but 0 is the second entry: the address mode and the NTC type read this way.
std::optional<int> zeroElseOne(const QByteArray& a) {
    // An answer of 5 reads as 1, which keeps the result within the parameter's range of 0 to 1 and
    // its two value names. A missing byte stays no value instead of becoming 0.
    const std::optional<int> v = ack::u8(a);
    if (!v) return std::nullopt;
    return *v == 0 ? 0 : 1;
}

// Fills only what every parameter has. Waits, allowed values, names and group keep the defaults of
// Parameter unless build() sets them.
Parameter row(const char* name, const char* description, bool perChannel, int min, int max, int fallback) {
    Parameter p;
    p.name = QString::fromLatin1(name);
    p.description = QString::fromLatin1(description);
    p.perChannel = perChannel;
    p.min = min;
    p.max = max;
    p.fallback = fallback;
    return p;
}

QVector<Parameter> build(const ModelInfo& info) {
    QVector<Parameter> table;
    // A model without channel state gets neither of these two rows, so its table starts with the
    // level and has five rows instead of seven.
    if (info.hasChannelState) {
        // The last mask is the highest, with every channel on: 7 for three channels, 5 for the
        // two-channel model.
        Parameter channels = row("channels",
                                 "channel-state bits: 1 = CH01 (always on), then each switchable channel's bit",
                                 false, 1, 7, info.channelMasks().last());
        // The range 1 to 7 alone would let through values the driver does not take, such as 2,
        // which lacks channel 1's bit.
        channels.allowed = info.channelMasks();
        channels.readWait = channels.writeWait = 5;
        channels.readTag = QStringLiteral("ReadChannelMask");
        channels.writeTag = QStringLiteral("WriteChannelState");
        // The channel argument is ignored here because the value belongs to the whole driver; the
        // per-channel rows pass it on to their frame.
        channels.readFrame = [](int) { return CMDReadChannelState(); };
        channels.writeFrame = [](int, int v) { return CMDWriteChannelState(v); };
        channels.value = &ack::u8;
        channels.profileWidget = QStringLiteral("checkBoxChannelMask2");
        table << channels;

        Parameter mode = row("address-mode", "0 single address, 1 multiple address", false, 0, 1, 0);
        mode.readTag = QStringLiteral("ReadAddrMode");
        mode.writeTag = QStringLiteral("WriteAddrMode");
        mode.readFrame = [](int) { return CMDReadAddrMode(); };
        mode.writeFrame = [](int, int v) { return CMDWriteAddrMode(v); };
        mode.value = zeroElseOne;
        mode.profileWidget = QStringLiteral("cbPersonality");
        mode.valueNames = {"single", "multiple"};
        table << mode;
    }
    Parameter level = row("level", "default (power-on) level, 0 to 255", true, 0, 255, 255);
    level.readTag = QStringLiteral("ReadDefaultLevel");
    level.writeTag = QStringLiteral("WriteDefaultLevel");
    level.readFrame = [](int ch) { return CMDReadPowerOnLevel(ch); };
    level.writeFrame = [](int ch, int v) { return CMDWritePowerOnLevel(ch, v); };
    level.value = &ack::u8;
    level.profileWidget = QStringLiteral("spinDefaultlevel");
    table << level;

    Parameter address = row("address", "DMX512 address, 1 to 512", true, 1, 512, 1);
    // Differs by model: 10 polls for the two- and three-channel drivers, 5 for the single-channel
    // one.
    address.readWait = info.addressReadWait;
    address.readTag = QStringLiteral("ReadRDMAddr");
    address.writeTag = QStringLiteral("WriteRDMAddr");
    address.readFrame = [](int ch) { return CMDReadDMXAddr(ch); };
    address.writeFrame = [](int ch, int v) { return CMDWriteAddr(ch, v); };
    address.value = &ack::u16;
    address.profileWidget = QStringLiteral("spinBoxAddress");
    table << address;

    Parameter current = row("current", "output current in mA, 700 to 2000", true, 700, 2000, 1200);
    current.readWait = 5;
    current.writeWait = info.currentWriteWait;
    current.readTag = QStringLiteral("ReadCurrentProgram");
    current.writeTag = QStringLiteral("CurrentProgram");
    current.readFrame = [](int ch) { return CMDReadCurrentProgramming(ch); };
    current.writeFrame = [](int ch, int v) { return CMDCurrentProgramming(ch, v); };
    current.value = &ack::u16;
    current.profileWidget = QStringLiteral("lineEditCurrent");
    table << current;

    Parameter ntc = row("ntc-type", "0 = 33K, 1 = 10K", false, 0, 1, 0);
    ntc.readTag = QStringLiteral("Read NTC type");
    ntc.writeTag = QStringLiteral("WriteOTPType");
    ntc.readFrame = [](int) { return CMDReadNTCType(); };
    ntc.writeFrame = [](int, int v) { return CMDWriteNTCType(v); };
    ntc.value = zeroElseOne;
    ntc.profileWidget = QStringLiteral("cbNTCType");
    ntc.valueNames = {"33K", "10K"};
    ntc.group = Parameter::Group::Otp;
    table << ntc;

    // The maximum point goes with the trigger point, 10 degrees above it.
    Parameter otp = row("otp-trigger", "over-temperature trigger point in degrees C, 70 to 120", false, 70, 120, 100);
    otp.readTag = QStringLiteral("CMDReadOTP");
    otp.writeTag = QStringLiteral("WriteOTPTrig");
    otp.readFrame = [](int) { return CMDReadOTP(); };
    otp.writeFrame = [](int, int v) { return CMDWriteOTP(0, v); };
    otp.value = &ack::u16;
    otp.profileWidget = QStringLiteral("lineEditHighOTP");
    otp.group = Parameter::Group::Otp;
    table << otp;
    return table;
}
} // namespace

int Parameter::heldToRange(int v) const {
    // For the current, 650 becomes 700 and 2500 becomes 2000. `allowed` is not looked at: a
    // channel state of 2 stays 2, so that list has to be checked separately.
    return qBound(min, v, max);
}

QString Parameter::valueText(int v) const {
    // With the names 33K and 10K, 1 gives "10K". A value outside the names, or a parameter without
    // any, is written as a number.
    return v >= 0 && v < valueNames.size() ? valueNames.at(v) : QString::number(v);
}

const QVector<Parameter>& parameters(DriverModel model) {
    // Built once for all models, on the first call; C++ makes this initialisation of a static safe
    // between threads.
    static const QHash<int, QVector<Parameter>> tables = [] {
        QHash<int, QVector<Parameter>> t;
        for (const ModelInfo& info : models())
            t.insert(int(info.model), build(info));
        return t;
    }();
    // The model must have a row in models(), since the entry is taken without a test for its
    // absence.
    return tables.find(int(model)).value();
}

const Parameter* findParameter(DriverModel model, const QString& name) {
    // The pointer leads into the static table and must not be deleted. A name the model lacks
    // gives null, as "channels" does for the single-channel driver.
    for (const Parameter& p : parameters(model))
        if (p.name == name) return &p;
    return nullptr;
}
