/*
 * Gives out driver numbers and addresses for a record kept in one CSV file, and appends the
 * finished rows to it. Opening takes the next number and the plan's start from the rows already in
 * the file. From then on take marks an address as held, and append frees it once the row of a
 * driver that did not pass is written. The held set is in memory only and starts empty at each
 * opening.
 */
#include "csvstore.h"

#include <QSysInfo>

std::unique_ptr<CsvStore> CsvStore::open(const QString& path, const RunInfo& info, QString* error) {
    std::unique_ptr<CsvStore> store(new CsvStore);
    store->file = ProductionRecord::open(path, info.parameters, error,
                                         info.traced ? DriverTrace::Columns : QStringList());
    if (!store->file) return nullptr;
    store->info = info;
    store->nextNumber = store->file->lastNumber() + 1;
    // With 41 as the highest passed address and a step of 4, the plan starts at 45. At 0 the start
    // the caller asked for stays.
    if (store->file->highestPassedAddress() > 0)
        store->info.addressStart = store->file->highestPassedAddress() + info.addressStep;
    return store;
}

QString CsvStore::continuation() const {
    if (file->lastNumber() == 0) return {};
    return QStringLiteral("The record holds drivers up to %1, the highest address passed %2: the next is "
                          "driver %3 at address %4.")
        .arg(file->lastNumber())
        .arg(file->highestPassedAddress())
        .arg(nextNumber)
        .arg(info.addressStart);
}

StoreResult CsvStore::take(std::optional<DriverSlot>* slot) {
    const AddressPlan plan{info.addressStart, info.addressStep, info.addressSpan};
    slot->reset();
    // The first address of the plan that no driver holds; with a step of 0 every driver shares one.
    for (int k = 1;; ++k) {
        const std::optional<int> address = plan.addressOf(k);
        if (!address) return {};
        // Each call scans from the plan's beginning, so a freed address is found before a fresh
        // one: with 1, 5 and 9 held, a failure at 5 makes the next driver get 5. Its number is
        // still a new one, as numbers are not given back.
        if (info.addressStep == 0 || !held.contains(*address)) {
            held.insert(*address);
            *slot = DriverSlot{nextNumber++, *address};
            return {};
        }
    }
}

StoreResult CsvStore::append(const DriverRecord& record) {
    QString error;
    QStringList trace;
    if (info.traced)
        trace = DriverTrace{record.tool,    record.unit,        info.operatorName, QSysInfo::machineHostName(),
                            info.profileSha256, info.programVersion}
                    .fields();
    // A row that could not be written leaves its address held.
    if (!file->append(record, &error, trace)) return StoreResult::fail(error);
    if (!record.passed && record.address > 0) held.remove(record.address);
    return {};
}
