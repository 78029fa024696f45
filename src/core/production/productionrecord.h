#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

// One driver's line in the record of a production run.
struct DriverRecord {
    struct Value {
        QString written;  // the value the driver acknowledged, or NotWritten, or NotApplicable
        QString readBack; // empty when not read back (verification off, or the step before failed)
    };
    // What "written" says of a value the driver did not acknowledge, and of one it does not take
    // (an older driver's NTC type).
    static const QString NotWritten;
    static const QString NotApplicable;

    QDateTime time;
    QString model;
    QString productIndex;
    QString firmwareBefore;
    QString firmwareAfter;
    int number = 0;        // 0: none (a refused driver is not one of the run's drivers)
    int address = 0;       // 0: none (a refused driver)
    QVector<Value> values; // one per parameter, in the order of the record's parameter names
    bool passed = false;
    bool refused = false; // another model, or not recognised: nothing was written
    QString failedStep; // empty for a pass
    qint64 durationMs = 0;
    QString unit; // the unit's label, as scanned or typed; empty: none given
    QString tool; // the port of the tool that programmed it
};

// What traces a driver of a station to the unit it went into and to the run that programmed it:
// the columns a station's CSV record adds after a single tool's.
struct DriverTrace {
    QString tool; // the port of the tool it was connected to
    QString unit; // the unit's identification, as typed or scanned
    QString operatorName;
    QString host;
    QString profileSha256;
    QString programVersion;

    static const QStringList Columns;
    QStringList fields() const;
};

// The record file of a production run: a header row, then one row per driver. Each row is
// flushed and synced to the disk before it is reported, so a run that is stopped, or a program
// that dies, loses no finished row. Opening a record that already holds rows continues it: the
// next driver gets the number after the highest one it holds, and the address after the highest
// that passed (a station's tools finish in any order, and a failed driver's address was free).
class ProductionRecord {
public:
    // Opens (or creates) the record at `path` for drivers with the given parameters. Nothing,
    // with `error` set, when the file cannot be written or holds rows of another kind.
    // `traceColumns` follow the columns of a single tool's record (a station's: tool, unit...).
    // A record of ours without them is refused too: its rows cannot be given the new columns
    // without rewriting it.
    static std::unique_ptr<ProductionRecord> open(const QString& path, const QStringList& parameters,
                                                  QString* error, const QStringList& traceColumns = {});

    // The header row for these parameters.
    static QStringList header(const QStringList& parameters, const QStringList& traceColumns = {});
    // The row of `record` for a record of `parameterCount` parameters and `traceCount` trace
    // columns (`trace` under them), as the file holds it: text that came from outside is
    // neutralised so that a spreadsheet never takes it for a formula.
    static QStringList fields(const DriverRecord& record, int parameterCount, const QStringList& trace = {},
                              int traceCount = 0);

    // The highest number already in the file when it was opened (0: none).
    int lastNumber() const { return lastNumber_; }
    // The highest address a driver that passed holds (0: none).
    int highestPassedAddress() const { return highestPassed_; }

    // Appends `record`'s row, with `trace` under the trace columns, and syncs it. False, with
    // `error` set, when it did not reach the disk. Text that a spreadsheet would take for a
    // formula is written as text.
    bool append(const DriverRecord& record, QString* error, const QStringList& trace = {});

private:
    ProductionRecord(int parameterCount, int traceCount);

    QFile file;
    int parameterCount;
    int traceCount;
    int lastNumber_ = 0;
    int highestPassed_ = 0;
};
