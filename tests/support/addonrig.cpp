/*
 * Builds the add-on dialog on the base rig's port, then shows it.
 */
#include "addonrig.h"

AddonRig::AddonRig(SimModel model, int guiType, int commway)
    : WindowRig(model, Timing().scaledDown(10))
    , win(std::make_unique<AddonFunctionsWin>(*port, guiType, commway)) {
    showAndWait(win.get());
}

// The dialog is the last member, so it goes before the prompts and the port.
AddonRig::~AddonRig() = default;
