#pragma once

class QLineEdit;

// The output current typed into `field`, made fit for the driver, in mA: text that is not all
// decimal digits gives 1200, a value below 700 gives 700 and one above 2000 gives 2000; a
// replaced value is written back into the field, so the user sees what was sent.
int takeCurrent(QLineEdit* field);
