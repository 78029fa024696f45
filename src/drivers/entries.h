#pragma once

class QLineEdit;

// Values typed into free-text fields, made fit for the driver before they are sent. A replaced
// value is written back into the field where the user should see what was sent.

// The output current in mA: text that is not all decimal digits gives 1200, a value below 700
// gives 700 and one above 2000 gives 2000; each replacement is written back.
int takeCurrent(QLineEdit* field);

// The over-temperature trigger point in °C: text that is not all decimal digits gives 100 and
// the field keeps its text; a value below 70 gives 70 and one above 120 gives 120, written back.
int takeTriggerPoint(QLineEdit* field);
