#pragma once

#include "parameters.h"
#include "request.h"

#include <QString>
#include <QVector>
#include <optional>

// The forms in which drelvo-cli prints values and takes them back: what `read` prints, `write`
// takes, one value or a whole saved read.

// "level CH02" for a value per channel (`channel` from 0), "ntc-type" for one that is not.
QString valueName(const QString& name, int channel);

// The value of `p` in a form `read` prints it: a number, or its name ("33K", "single"); nothing
// when the text is neither.
std::optional<int> parameterValue(const Parameter& p, const QString& text);

// The values that a saved `read` printed in the file at `path`, plain ("level CH02  9") or as
// its --json object; values that were not read ("(no answer)", "unsupported") are left out.
// Nothing, with `error` set, when the file cannot be read or holds something else.
std::optional<QVector<Request::Assignment>> savedReadValues(const QString& path, QString* error);
