#pragma once

#include "recordstore.h"

#include <QByteArray>
#include <optional>

// A run of a record written out for the customer's hand-over: in the columns of the CSV record,
// whatever holds it, so that a run recorded in a database gives the bytes a CSV record of the
// same drivers holds. Reads only: a database whose tables are not ours, or newer, is refused.
namespace recordexport {

enum class Format { Csv, Json };

// Run `run` (nothing: the newest) of the record `target` names, into `out`.
StoreResult exportRun(const QString& target, std::optional<qint64> run, Format format, QByteArray* out);

} // namespace recordexport
