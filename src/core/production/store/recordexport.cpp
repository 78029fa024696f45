/*
 * Reads one run into a table of text cells, from a CSV record or from a database, and writes that
 * table out as CSV or JSON. The source is chosen by the target's kind and the output by the
 * format, and the two meet only in the table, so either can change alone. The database path first
 * checks the version, then reads the run, its values and its drivers in that order, and rebuilds
 * each row through ProductionRecord, which supplies the header too.
 */
#include "recordexport.h"

#include "csv.h"
#include "recordtarget.h"
#include "sqlconnection.h"
#include "productionrecord.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QVariant>

namespace recordexport {

namespace {
// The header and rows as the CSV record holds them.
struct Table {
    qint64 run = 0;
    QStringList header;
    QVector<QStringList> rows;
};

QByteArray written(const Table& t, Format format) {
    if (format == Format::Csv) {
        QByteArray text = csv::record(t.header);
        for (const QStringList& row : t.rows)
            text += csv::record(row);
        return text;
    }
    QJsonArray drivers;
    for (const QStringList& row : t.rows) {
        QJsonObject o;
        // Stops at the shorter of header and row: a row with fewer cells leaves out the last keys,
        // and cells beyond the header are dropped.
        for (int i = 0; i < t.header.size() && i < row.size(); ++i)
            o.insert(t.header.at(i), row.at(i));
        drivers.append(o);
    }
    // A QJsonObject keeps its keys sorted by name, so the order of the columns would be lost
    // without this list.
    QJsonObject doc{{"columns", QJsonArray::fromStringList(t.header)}, {"drivers", drivers}};
    // Run 0 stands for a CSV source, which has no run number, and the key is then left out. JSON
    // numbers are doubles, exact for whole numbers up to 2^53.
    if (t.run > 0) doc.insert(QStringLiteral("run"), double(t.run));
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

StoreResult fromCsv(const RecordTarget& target, std::optional<qint64> run, Table* t) {
    if (run) return StoreResult::fail(QStringLiteral("A CSV record has no runs: give no --run."));
    QFile file(target.path);
    if (!file.open(QIODevice::ReadOnly))
        return StoreResult::fail(
            QStringLiteral("The record file %1 cannot be read: %2.").arg(target.display(), file.errorString()));
    const QVector<QStringList> rows = csv::parse(file.readAll());
    if (rows.isEmpty()) return StoreResult::fail(QStringLiteral("The record file %1 is empty.").arg(target.display()));
    t->header = rows.first();
    // A file that holds just a header is accepted and exports no drivers.
    t->rows = rows.mid(1);
    return {};
}

StoreResult fromDatabase(const RecordTarget& target, std::optional<qint64> run, Table* t) {
    // SQLite creates a missing file when it opens it, so a mistyped name would otherwise leave an
    // empty database behind.
    if (target.kind == RecordTarget::Kind::Sqlite && !QFileInfo::exists(target.path))
        return StoreResult::fail(QStringLiteral("The record file %1 does not exist.").arg(target.display()));
    SqlConnection link(target);
    StoreResult r = link.open();
    if (!r.ok()) return r;
    QString error;
    const int version = schema::versionOf(link.database(), &error);
    // Checked before the version, which means nothing when the query for it failed.
    if (!error.isEmpty()) return StoreResult::fail(error);
    // Versions from 1 to the current one are read as they stand, since an export does not upgrade
    // the database. 0 is an empty database and a negative version means foreign tables.
    if (version < 1 || version > schema::currentVersion())
        return StoreResult::fail(version == 0 ? QStringLiteral("The database holds no record.")
                                 : version < 0
                                     ? QStringLiteral("The database holds tables that are not a drelvo record.")
                                     : QStringLiteral("The database holds a record of a newer drelvo (version %1).")
                                           .arg(version));
    // Declared after the connection so that it is destroyed first: a query must be gone before its
    // connection is removed.
    SqlRows q;
    const QString runColumns =
        QStringLiteral("SELECT id, parameters, operator, profile_sha256, program_version FROM runs ");
    r = run ? link.exec(q, runColumns + QStringLiteral("WHERE id = ?"), {*run})
            : link.exec(q, runColumns + QStringLiteral("ORDER BY id DESC LIMIT 1"));
    if (!r.ok()) return r;
    if (!q.next())
        return StoreResult::fail(run ? QStringLiteral("The record holds no run %1.").arg(*run)
                                     : QStringLiteral("The record holds no run."));
    t->run = q.value(0).toLongLong();
    // The names are stored in one text, one per line. Their order gives each value its column:
    // position 0 is the first name.
    const QStringList parameters = q.value(1).toString().split(QLatin1Char('\n'));
    // The station's columns: every driver of the run shares its operator, profile and version.
    DriverTrace trace;
    trace.operatorName = q.value(2).toString();
    trace.profileSha256 = q.value(3).toString();
    trace.programVersion = q.value(4).toString();
    t->header = ProductionRecord::header(parameters, DriverTrace::Columns);

    // Every value of the run, by driver, in its place.
    QHash<qint64, QVector<DriverRecord::Value>> values;
    // The values of all the run's drivers are read in one query and kept by driver id, so the loop
    // over the drivers below needs no query of its own for each.
    r = link.exec(q,
                  QStringLiteral("SELECT v.driver, v.position, v.written, v.read_back, v.state FROM driver_values v "
                                 "JOIN drivers d ON d.id = v.driver WHERE d.run = ? ORDER BY v.driver, v.position"),
                  {t->run});
    if (!r.ok()) return r;
    while (q.next()) {
        QVector<DriverRecord::Value>& of = values[q.value(0).toLongLong()];
        const int position = q.value(1).toInt();
        // A position without a parameter name has no column to go to, so it is skipped.
        if (position < 0 || position >= parameters.size()) continue;
        // Positions may have gaps: a driver with values at 0 and 2 gets a list of three, with a
        // default value at 1.
        if (of.size() <= position) of.resize(position + 1);
        const QString state = q.value(4).toString();
        // A value that was not written shows its state in place of the value, so the cell tells
        // why there is none. What was read back is kept in both cases.
        of[position] = {state == QLatin1String("written") ? q.value(2).toString() : state, q.value(3).toString()};
    }
    r = link.exec(q,
                  QStringLiteral("SELECT id, time, number, model, product_index, firmware_before, firmware_after, "
                                 "address, result, failed_step, duration_ms, unit, tool, station FROM drivers "
                                 "WHERE run = ? ORDER BY id"),
                  {t->run});
    if (!r.ok()) return r;
    // Rows come out by ascending id, whatever their driver numbers are.
    while (q.next()) {
        DriverRecord d;
        d.time = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
        d.number = q.value(2).toInt();
        d.model = q.value(3).toString();
        d.productIndex = q.value(4).toString();
        d.firmwareBefore = q.value(5).toString();
        d.firmwareAfter = q.value(6).toString();
        d.address = q.value(7).toInt();
        const QString result = q.value(8).toString();
        // Any other result leaves both flags false, which marks a driver that failed.
        d.passed = result == QLatin1String("PASS");
        d.refused = result == QLatin1String("REFUSED");
        d.failedStep = q.value(9).toString();
        d.durationMs = q.value(10).toLongLong();
        // A driver without stored values gets an empty list here. The number of parameters is
        // passed to fields separately, so it does not depend on this list.
        d.values = values.value(q.value(0).toLongLong());
        // These three change with each driver and are overwritten on every pass; the operator,
        // profile and version set before the loop stay.
        trace.unit = q.value(11).toString();
        trace.tool = q.value(12).toString();
        trace.host = q.value(13).toString();
        // Neutralised there, as the CSV record writes them.
        t->rows << ProductionRecord::fields(d, parameters.size(), trace.fields(), DriverTrace::Columns.size());
    }
    return {};
}
} // namespace

StoreResult exportRun(const QString& text, std::optional<qint64> run, Format format, QByteArray* out) {
    QString error;
    const std::optional<RecordTarget> target = RecordTarget::parse(text, &error);
    if (!target) return StoreResult::fail(error);
    Table t;
    const StoreResult r =
        target->kind == RecordTarget::Kind::Csv ? fromCsv(*target, run, &t) : fromDatabase(*target, run, &t);
    // On a failure the caller's buffer is left untouched.
    if (r.ok()) *out = written(t, format);
    return r;
}

} // namespace recordexport
