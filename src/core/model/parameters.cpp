#include "parameters.h"

#include "ack.h"
#include "frames.h"
#include "models.h"

#include <QHash>

using namespace frames;

namespace {
// Any answer but 0 is the second entry: the address mode and the NTC type read this way.
std::optional<int> zeroElseOne(const QByteArray& a) {
    const std::optional<int> v = ack::u8(a);
    if (!v) return std::nullopt;
    return *v == 0 ? 0 : 1;
}

QVector<QByteArray> one(const QByteArray& frame) {
    return {frame};
}

QVector<Parameter> build(const ModelInfo& info) {
    QVector<Parameter> table;
    if (info.hasChannelState) {
        table << Parameter{"channels",
                           "channel-state bits: 1 = CH01 (always on), then each switchable channel's bit",
                           false,
                           1,
                           7,
                           info.channelMasks(),
                           5,
                           5,
                           [](int) { return CMDReadChannelState(); },
                           [](int, int v) { return one(CMDWriteChannelState(v)); },
                           [](const QByteArray& a) { return ack::u8(a); },
                           "checkBoxChannelMask2"};
        table << Parameter{"address-mode",
                           "0 single address, 1 multiple address",
                           false,
                           0,
                           1,
                           {},
                           10,
                           10,
                           [](int) { return CMDReadAddrMode(); },
                           [](int, int v) { return one(CMDWriteAddrMode(v)); },
                           zeroElseOne,
                           "cbPersonality",
                           {"single", "multiple"}};
    }
    table << Parameter{"level",
                       "default (power-on) level, 0 to 255",
                       true,
                       0,
                       255,
                       {},
                       10,
                       10,
                       [](int ch) { return CMDReadPowerOnLevel(ch); },
                       [](int ch, int v) { return one(CMDWritePowerOnLevel(ch, v)); },
                       [](const QByteArray& a) { return ack::u8(a); },
                       "spinDefaultlevel"};
    table << Parameter{"address",
                       "DMX512 address, 1 to 512",
                       true,
                       1,
                       512,
                       {},
                       info.addressReadWait,
                       10,
                       [](int ch) { return CMDReadDMXAddr(ch); },
                       [](int ch, int v) { return one(CMDWriteAddr(ch, v)); },
                       [](const QByteArray& a) { return ack::u16(a); },
                       "spinBoxAddress"};
    table << Parameter{"current",
                       "output current in mA, 700 to 2000",
                       true,
                       700,
                       2000,
                       {},
                       5,
                       info.currentWriteWait,
                       [](int ch) { return CMDReadCurrentProgramming(ch); },
                       [](int ch, int v) { return one(CMDCurrentProgramming(ch, v)); },
                       [](const QByteArray& a) { return ack::u16(a); },
                       "lineEditCurrent",
                       {},
                       1200};
    table << Parameter{"ntc-type",
                       "0 = 33K, 1 = 10K",
                       false,
                       0,
                       1,
                       {},
                       10,
                       10,
                       [](int) { return CMDReadNTCType(); },
                       [](int, int v) { return one(CMDWriteNTCType(v)); },
                       zeroElseOne,
                       "cbNTCType",
                       {"33K", "10K"}};
    // The maximum point goes with the trigger point, 10 degrees above it.
    table << Parameter{"otp-trigger",
                       "over-temperature trigger point in degrees C, 70 to 120",
                       false,
                       70,
                       120,
                       {},
                       10,
                       10,
                       [](int) { return CMDReadOTP(); },
                       [](int, int v) {
                           return QVector<QByteArray>{CMDWriteOTP(0, v), CMDWriteOTP(1, v + 10)};
                       },
                       [](const QByteArray& a) { return ack::u16(a); },
                       "lineEditHighOTP",
                       {},
                       100};
    return table;
}
} // namespace

int Parameter::heldToRange(int v) const {
    return qBound(min, v, max);
}

QString Parameter::valueText(int v) const {
    return v >= 0 && v < valueNames.size() ? valueNames.at(v) : QString::number(v);
}

const QVector<Parameter>& parameters(DriverModel model) {
    static const QHash<int, QVector<Parameter>> tables = [] {
        QHash<int, QVector<Parameter>> t;
        for (const ModelInfo& info : models())
            t.insert(int(info.model), build(info));
        return t;
    }();
    return tables.find(int(model)).value();
}

const Parameter* findParameter(DriverModel model, const QString& name) {
    for (const Parameter& p : parameters(model))
        if (p.name == name) return &p;
    return nullptr;
}
