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
    c.startText =
        clear ? QStringLiteral("Write CLO current time.") : QStringLiteral("Read CLO current time.");
    c.group = {ui->btnReadCLOCurrentTime_2, ui->btnWriteCLOCurrentTime};
    for (int channel : counterChannels(GUIType)) {
        // Tags and rows count from 1: row n + 1 holds channel number n.
        if (clear) {
            c.steps << Exchange{QStringLiteral("WriteCLOCurrentTime%1").arg(channel + 1),
                                [channel] { return frames::CMDWriteCLOCurrenTime(channel, 0); }, CounterWait,
                                nullptr};
        } else {
            c.steps << Exchange{QStringLiteral("ReadCLOCurrentTime%1").arg(channel + 1),
                                [channel] { return frames::CMDReadCLOCurrentTime(channel); }, CounterWait,
                                [this, channel](const QByteArray& a) {
                                    const auto seconds = ack::u32(a);
                                    if (!seconds) return Applied::Unusable;
                                    counterField[channel]->setText(operatingHoursText(*seconds));
                                    return Applied::Continue;
                                }};
        }
    }
    auto end = [this](const QString& text) {
        setStatus(text);
        setUsable(ui->btnReadCLOCurrentTime_2, true);
        setUsable(ui->btnWriteCLOCurrentTime, true);
    };
    c.succeeded = [end, clear] {
        end(clear ? QStringLiteral("Write CLO current time successfully.")
                  : QStringLiteral("Read CLO current time successfully."));
    };
    c.failed = [end, clear] {
        end(clear ? QStringLiteral("Write CLO current time failed.")
                  : QStringLiteral("Read CLO current time failed."));
    };
    run(c);
}
