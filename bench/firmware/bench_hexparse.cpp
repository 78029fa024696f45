// Throughput of the HEX parse on a release file holding both images and the program
// information block (6000 + 53248 + 2048 bytes of data), with 16 and with 32 data bytes a
// record. Run: build/bench/firmware/bench_hexparse
// Target: at least 200 MB/s of HEX text.

#include "hexparser.h"
#include "hexwriter.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

QByteArray releaseText(int perRecord) {
    auto records = [perRecord](quint32 address, const QByteArray& image) {
        QByteArray text = hexwriter::linear(int(address >> 16));
        for (int at = 0; at < image.size(); at += perRecord)
            text += hexwriter::data(int((address + quint32(at)) & 0xFFFF), image.mid(at, perRecord));
        return text;
    };
    return records(0x08001000, hexwriter::pattern(6000, 1)) +
           records(0x08002800, hexwriter::pattern(53248, 2)) +
           records(0x0800F800, hexwriter::pattern(2048, 3)) + hexwriter::endOfFile();
}

void measure(int perRecord) {
    const QByteArray text = releaseText(perRecord);
    qint64 check = 0;
    double best = 0, total = 0;
    int runs = 0;
    QElapsedTimer all;
    all.start();
    while (all.elapsed() < 3000) {
        QElapsedTimer t;
        t.start();
        const std::optional<HexImages> images = parseHexImages(text, HexLayout170);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!images) {
            std::printf("parse failed\n");
            return;
        }
        check += images->app.size() + images->bootloader.size() + quint8(images->info.at(0));
        const double mbps = double(text.size()) / 1e6 / seconds;
        best = qMax(best, mbps);
        total += seconds;
        ++runs;
    }
    std::printf(
        "%2d bytes a record: %7lld bytes of text, %5d runs, mean %6.0f MB/s, best %6.0f MB/s (check %lld)\n",
        perRecord, qint64(text.size()), runs, double(text.size()) * runs / 1e6 / total, best, check);
}

} // namespace

int main() {
    std::printf("HEX parse throughput (target: at least 200 MB/s)\n");
    measure(16);
    measure(32);
    return 0;
}
