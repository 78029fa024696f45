/*
 * Folds decimal digits into an int that saturates instead of overflowing.
 */
#include "digits.h"

#include <QtGlobal>

std::optional<int> digitsValue(const QString& text, int cap) {
    if (text.isEmpty()) return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // With cap 255, "2561" runs 2, 25, 256, then stays 256.
        value = qMin(value * 10 + (c.unicode() - '0'), cap + 1);
    }
    return value;
}
