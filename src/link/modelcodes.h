#pragma once

// The model code a model window hands to the dialogs it opens (their GUIType). The two-channel
// window gives the add-on dialog a code of its own and the firmware dialog the single-channel
// code, whose file layout and boot flag it shares.
namespace guitype {
constexpr int ThreeChannel = 166;
constexpr int TwoChannel = 6029;
constexpr int SingleChannel = 170;
} // namespace guitype
