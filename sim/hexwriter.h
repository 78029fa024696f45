#pragma once

#include <QByteArray>
#include <QtGlobal>

// Small Intel HEX texts written record by record: the firmware tests' files and the demo's
// sample images.
namespace hexwriter {

// One record line with its checksum, upper-case digits, CR LF.
QByteArray record(int type, int address, const QByteArray& data);
// A data record.
inline QByteArray data(int address, const QByteArray& bytes) {
    return record(0, address, bytes);
}
// An extended linear address record: the upper 16 bits of the addresses that follow.
QByteArray linear(int upper);
QByteArray endOfFile();

// The same record line with its checksum off by one.
QByteArray withWrongChecksum(const QByteArray& line);

// `n` bytes counting up from `first` (never a run of 0xFF, so they stand out from erased flash).
QByteArray pattern(int n, int first = 0);
// `n` bytes of erased flash.
inline QByteArray erased(int n) {
    return QByteArray(n, '\xFF');
}

// The records that put `image` at `address` (in the 0x0800xxxx range), 16 bytes a record.
QByteArray dataRecords(quint32 address, const QByteArray& image);

// A program information block of 2048 bytes recording the sizes, information words and
// versions of both images.
QByteArray programInfo(quint32 appSize, quint32 appWord, int appVersion, quint32 blSize, quint32 blWord,
                       int blVersion);

} // namespace hexwriter
