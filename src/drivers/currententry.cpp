#include "currententry.h"

#include <QLineEdit>
#include <optional>

namespace {
constexpr int Fallback = 1200;
constexpr int Min = 700;
constexpr int Max = 2000;

// The value of a non-empty text of the digits 0 to 9 and nothing else; values above `cap`
// come back as cap + 1, so that no length of text can overflow.
std::optional<int> digitsValue(const QString& text, int cap) {
    if (text.isEmpty()) return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = qMin(value * 10 + (c.unicode() - '0'), cap + 1);
    }
    return value;
}
} // namespace

int takeCurrent(QLineEdit* field) {
    const std::optional<int> typed = digitsValue(field->text(), Max);
    int mA = typed.value_or(Fallback);
    if (typed) mA = qBound(Min, mA, Max);
    if (!typed || mA != *typed) field->setText(QString::number(mA));
    return mA;
}
