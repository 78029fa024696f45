/*
 * Takes frames apart for the simulated devices: sums the bytes, compares the sum with the last
 * byte, and assembles numbers from bytes in wire order.
 */
#include "simframe.h"

namespace simframe {

quint8 checksum(const QByteArray& frame) {
    unsigned sum = 0;
    for (int i = 0; i < frame.size() - 1; ++i)
        sum += quint8(frame.at(i));
    return quint8(sum % 256);
}

// An empty frame has no last byte to read, so it is rejected first.
bool intact(const QByteArray& frame) {
    return !frame.isEmpty() && checksum(frame) == quint8(frame.at(frame.size() - 1));
}

quint32 bigEndian(const QByteArray& bytes, int from, int count) {
    quint32 v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | quint8(bytes.at(from + i));
    return v;
}

} // namespace simframe
