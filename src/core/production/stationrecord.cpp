/*
 * Extends a production record with trace columns: open() passes their names, append() each row's
 * values, one row at a time under the mutex.
 */
#include "stationrecord.h"

const QStringList DriverTrace::Columns = {"tool", "unit", "operator", "host", "profile sha256", "program version"};

// Must keep the order of Columns, since names and values are paired by position.
QStringList DriverTrace::fields() const {
    return {tool, unit, operatorName, host, profileSha256, programVersion};
}

CsvStationRecord::CsvStationRecord(std::unique_ptr<ProductionRecord> file)
    : file(std::move(file)) {}

std::unique_ptr<CsvStationRecord> CsvStationRecord::open(const QString& path, const QStringList& parameters,
                                                         QString* error) {
    std::unique_ptr<ProductionRecord> file = ProductionRecord::open(path, parameters, error, DriverTrace::Columns);
    // No object is made without a file, so the other methods use it unchecked.
    if (!file) return nullptr;
    return std::unique_ptr<CsvStationRecord>(new CsvStationRecord(std::move(file)));
}

bool CsvStationRecord::append(const DriverRecord& record, const DriverTrace& trace, QString* error) {
    std::lock_guard<std::mutex> lock(mutex);
    return file->append(record, error, trace.fields());
}
