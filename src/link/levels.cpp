/*
 * Converts between percentages and level bytes through one integer rounding helper.
 */
#include "levels.h"

int roundHalfEven(int numerator, int denominator) {
    const int q = numerator / denominator;
    const int twiceRest = 2 * (numerator % denominator);
    // 10 % is 2550 / 100: quotient 25, an exact half, odd, so 26.
    if (twiceRest > denominator || (twiceRest == denominator && q % 2 == 1))
        return q + 1;
    return q;
}

int percentToLevel(int percent) { return roundHalfEven(percent * 255, 100); }

int levelToPercent(int level) { return roundHalfEven(level * 100, 255); }
