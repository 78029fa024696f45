// The operating-time counters of the constant lumen output tab: one per channel of the
// model, read into the rows in hours, or cleared.

#include "ack.h"
#include "addonfunctionswin.h"
#include "addonvalues.h"
#include "frames.h"
#include "ui_ExtraFunctions.h"

namespace {
constexpr int CounterWait = 10;
} // namespace

void AddonFunctionsWin::slot_ReadCurrentTime() {
    counterOperation(false);
}

void AddonFunctionsWin::slot_WriteCLOCurrentTime() {
    counterOperation(true);
}

void AddonFunctionsWin::counterOperation(bool clear) {
    Chain c;
    for (int channel : counterChannels(GUIType)) {
        // Tags and rows count from 1: row n + 1 holds channel number n.
        if (clear) {
            c.steps << chainRow(
                QStringLiteral("WriteCLOCurrentTime%1").arg(channel + 1),
                [channel] { return frames::CMDWriteCLOCurrenTime(channel, 0); }, CounterWait);
        } else {
            c.steps << chainRow(
                QStringLiteral("ReadCLOCurrentTime%1").arg(channel + 1),
                [channel] { return frames::CMDReadCLOCurrentTime(channel); }, CounterWait,
                [this, channel](const QByteArray& a) {
                    const auto seconds = ack::u32(a);
                    if (!seconds) return Flow::unusable();
                    counterField[channel]->setText(operatingHoursText(*seconds));
                    return Flow::next();
                });
        }
    }
    c.finished = [this, clear](bool succeeded) {
        if (clear)
            setStatus(succeeded ? QStringLiteral("Write CLO current time successfully.")
                                : QStringLiteral("Write CLO current time failed."));
        else
            setStatus(succeeded ? QStringLiteral("Read CLO current time successfully.")
                                : QStringLiteral("Read CLO current time failed."));
        setUsable(ui->btnReadCLOCurrentTime_2, true);
        setUsable(ui->btnWriteCLOCurrentTime, true);
    };
    run(clear ? QStringLiteral("Write CLO current time.") : QStringLiteral("Read CLO current time."),
        {ui->btnReadCLOCurrentTime_2, ui->btnWriteCLOCurrentTime}, c);
}
