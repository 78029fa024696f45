#pragma once

#include "recordstore.h"

#include <QByteArray>
#include <optional>

// A run of a record written out for the customer's hand-over: in the columns of a station's CSV
// record (with its trace: tool, unit, operator, host, profile, version), whatever holds it, so
// that a run recorded in a database gives the bytes a station's CSV record of the same drivers
// holds. A CSV file is handed over as it is. Reads only: a database whose tables are not ours, or newer, is refused.
namespace recordexport {

enum class Format { Csv, Json };

// Run `run` (nothing: the newest) of the record `target` names, into `out`.
StoreResult exportRun(const QString& target, std::optional<qint64> run, Format format, QByteArray* out);

} // namespace recordexport
