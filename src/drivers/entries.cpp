/*
 * Turns the text of two free-entry fields into numbers held to the parameter table's range, and
 * corrects the field when a typed number had to be moved into it.
 */
#include "entries.h"

#include "digits.h"
#include "parameters.h"

#include <QLineEdit>

namespace {
// The ranges and fallbacks of typed values are the parameter table's, the same for every model.
const Parameter& parameterNamed(const char* name) {
    // The name must exist in the TX3 table, since the result is dereferenced directly.
    return *findParameter(DriverModel::TX3, QLatin1String(name));
}
} // namespace

int takeCurrent(QLineEdit* field) {
    const Parameter& p = parameterNamed("current");
    const std::optional<int> typed = digitsValue(field->text(), p.max);
    const int mA = typed ? p.heldToRange(*typed) : p.fallback;
    // Typing 650 sends 700 and the field then shows 700; 900 stays as typed.
    if (!typed || mA != *typed) field->setText(QString::number(mA));
    return mA;
}

int takeTriggerPoint(QLineEdit* field) {
    const Parameter& p = parameterNamed("otp-trigger");
    const std::optional<int> typed = digitsValue(field->text(), p.max);
    if (!typed) return p.fallback;
    const int celsius = p.heldToRange(*typed);
    if (celsius != *typed) field->setText(QString::number(celsius));
    return celsius;
}
