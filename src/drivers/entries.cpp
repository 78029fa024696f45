#include "entries.h"

#include "digits.h"

#include <QLineEdit>

namespace {
constexpr int CurrentFallback = 1200;
constexpr int CurrentMin = 700;
constexpr int CurrentMax = 2000;

constexpr int TriggerFallback = 100;
constexpr int TriggerMin = 70;
constexpr int TriggerMax = 120;
} // namespace

int takeCurrent(QLineEdit* field) {
    const std::optional<int> typed = digitsValue(field->text(), CurrentMax);
    int mA = typed.value_or(CurrentFallback);
    if (typed) mA = qBound(CurrentMin, mA, CurrentMax);
    if (!typed || mA != *typed) field->setText(QString::number(mA));
    return mA;
}

int takeTriggerPoint(QLineEdit* field) {
    const std::optional<int> typed = digitsValue(field->text(), TriggerMax);
    if (!typed) return TriggerFallback;
    const int celsius = qBound(TriggerMin, *typed, TriggerMax);
    if (celsius != *typed) field->setText(QString::number(celsius));
    return celsius;
}
