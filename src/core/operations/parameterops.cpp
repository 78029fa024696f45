/*
 * Turns one entry of the parameter table into a one-row chain that reads or writes it. The frame's
 * channel number and the reported item are settled while the chain is built; the frame itself is
 * made later, by the row.
 */
#include "parameterops.h"

#include "models.h"

#include <QVector>

// The reader keeps a reference to `p`, as the frame builders below do, so the parameter must
// outlive the chain.
Reader valueReader(const Parameter& p) {
    return [&p](const QByteArray& a) -> std::optional<qint64> {
        const std::optional<int> v = p.value(a);
        if (!v) return std::nullopt;
        return *v;
    };
}

Item parameterItem(const Parameter& p, int channel) {
    // For a value per channel, -1 is taken as CH01 (index 0); for any other value the item carries
    // -1 whatever was passed.
    return {p.name, p.perChannel ? qMax(0, channel) : -1};
}

int channelNumber(DriverModel model, const Parameter& p, int channel) {
    return p.perChannel ? modelInfo(model).channelNumbers.value(qMax(0, channel)) : 0;
}

Chain parameterWrite(DriverModel model, const Parameter& p, int channel, int value, bool broadcast,
                     const OpHooks& hooks) {
    const int number = channelNumber(model, p, channel);
    return {{writeStep(
                p.writeTag, parameterItem(p, channel), constant(value),
                [&p, number](qint64 v) { return p.writeFrame(number, int(v)); }, p.writeWait, hooks,
                broadcast ? Flow::next() : Flow::fail())},
            {}};
}

Chain parameterRead(DriverModel model, const Parameter& p, int channel, const OpHooks& hooks) {
    const int number = channelNumber(model, p, channel);
    return {{readStep(
                p.readTag, parameterItem(p, channel), [&p, number] { return p.readFrame(number); }, p.readWait,
                valueReader(p), hooks, Flow::fail())},
            {}};
}

Chain channelSwitch(DriverModel model, int number, bool on, int mask, const OpHooks& hooks) {
    Chain chain = parameterWrite(model, *findParameter(model, QStringLiteral("channels")), -1, mask, false, hooks);
    // Only the tag changes, on the single row parameterWrite gives: number 2 switched on becomes
    // "EnableCH02ChannelState".
    chain.steps.first().tag = QStringLiteral("%1CH%2ChannelState")
                                  .arg(on ? QStringLiteral("Enable") : QStringLiteral("Disable"))
                                  .arg(number, 2, 10, QLatin1Char('0'));
    return chain;
}
