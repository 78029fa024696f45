/*
 * Shows the firmware dialog without waiting for it to close; opening again destroys the previous
 * dialog.
 */
#include "firmwarerig.h"

FirmwareRig::FirmwareRig()
    : WindowRig(SimModel::TX1, Timing().scaledDown(10)) {}

FirmwareRig::~FirmwareRig() = default;

BLWin* FirmwareRig::open(int modelCode, QWidget* owner) {
    dlg = std::make_unique<BLWin>(*port, modelCode, owner);
    dlg->show();
    return dlg.get();
}
