#include "addressplan.h"

std::optional<int> AddressPlan::addressOf(int k) const {
    if (k < 1) return std::nullopt;
    // 64-bit: a large count times a large step must not wrap into a valid-looking address.
    const qint64 address = qint64(start) + qint64(step) * (k - 1);
    if (address < FirstAddress || address + span - 1 > LastAddress) return std::nullopt;
    return int(address);
}

QString AddressPlan::refusal(int count) const {
    if (start < FirstAddress || start > LastAddress)
        return QStringLiteral("The start address must be from %1 to %2.").arg(FirstAddress).arg(LastAddress);
    if (step < 0) return QStringLiteral("The address step must not be negative.");
    if (span < 1) return QStringLiteral("A driver occupies at least one address.");
    if (!addressOf(1))
        return QStringLiteral("Driver 1 would use addresses %1 to %2, past %3.")
            .arg(start)
            .arg(start + span - 1)
            .arg(LastAddress);
    if (count > 1 && !addressOf(count)) {
        // The addresses grow with k: the first driver that does not fit is right after the last
        // one that does.
        const int fit = int((LastAddress - span + 1 - start) / step) + 1;
        return QStringLiteral("Only %1 %2: driver %3 would use addresses from %4, past %5.")
            .arg(fit)
            .arg(fit == 1 ? QStringLiteral("driver fits") : QStringLiteral("drivers fit"))
            .arg(fit + 1)
            .arg(start + step * fit)
            .arg(LastAddress);
    }
    return {};
}
