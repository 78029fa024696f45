#pragma once

#include "blwin.h"
#include "scriptedprompts.h"
#include "windowrig.h"

#include <memory>

// The firmware dialog on a simulated tool with a driver of the one-channel model, scripted
// prompts and a shortened timing table (restored when the rig goes).
class FirmwareRig : public WindowRig {
public:
    FirmwareRig();
    ~FirmwareRig() override;
    QWidget* view() const override { return dlg.get(); }

    // The dialog for `modelCode`, opened from `owner` where one is given (it must outlive the
    // dialog).
    BLWin* open(int modelCode, QWidget* owner = nullptr);

    ScriptedPrompts prompts;
    std::unique_ptr<BLWin> dlg;
};
