/*
 * Turns the bytes at positions 1 and 2 of a product-index answer into a driver type, the lines to
 * show for it and a model index. A missing byte gives no result at all, while two bytes that match
 * no known code still give one, of the not-recognised type.
 */
#include "productindex.h"

#include "ack.h"

std::optional<ProductDecoding> decodeProductIndex(const QByteArray& ack) {
    const std::optional<int> high = ack::byteAt(ack, 1);
    const std::optional<int> low = ack::byteAt(ack, 2);
    if (!high || !low) return std::nullopt;

    const QString tx1 = QStringLiteral("DRELVO-TX1 has been detected.");
    const QString tx3 = QStringLiteral("DRELVO-TX3 has been detected.");
    const QString tx2 = QStringLiteral("DRELVO-TX2 has been detected.");
    // Here the low byte alone decides, whatever the high byte holds.
    if (*low == 170 || *low == 167) return ProductDecoding{DriverTX1, {tx1}, ModelIndexTX1};
    if (*low == 92 || *low == 166) return ProductDecoding{DriverTX3, {tx3}, ModelIndexTX3};
    if (*high == 22 && *low == 222) return ProductDecoding{DriverTX3, {tx3}, ModelIndexTX3};
    if (*high == 23 && *low == 141) // 0x178D, the two-channel model code
        return ProductDecoding{DriverTX2, {tx2}, ModelIndexTX2};
    // Still a value: ProductionRun::answers() takes it as a driver on the line, which run() can
    // then refuse.
    return ProductDecoding{DriverNotRecognised,
                           {QStringLiteral("Could not recognize the driver type."),
                            QStringLiteral("Please choose the driver type manually.")},
                           ModelIndexTX3};
}
