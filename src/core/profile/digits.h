#pragma once

#include <QString>
#include <optional>

// The value of `text` when it is a non-empty run of the decimal digits 0 to 9 and nothing else
// (no sign, no blank, no other script's digits); nothing otherwise. Values above `cap` come back
// as cap + 1, so that no length of text can overflow: a caller that bounds the value to at most
// `cap` sees "too big" and never a wrapped number. `cap` is at most 100 000 000.
std::optional<int> digitsValue(const QString& text, int cap);
