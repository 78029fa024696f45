#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>
#include <optional>

// Intel HEX firmware files sorted into the three flash images of a driver's microcontroller:
// the bootloader, the application and the program information block.
//
// A data record belongs to a region by the absolute address of its first byte alone, and the
// whole record goes there, also when it runs past the end of the region's window. Buffers
// start as erased flash (0xFF). The application and bootloader images are trimmed to the span
// that was written; a region into which nothing fell comes back as its untouched buffer at full
// length. Whether a region holds an image is told by the stretches that records wrote into it,
// never by its length: a bootloader that fills its whole window is as long as its empty buffer.

// Where the application lies differs between the drivers; the bootloader and the program
// information block are at the same place in all of them.
struct HexLayout {
    quint32 appFirst;  // first address of the application window
    quint32 appLast;   // last address of the application window (inclusive)
    int appBufferSize; // longer than the window, so that a real image never reaches it
};

// The single- and two-channel drivers (model code 170).
inline constexpr HexLayout HexLayout170{0x08002800, 0x0800F7FF, 65536};
// The three-channel driver (model code 166). Records between its bootloader and application
// windows (0x08002800 to 0x08003FFF) belong to no region.
inline constexpr HexLayout HexLayout166{0x08004000, 0x0800F7FF, 49152};

inline constexpr quint32 HexBootloaderFirst = 0x08001000;
inline constexpr quint32 HexBootloaderLast = 0x080027FF;
inline constexpr int HexBootloaderBufferSize = 6144;
// The program information block starts here and has no upper bound in the file; only its
// first 2048 bytes are kept.
inline constexpr quint32 HexInfoFirst = 0x0800F800;
inline constexpr int HexInfoSize = 2048;

// A stretch of a region that data records wrote, in bytes from the region's first address;
// `end` is one past its last byte.
struct HexSpan {
    int start;
    int end;
};
inline bool operator==(HexSpan a, HexSpan b) {
    return a.start == b.start && a.end == b.end;
}

struct HexImages {
    QByteArray app;        // the application image, or its empty buffer
    QByteArray bootloader; // the bootloader image, or its empty buffer
    QByteArray info;       // the program information block, always 2048 bytes, never trimmed
    // Records whose checksum did not match (or that held characters after their checksum).
    // They are loaded all the same; the caller warns about them.
    int wrongChecksums = 0;
    // What data records wrote into each region, in address order, touching or overlapping
    // stretches joined; empty when no data fell into the region. Between two stretches lies
    // erased flash that no record wrote.
    QVector<HexSpan> appWritten;
    QVector<HexSpan> bootloaderWritten;
    QVector<HexSpan> infoWritten; // within the 2048 bytes kept
    // Where the application and bootloader images begin, in bytes from their window's first
    // address: the lowest address a data record started at (0 for an empty region).
    int appStart = 0;
    int bootloaderStart = 0;

    bool hasApp() const { return !appWritten.isEmpty(); }
    bool hasBootloader() const { return !bootloaderWritten.isEmpty(); }
    bool hasInfo() const { return !infoWritten.isEmpty(); }
};

// Parses the whole text of a HEX file. Nothing is returned when a field a record needs is
// missing, too short or not hexadecimal, or when the text ends before its end-of-file record.
// Lines end in LF or CR LF; blanks, tabs and carriage returns at the end of a line are not part
// of its record, and a UTF-8 byte-order mark at the start of the text is passed over. The first
// character of a line (the record mark) is not examined; a line whose record type is not 00 to
// 05 is skipped. Pure: no thread, no event loop, no file; every write into a buffer is
// bounds-checked.
std::optional<HexImages> parseHexImages(const QByteArray& text, const HexLayout& layout);
