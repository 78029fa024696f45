#include "csvstore.h"

std::unique_ptr<CsvStore> CsvStore::open(const QString& path, const RunInfo& info, QString* error) {
    std::unique_ptr<CsvStore> store(new CsvStore);
    store->file = ProductionRecord::open(path, info.parameters, error);
    if (!store->file) return nullptr;
    store->info = info;
    if (store->file->lastNumber() > 0) {
        store->nextNumber = store->file->lastNumber() + 1;
        store->info.addressStart = store->file->lastAddress() + info.addressStep;
    }
    return store;
}

QString CsvStore::continuation() const {
    if (file->lastNumber() == 0) return {};
    return QStringLiteral("The record holds drivers up to %1 (address %2): the next is driver %3 at address %4.")
        .arg(file->lastNumber())
        .arg(file->lastAddress())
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
        if (info.addressStep == 0 || !held.contains(*address)) {
            held.insert(*address);
            *slot = DriverSlot{nextNumber++, *address};
            return {};
        }
    }
}

StoreResult CsvStore::append(const DriverRecord& record) {
    QString error;
    if (!file->append(record, &error)) return StoreResult::fail(error);
    if (!record.passed && record.address > 0) held.remove(record.address);
    return {};
}
