// The operating-time counters of the constant lumen output tab: one per channel of the model,
// read into the rows in hours, or cleared, as the core's counter operations (addonops.h) go.

#include "addonfunctionswin.h"
#include "addonops.h"
#include "addonvalues.h"
#include "ui_ExtraFunctions.h"

void AddonFunctionsWin::slot_ReadCurrentTime() {
    counterOperation(false);
}

void AddonFunctionsWin::slot_WriteCLOCurrentTime() {
    counterOperation(true);
}

void AddonFunctionsWin::counterOperation(bool clear) {
    OpHooks hooks;
    // Counter k of the model is channel number n, shown in row n + 1.
    if (!clear)
        hooks.done = [this, channels = counterChannels(GUIType)](const Item& item, qint64 seconds) {
            counterField[size_t(channels.at(item.index))]->setText(operatingHoursText(quint32(seconds)));
        };
    Chain c = clear ? counterClear(addonModel(), hooks) : counterRead(addonModel(), hooks);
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
