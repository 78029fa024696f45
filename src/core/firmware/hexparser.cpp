#include "hexparser.h"

#include <algorithm>
#include <cstring>

// A record of the largest byte count that starts on a window's last address must still fit
// in the application buffer.
static_assert(HexLayout170.appLast - HexLayout170.appFirst + 1 + 255 <= HexLayout170.appBufferSize);
static_assert(HexLayout166.appLast - HexLayout166.appFirst + 1 + 255 <= HexLayout166.appBufferSize);

namespace {

// Value of each character as a hexadecimal digit, -256 for any other. A byte built as
// high * 16 | low is then negative whenever either character is not a digit.
struct DigitTable {
    qint16 value[256];
    constexpr DigitTable()
        : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = -256;
        for (int c = '0'; c <= '9'; ++c)
            value[c] = qint16(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            value[c] = qint16(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            value[c] = qint16(c - 'A' + 10);
    }
};
constexpr DigitTable digits;

// The byte written as two digits at `s`, or a negative number.
inline int hexByte(const char* s) {
    return (digits.value[uchar(s[0])] * 16) | digits.value[uchar(s[1])];
}

// The 16-bit value written as four digits at `s`, or -1.
inline int hexWord(const char* s) {
    const int high = hexByte(s), low = hexByte(s + 2);
    return high < 0 || low < 0 ? -1 : high * 256 + low;
}

// A record is sound when the line holds exactly its fields, all in digits, and its bytes,
// checksum included, add up to 0 modulo 256. `rec` is the line after its record mark.
bool checksumOk(const char* rec, qint64 length) {
    if (length < 10 || length % 2 != 0) return false;
    const int count = hexByte(rec);
    if (count < 0 || length != 10 + 2 * qint64(count)) return false;
    int sum = 0;
    for (qint64 i = 0; i < length; i += 2) {
        const int b = hexByte(rec + i);
        if (b < 0) return false;
        sum += b;
    }
    return (sum & 0xFF) == 0;
}

// The part of an image's buffer that data records have written: from the lowest offset a
// record started at, up to the highest offset one ended at.
struct Span {
    qint64 low;
    qint64 end = 0;

    void cover(qint64 offset, int count) {
        low = qMin(low, offset);
        end = qMax(end, offset + count);
    }
    bool any() const { return end > low; }
    QByteArray trimmed(const QByteArray& buffer) const {
        return any() ? buffer.mid(int(low), int(end - low)) : buffer;
    }
};

// The stretches that records wrote into a region, as they come. Records of a release follow
// each other, so a new record mostly continues the last stretch.
class Coverage {
public:
    void add(qint64 offset, qint64 end) {
        if (end <= offset) return; // a record without data writes nothing
        if (!spans.isEmpty() && offset >= spans.last().start && offset <= spans.last().end) {
            spans.last().end = int(qMax<qint64>(spans.last().end, end));
            return;
        }
        spans.append({int(offset), int(end)});
    }
    // In address order, touching or overlapping stretches joined.
    QVector<HexSpan> joined() const {
        QVector<HexSpan> sorted = spans;
        std::sort(sorted.begin(), sorted.end(), [](HexSpan a, HexSpan b) { return a.start < b.start; });
        QVector<HexSpan> out;
        for (const HexSpan& s : sorted) {
            if (!out.isEmpty() && s.start <= out.last().end)
                out.last().end = qMax(out.last().end, s.end);
            else
                out.append(s);
        }
        return out;
    }

private:
    QVector<HexSpan> spans;
};

// Copies `count` bytes into `buffer` at `offset`; whatever would land at or past the buffer's
// end is dropped.
void put(QByteArray& buffer, qint64 offset, const uchar* data, int count) {
    if (offset < 0 || offset >= buffer.size()) return;
    const qint64 room = buffer.size() - offset;
    std::memcpy(buffer.data() + offset, data, size_t(qMin<qint64>(count, room)));
}

} // namespace

std::optional<HexImages> parseHexImages(const QByteArray& text, const HexLayout& layout) {
    QByteArray app(layout.appBufferSize, '\xFF');
    QByteArray bootloader(HexBootloaderBufferSize, '\xFF');
    QByteArray info(HexInfoSize, '\xFF');
    Span appSpan{layout.appBufferSize}, bootloaderSpan{HexBootloaderBufferSize};
    Coverage appWritten, bootloaderWritten, infoWritten;
    int wrongChecksums = 0;
    quint32 base = 0;

    const char* p = text.constData();
    const char* const end = p + text.size();
    // Windows editors save UTF-8 text with a byte-order mark in front of the first record.
    static constexpr char Bom[] = "\xEF\xBB\xBF";
    if (text.startsWith(Bom)) p += sizeof Bom - 1;
    while (p < end) {
        const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = newline ? newline : end;
        const char* const rec = p + 1; // the record mark is not examined
        p = newline ? newline + 1 : end;
        // CR of a CR LF line end, and blanks an editor left behind the checksum.
        while (lineEnd > rec && (lineEnd[-1] == '\r' || lineEnd[-1] == ' ' || lineEnd[-1] == '\t'))
            --lineEnd;
        const qint64 length = lineEnd - rec;
        // The type is compared as text; a blank line or an unknown type is skipped.
        if (length < 8 || rec[6] != '0' || rec[7] < '0' || rec[7] > '5') continue;

        switch (rec[7]) {
        case '0': { // data
            const int count = hexByte(rec);
            const int address = hexWord(rec + 2);
            if (count < 0 || address < 0 || length < 8 + 2 * qint64(count)) return std::nullopt;
            uchar data[255];
            int sum = count + (address >> 8) + (address & 0xFF);
            for (int i = 0; i < count; ++i) {
                const int b = hexByte(rec + 8 + 2 * i);
                if (b < 0) return std::nullopt;
                data[i] = uchar(b);
                sum += b;
            }
            const qint64 checksumAt = 8 + 2 * qint64(count);
            const int checksum = length == checksumAt + 2 ? hexByte(rec + checksumAt) : -1;
            if (checksum < 0 || ((sum + checksum) & 0xFF) != 0) ++wrongChecksums;

            const quint64 at = quint64(base) + quint64(address);
            if (at >= HexBootloaderFirst && at <= HexBootloaderLast) {
                const qint64 offset = qint64(at - HexBootloaderFirst);
                // A record that starts near the window's end keeps its tail: the image grows
                // by it (at most 254 bytes).
                if (offset + count > bootloader.size())
                    bootloader.append(QByteArray(int(offset + count - bootloader.size()), '\xFF'));
                put(bootloader, offset, data, count);
                bootloaderSpan.cover(offset, count);
                bootloaderWritten.add(offset, offset + count);
            } else if (at >= layout.appFirst && at <= layout.appLast) {
                const qint64 offset = qint64(at - layout.appFirst);
                put(app, offset, data, count);
                appSpan.cover(offset, count);
                appWritten.add(offset, offset + count);
            } else if (at >= HexInfoFirst && at - HexInfoFirst < quint64(HexInfoSize)) {
                const qint64 offset = qint64(at - HexInfoFirst);
                put(info, offset, data, count);
                infoWritten.add(offset, qMin<qint64>(offset + count, HexInfoSize));
            }
            break;
        }
        case '1': { // end of file: nothing after it is read
            if (!checksumOk(rec, length)) ++wrongChecksums;
            HexImages images;
            images.app = appSpan.trimmed(app);
            images.bootloader = bootloaderSpan.trimmed(bootloader);
            images.info = info;
            images.wrongChecksums = wrongChecksums;
            images.appWritten = appWritten.joined();
            images.bootloaderWritten = bootloaderWritten.joined();
            images.infoWritten = infoWritten.joined();
            if (appSpan.any()) images.appStart = int(appSpan.low);
            if (bootloaderSpan.any()) images.bootloaderStart = int(bootloaderSpan.low);
            return images;
        }
        case '2':   // extended segment address
        case '4': { // extended linear address
            const int value = length >= 12 ? hexWord(rec + 8) : -1;
            if (value < 0) return std::nullopt;
            base = rec[7] == '2' ? quint32(value) * 16 : quint32(value) << 16;
            if (!checksumOk(rec, length)) ++wrongChecksums;
            break;
        }
        default: // start segment and start linear address: no bearing on the images
            if (!checksumOk(rec, length)) ++wrongChecksums;
            break;
        }
    }
    return std::nullopt; // no end-of-file record
}
