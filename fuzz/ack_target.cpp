#include "ack.h"
#include "fuzzcheck.h"
#include "productindex.h"
#include "targets.h"

#include <climits>

namespace {

// What the detection dialog logs for each model it recognises, and the combo box index it shows.
struct Recognised {
    int driverType;
    int comboIndex;
    const char* line;
};
constexpr Recognised Models[] = {
    {DriverTX3, ModelIndexTX3, "DRELVO-TX3 has been detected."},
    {DriverTX2, ModelIndexTX2, "DRELVO-TX2 has been detected."},
    {DriverTX1, ModelIndexTX1, "DRELVO-TX1 has been detected."},
};

void checkProductIndex(const QByteArray& a) {
    const std::optional<ProductDecoding> d = decodeProductIndex(a);
    // A product index is two bytes after byte 0: without both, there is nothing to decode.
    FUZZ_CHECK(d.has_value() == (a.size() >= 3));
    if (!d) return;
    // Only bytes 1 and 2 count.
    const std::optional<ProductDecoding> head = decodeProductIndex(a.left(3));
    FUZZ_CHECK(head && head->driverType == d->driverType && head->comboIndex == d->comboIndex &&
               head->log == d->log);

    if (d->driverType == DriverNotRecognised) {
        FUZZ_CHECK(d->comboIndex == ModelIndexTX3);
        FUZZ_CHECK(d->log == QStringList({"Could not recognize the driver type.",
                                          "Please choose the driver type manually."}));
        return;
    }
    const Recognised* model = nullptr;
    for (const Recognised& m : Models)
        if (m.driverType == d->driverType) model = &m;
    FUZZ_CHECK(model); // 0 to 3 only: never the bootloader's or "not detected"
    FUZZ_CHECK(d->comboIndex == model->comboIndex);
    FUZZ_CHECK(d->log == QStringList(QString::fromLatin1(model->line)));
}

} // namespace

void fuzzAckReaders(const QByteArray& a) {
    const int n = a.size();
    auto byte = [&a](int i) { return int(quint8(a.at(i))); };

    FUZZ_CHECK(ack::succeeded(a) == (n >= 1 && byte(0) == 1));

    // A position is read only when the answer holds it.
    for (int pos : {INT_MIN, -1, 0, 1, 2, 3, 4, 5, n - 1, n, n + 1, INT_MAX}) {
        const std::optional<int> b = ack::byteAt(a, pos);
        FUZZ_CHECK(b.has_value() == (pos >= 0 && pos < n));
        if (b) FUZZ_CHECK(*b == byte(pos) && *b >= 0 && *b <= 255);
    }

    // Each reader gives a value only when every byte it needs is there.
    const std::optional<int> u8 = ack::u8(a);
    FUZZ_CHECK(u8.has_value() == (n >= 2));
    if (u8) FUZZ_CHECK(*u8 == byte(1));

    const std::optional<int> s8 = ack::s8(a);
    FUZZ_CHECK(s8.has_value() == (n >= 2));
    if (s8) FUZZ_CHECK(*s8 >= -128 && *s8 <= 127 && (*s8 & 0xFF) == byte(1));

    const std::optional<int> u16 = ack::u16(a);
    FUZZ_CHECK(u16.has_value() == (n >= 3));
    if (u16) FUZZ_CHECK(*u16 == byte(1) * 256 + byte(2));

    const std::optional<quint32> u32 = ack::u32(a);
    FUZZ_CHECK(u32.has_value() == (n >= 5));
    if (u32)
        FUZZ_CHECK(*u32 == (quint32(byte(1)) << 24 | quint32(byte(2)) << 16 | quint32(byte(3)) << 8 |
                            quint32(byte(4))));

    checkProductIndex(a);
}
