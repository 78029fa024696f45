/*
 * Decodes acknowledgements, checking the length first, so that the results of byteAt()
 * dereferenced here hold a value.
 */
#include "ack.h"

namespace ack {

bool succeeded(const QByteArray& a) { return !a.isEmpty() && quint8(a.at(0)) == 1; }

std::optional<int> byteAt(const QByteArray& a, int pos) {
    if (pos < 0 || pos >= a.size())
        return std::nullopt;
    return int(quint8(a.at(pos)));
}

std::optional<int> u8(const QByteArray& a) { return byteAt(a, 1); }

std::optional<int> u16(const QByteArray& a) {
    if (a.size() < 3)
        return std::nullopt;
    // Bytes 1, 1, 44 give 1 x 256 + 44 = 300.
    return *byteAt(a, 1) * 256 + *byteAt(a, 2);
}

std::optional<quint32> u32(const QByteArray& a) {
    if (a.size() < 5)
        return std::nullopt;
    quint32 v = 0;
    for (int i = 1; i <= 4; ++i)
        v = (v << 8) | quint32(*byteAt(a, i));
    return v;
}

std::optional<int> s8(const QByteArray& a) {
    auto b = u8(a);
    if (!b)
        return std::nullopt;
    // 200 becomes 200 - 256 = -56, while 127 stays 127.
    return *b >= 128 ? *b - 256 : *b;
}

} // namespace ack
