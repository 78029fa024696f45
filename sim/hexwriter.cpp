/*
 * Assembles Intel HEX lines in record, which adds the length and the checksum. linear and
 * dataRecords only choose its arguments, while the end record is a fixed text. programInfo returns
 * raw bytes, which become text once passed to dataRecords.
 */
#include "hexwriter.h"

namespace hexwriter {

QByteArray record(int type, int address, const QByteArray& data) {
    QByteArray bytes;
    bytes += char(data.size());
    bytes += char(address >> 8);
    bytes += char(address);
    bytes += char(type);
    bytes += data;
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    // Makes all the bytes add up to 0 modulo 256: linear(0x0800) gives 02 00 00 04 08 00, sum
    // 0x0E, so the checksum is 0xF2.
    bytes += char(quint8(0x100 - sum));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

QByteArray linear(int upper) {
    QByteArray value;
    value += char(upper >> 8);
    value += char(upper);
    return record(4, 0, value);
}

QByteArray endOfFile() {
    return ":00000001FF\r\n";
}

QByteArray withWrongChecksum(const QByteArray& line) {
    QByteArray body = line.trimmed();
    const int checksum = body.right(2).toInt(nullptr, 16);
    body.chop(2);
    return body + QByteArray::number((checksum + 1) & 0xFF, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

QByteArray pattern(int n, int first) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((first + i) % 0xFF); // 0 to 254
    return b;
}

// The upper address is written once, so the image must end within the 64 KiB block it starts in.
// An image of 40 bytes gives data records of 16, 16 and 8.
QByteArray dataRecords(quint32 address, const QByteArray& image) {
    QByteArray text = linear(int(address >> 16));
    for (int at = 0; at < image.size(); at += 16)
        text += data(int((address + quint32(at)) & 0xFFFF), image.mid(at, 16));
    return text;
}

QByteArray programInfo(quint32 appSize, quint32 appWord, int appVersion, quint32 blSize, quint32 blWord,
                       int blVersion) {
    QByteArray block = erased(2048);
    // Lowest byte first: 2048 is stored as 00 08 00 00.
    auto put32 = [&block](int offset, quint32 v) {
        for (int i = 0; i < 4; ++i)
            block[offset + i] = char((v >> (8 * i)) & 0xFF);
    };
    block[0] = char(blVersion);
    put32(8, blWord);
    block[32] = char(appVersion);
    put32(40, appWord);
    put32(56, blSize);
    put32(72, appSize);
    return block;
}

} // namespace hexwriter
