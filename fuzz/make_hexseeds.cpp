// Writes the seed corpus of the HEX parser's fuzz target: small but real firmware files of
// both flash layouts, and the odd and broken files the loader must take or refuse.
//
//   build/fuzz/fuzz_make_hexseeds fuzz/corpus/hexparser

#include "hexparser.h"
#include "hexwriter.h"

#include <QDir>
#include <QFile>
#include <cstdio>

using namespace hexwriter;

namespace {

// A release as the build of a driver's firmware writes it: the bootloader, the application
// at `appFirst`, and the program information block recording both images' sizes.
QByteArray release(quint32 appFirst, int appSize, int blSize) {
    const QByteArray app = pattern(appSize, 3), bl = pattern(blSize, 40);
    return dataRecords(HexBootloaderFirst, bl) + dataRecords(appFirst, app) +
           dataRecords(HexInfoFirst,
                       programInfo(quint32(appSize), 0x12345678, 7, quint32(blSize), 0x0BADF00D, 2)) +
           record(5, 0, QByteArray::fromHex("08002800")) + endOfFile();
}

QByteArray lfLowerCase(QByteArray text) {
    return text.replace("\r\n", "\n").toLower();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QByteArray eof = endOfFile();
    const QByteArray bank = linear(0x0800);
    const QByteArray dataLine = data(0x2800, pattern(16));

    const QList<QPair<const char*, QByteArray>> seeds{
        // Releases of both layouts.
        {"release170.hex", release(HexLayout170.appFirst, 1024, 512)},
        {"release166.hex", release(HexLayout166.appFirst, 1024, 512)},
        {"release170_lf_lowercase.hex", lfLowerCase(release(HexLayout170.appFirst, 256, 128))},
        // As a Windows editor saves it: a byte-order mark in front, blanks behind the records.
        {"release170_bom_blanks.hex",
         "\xEF\xBB\xBF" + release(HexLayout170.appFirst, 256, 128).replace("\r\n", " \t\r\n")},
        // A bootloader that fills its whole window, and nothing else.
        {"bootloader_full.hex", dataRecords(HexBootloaderFirst, pattern(HexBootloaderBufferSize, 5)) + eof},
        // Regions: only the application; a record between the three-channel driver's windows,
        // which only the other layout takes; two records with a gap.
        {"app_only.hex", dataRecords(HexLayout170.appFirst + 0x200, pattern(64)) + eof},
        {"between_windows.hex", bank + data(0x3000, pattern(16)) + data(0x4000, pattern(16, 9)) + eof},
        {"gap.hex", bank + data(0x4000, pattern(16)) + data(0x4100, pattern(16, 50)) + eof},
        // Records that run past their window: the bootloader's and the application's longest
        // tails, and an information block record crossing its 2048th byte.
        {"bootloader_tail.hex", bank + data(0x27FF, pattern(255)) + data(0x1000, pattern(4)) + eof},
        {"app_tail.hex", bank + data(0xF7FF, pattern(255)) + eof},
        {"info_edge.hex",
         bank + data(0xFFF8, pattern(16)) + linear(0x0801) + data(0x0000, pattern(16)) + eof},
        // Addresses: segment records put data far below every window; a start address record
        // moves nothing.
        {"segment_address.hex", record(2, 0, QByteArray::fromHex("1000")) + data(0x2800, pattern(16)) + bank +
                                    record(3, 0, QByteArray::fromHex("00001234")) + dataLine + eof},
        // Taken as they are: a wrong checksum, blank lines and unknown record types, data after
        // the end-of-file record, a file of the end-of-file record alone.
        {"wrong_checksum.hex", bank + withWrongChecksum(dataLine) + withWrongChecksum(eof)},
        {"blank_and_unknown.hex", "\r\n" + bank + ":00000006FA\r\n" + dataLine + ":0000001FE1\r\n\n" + eof},
        {"after_eof.hex", bank + dataLine + eof + data(0x2810, pattern(16))},
        {"eof_only.hex", eof},
        // Refused: no end-of-file record, a digit that is not hexadecimal, a record shorter
        // than its byte count, an extended address without its value, an empty file.
        {"no_eof.hex", bank + dataLine},
        {"bad_digit.hex", bank + ":10280000G0" + dataLine.mid(11) + eof},
        {"short_record.hex", bank + dataLine.left(20) + "\r\n" + eof},
        {"linear_without_value.hex", ":00000004FC\r\n" + eof},
        {"empty.hex", QByteArray()},
    };
    for (const auto& [name, text] : seeds) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    std::printf("%d seeds written to %s\n", int(seeds.size()), qPrintable(dir.path()));
    return 0;
}
