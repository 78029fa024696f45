#include "scannedunits.h"

#include <chrono>

void ScannedUnits::enter(const QString& line) {
    const QString unit = line.trimmed();
    if (unit.isEmpty()) return;
    int count;
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines << unit;
        count = lines.size();
    }
    arrived.notify_all();
    emit waitingChanged(count);
}

void ScannedUnits::clear() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }
    emit waitingChanged(0);
}

int ScannedUnits::waiting() const {
    std::lock_guard<std::mutex> lock(mutex);
    return lines.size();
}

std::optional<QString> ScannedUnits::next(const std::function<bool()>& stopping) {
    std::unique_lock<std::mutex> lock(mutex);
    while (lines.isEmpty()) {
        if (stopping()) return std::nullopt;
        arrived.wait_for(lock, std::chrono::milliseconds(100));
    }
    const QString unit = lines.takeFirst();
    const int count = lines.size();
    lock.unlock();
    emit waitingChanged(count);
    return unit;
}
