/*
 * Keeps a production run's CSV file: lays out its header, checks and continues an existing file,
 * and appends rows to it. header() and fields() must agree on the column order: the leading
 * columns, a written/read pair for each parameter, the trailing columns, then the trace. open()
 * fixes the parameter and trace counts that append() hands to fields(), which keeps each new row
 * as wide as the header. It also gathers the highest number and the highest passed address from
 * the rows already there.
 */
#include "productionrecord.h"

#include "csv.h"

#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

namespace {
// Columns around the parameters' pairs.
const QStringList Leading = {"time",           "number",     "model", "product index", "firmware before",
                             "firmware after", "dmx address"};
const QStringList Trailing = {"result", "failed step", "duration ms"};
// Positions in Leading, counted from 0. open() reads old rows by them, so they must follow any
// change to Leading.
constexpr int NumberColumn = 1;
constexpr int AddressColumn = 6;
// Written by fields() and compared by open(), which finds the passed drivers of an old file by
// this exact text.
const QString Passed = QStringLiteral("PASS");
} // namespace

// In the order of DriverTrace::fields(), which supplies the cells under these names.
const QStringList DriverTrace::Columns = {"tool", "unit", "operator", "host", "profile sha256", "program version"};

QStringList DriverTrace::fields() const {
    return {tool, unit, operatorName, host, profileSha256, programVersion};
}

const QString DriverRecord::NotWritten = QStringLiteral("not written");
const QString DriverRecord::NotApplicable = QStringLiteral("not applicable");

ProductionRecord::ProductionRecord(int parameterCount, int traceCount)
    : parameterCount(parameterCount)
    , traceCount(traceCount) {}

QStringList ProductionRecord::header(const QStringList& parameters, const QStringList& traceColumns) {
    QStringList columns = Leading;
    for (const QString& p : parameters)
        columns << p + QStringLiteral(" written") << p + QStringLiteral(" read");
    return columns + Trailing + traceColumns;
}

std::unique_ptr<ProductionRecord> ProductionRecord::open(const QString& path, const QStringList& parameters,
                                                         QString* error, const QStringList& traceColumns) {
    // The constructor is private, so std::make_unique cannot call it. An early return below
    // destroys the object and so closes the file.
    std::unique_ptr<ProductionRecord> record(new ProductionRecord(parameters.size(), traceColumns.size()));
    const QStringList columns = header(parameters, traceColumns);
    QFile& file = record->file;
    file.setFileName(path);
    // ReadWrite creates a missing file but does not truncate an existing one, whose rows are still
    // needed below.
    if (!file.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("The record file %1 cannot be written: %2.").arg(path, file.errorString());
        return nullptr;
    }
    const QByteArray existing = file.readAll();
    if (existing.isEmpty()) {
        if (file.write(csv::record(columns)) < 0 || !file.flush()) {
            *error =
                QStringLiteral("The record file %1 cannot be written: %2.").arg(path, file.errorString());
            return nullptr;
        }
        return record;
    }

    int wholeLength = 0;
    const QVector<QStringList> rows = csv::parse(existing, &wholeLength);
    // Tested before the general mismatch, which would catch this file too but with a less exact
    // message.
    if (!traceColumns.isEmpty() && !rows.isEmpty() && rows.first() == header(parameters)) {
        *error = QStringLiteral("The record file %1 was written by one tool, without the columns that trace each "
                                "driver (tool, unit, operator); it is left as it is: choose a new file.")
                     .arg(QFileInfo(path).fileName());
        return nullptr;
    }
    // No rows here means that the file has bytes but not one complete line, such as a header cut
    // short. It is refused, not overwritten.
    if (rows.isEmpty() || rows.first() != columns) {
        *error = QStringLiteral("The record file %1 holds another record (its columns differ); "
                                "choose a new file for these settings.")
                     .arg(QFileInfo(path).fileName());
        return nullptr;
    }
    // With two parameters this is 11: seven leading columns, then two pairs.
    const int resultColumn = columns.indexOf(QStringLiteral("result"));
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows.at(i);
        // A row of another width is passed over, since its cells cannot be matched to columns.
        if (row.size() == columns.size() && row.at(resultColumn) == Passed)
            record->highestPassed_ = qMax(record->highestPassed_, row.at(AddressColumn).toInt());
    }
    // The highest number given: a station's tools finish in any order, so the last row need not
    // hold it, and counting on from the last row would give a number twice.
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows.at(i);
        bool numberOk = false;
        const int number = row.size() == columns.size() ? row.at(NumberColumn).toInt(&numberOk) : 0;
        // A refused driver's number cell is empty, so toInt() fails and the row does not count.
        if (numberOk) record->lastNumber_ = qMax(record->lastNumber_, number);
    }
    // A row that a crash cut short was never reported: it goes, so the next row starts whole
    // (an open quote in it would otherwise swallow every row after it).
    if (wholeLength < existing.size() && !file.resize(wholeLength)) {
        *error = QStringLiteral("The record file %1 cannot be written: %2.").arg(path, file.errorString());
        return nullptr;
    }
    // append() writes at the current position, so it has to be the end of the last whole row.
    file.seek(wholeLength);
    return record;
}

QStringList ProductionRecord::fields(const DriverRecord& r, int parameterCount, const QStringList& trace,
                                     int traceCount) {
    using csv::neutralised;
    QStringList fields = {r.time.toString(Qt::ISODateWithMs),
                          r.number > 0 ? QString::number(r.number) : QString(),
                          neutralised(r.model),
                          neutralised(r.productIndex),
                          neutralised(r.firmwareBefore),
                          neutralised(r.firmwareAfter),
                          r.address > 0 ? QString::number(r.address) : QString()};
    for (int i = 0; i < parameterCount; ++i) {
        // A record may hold fewer values than there are parameters. Empty pairs fill the gap, so
        // that the result and what follows stay under their headings.
        const DriverRecord::Value v = i < r.values.size() ? r.values.at(i) : DriverRecord::Value{};
        fields << v.written << v.readBack;
    }
    // `refused` is looked at first, so a refused driver never reads as PASS, even with `passed`
    // set.
    fields << (r.refused  ? QStringLiteral("REFUSED")
               : r.passed ? Passed
                          : QStringLiteral("FAIL"))
           << neutralised(r.failedStep)
           << QString::number(r.durationMs);
    // value() gives an empty string past the end of the list, so a short or omitted trace still
    // fills its columns.
    for (int i = 0; i < traceCount; ++i)
        fields << neutralised(trace.value(i));
    return fields;
}

bool ProductionRecord::append(const DriverRecord& r, QString* error, const QStringList& trace) {
    const QStringList fields = ProductionRecord::fields(r, parameterCount, trace, traceCount);
    const QByteArray row = csv::record(fields);
    QString reason;
    // Each step runs only if the one before succeeded: flush() hands Qt's buffer to the system,
    // and fsync() makes the system put it on the disk. fsync() reports through errno, not through
    // the QFile, hence the two sources of the reason.
    if (file.write(row) != row.size() || !file.flush())
        reason = file.errorString();
    else if (::fsync(file.handle()) != 0)
        reason = qt_error_string(errno);
    if (reason.isEmpty()) return true;
    *error =
        QStringLiteral("The record file %1 cannot be written: %2.").arg(QFileInfo(file).fileName(), reason);
    return false;
}
