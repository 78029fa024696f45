#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// What detection found, as the detection dialog's DriverType holds it and the routing reads it.
enum DetectedDriver : int {
    DriverNotRecognised = 0, // a driver answered with a product index nobody knows
    DriverTX3 = 1,
    DriverTX1 = 2,
    DriverTX2 = 3,
    DriverInBootloader = 254,
    DriverNotDetected = 255,
};

// Indices of the detection dialog's model combo box.
enum ModelIndex : int { ModelIndexTX3 = 0, ModelIndexTX2 = 1, ModelIndexTX1 = 2 };

// The meaning of a product index answer.
struct ProductDecoding {
    int driverType = DriverNotRecognised;
    QStringList log; // the lines the dialog logs, in order
    int comboIndex = ModelIndexTX3;
};

// Decodes an acknowledged product index read: 1, high byte, low byte. The low byte alone names
// the single-channel and the older three-channel drivers, so it is tested first, whatever the
// high byte holds. An answer that lacks either byte cannot be decoded (nullopt): the read
// counts as failed.
std::optional<ProductDecoding> decodeProductIndex(const QByteArray& ack);
