#pragma once

#include "addressplan.h"
#include "recordstore.h"

#include <QSet>

// The record of one bench: a CSV file, its address plan kept by this station alone. A record that
// already holds rows is continued: the next driver gets the number after its highest, and the plan
// starts after the highest address that passed (a station's rows come in the order its tools
// finish, and a failed driver's address was given back).
class CsvStore : public RecordStore {
public:
    static std::unique_ptr<CsvStore> open(const QString& path, const RunInfo& info, QString* error);

    qint64 runId() const override { return 0; }
    RunInfo run() const override { return info; }
    QString continuation() const override;
    StoreResult take(std::optional<DriverSlot>* slot) override;
    StoreResult append(const DriverRecord& record) override;
    bool reconnect() override { return true; }
    void leave() override {}

private:
    CsvStore() = default;

    std::unique_ptr<ProductionRecord> file;
    RunInfo info;
    int nextNumber = 1;
    QSet<int> held; // addresses of drivers that passed or are being programmed
};
