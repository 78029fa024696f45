/*
 * Scans the product index tests of the models twice, low-byte tests in the first pass and two-byte
 * tests in the second, and returns at the first match, so within a pass the order of models()
 * decides.
 */
#include "productindex.h"

#include "ack.h"
#include "models.h"

std::optional<ProductDecoding> decodeProductIndex(const QByteArray& ack) {
    const std::optional<int> high = ack::byteAt(ack, 1);
    const std::optional<int> low = ack::byteAt(ack, 2);
    // A present byte of 0 passes, as the test is on the optional and not on the value.
    if (!high || !low) return std::nullopt;

    // Tests of the low byte alone first, then those of both bytes.
    for (const bool lowOnly : {true, false})
        for (const ModelInfo& info : models())
            for (const ProductIndexTest& t : info.productIndices)
                if ((t.high < 0) == lowOnly && t.low == *low && (lowOnly || t.high == *high))
                    return ProductDecoding{info.detectedType,
                                           {info.name + QStringLiteral(" has been detected.")},
                                           info.comboIndex};
    // Both bytes came but match no test: this is a decoded answer, not nullopt.
    return ProductDecoding{DriverNotRecognised,
                           {QStringLiteral("Could not recognize the driver type."),
                            QStringLiteral("Please choose the driver type manually.")},
                           ModelIndexTX3};
}
