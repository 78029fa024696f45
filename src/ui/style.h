#pragma once

#include <QString>

// The look every window shares: flat group boxes, buttons, edits and spin boxes with 1-pixel
// #32414B borders and 4-pixel corners, blue borders on hover and focus, light-blue buttons
// with black text that turn light grey when disabled; a combo box's open list highlights its
// entry in the buttons' light blue, with black text.
QString commonStyleSheet();
