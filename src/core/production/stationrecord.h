#pragma once

#include "productionrecord.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

// What traces a driver of a station to the unit it went into and to the run that programmed it.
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

// The one writer of a station's record: every tool hands its rows here, and each row is on the
// disk when append() returns. Any thread may call it; rows never interleave.
class StationRecord {
public:
    virtual ~StationRecord() = default;
    // False, with `error` set, when the row did not reach the disk.
    virtual bool append(const DriverRecord& record, const DriverTrace& trace, QString* error) = 0;
    // The drivers the record already holds: the last number given (0: none) and the highest
    // address of a driver that passed (0: none).
    virtual int lastNumber() const = 0;
    virtual int highestPassedAddress() const = 0;
};

// The record as a CSV file: the columns of a single tool's record, then the trace columns.
class CsvStationRecord : public StationRecord {
public:
    // Nothing, with `error` set, when the file cannot be written or is not a station record of
    // these parameters (it is left as it is).
    static std::unique_ptr<CsvStationRecord> open(const QString& path, const QStringList& parameters, QString* error);

    bool append(const DriverRecord& record, const DriverTrace& trace, QString* error) override;
    int lastNumber() const override { return file->lastNumber(); }
    int highestPassedAddress() const override { return file->highestPassedAddress(); }

private:
    explicit CsvStationRecord(std::unique_ptr<ProductionRecord> file);

    std::mutex mutex;
    std::unique_ptr<ProductionRecord> file;
};
