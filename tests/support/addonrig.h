#pragma once

#include "addonfunctionswin.h"
#include "testsupport.h"
#include "windowrig.h"

#include <QPushButton>
#include <memory>

// The add-on dialog on a simulated tool, shown, with scripted prompts and a shortened
// timing table (restored when the rig goes).
class AddonRig : public WindowRig {
public:
    AddonRig(SimModel model = SimModel::TX3, int guiType = 166, int commway = 0);
    ~AddonRig() override;
    QWidget* view() const override { return win.get(); }

    ScriptedPrompts prompts;
    std::unique_ptr<AddonFunctionsWin> win;
};

// Generous bound for an operation of sixteen steps on the shortened table, retries included.
constexpr int OperationTimeoutMs = 15000;
