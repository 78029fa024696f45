// A full application download (53248 bytes, 104 blocks) through the simulated tool, with the
// wire-time model at 19200 baud and a driver that takes a fixed time to erase its flash and to
// program a block, on the real timing table: the erase, the blocks and the firmware
// information, as the download worker runs them. The total is set beside the floor the
// protocol gives: the wire time of every frame and answer, the mandated pauses and the
// device's own times. Run: build/bench/firmware/bench_download  (about 45 s)
// Target: within 3 % of the floor.

#include "blockplan.h"
#include "bootloader.h"
#include "firmwareinfo.h"
#include "serialport.h"
#include "simtool.h"
#include "threaddownloadflash.h"
#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {
constexpr int ImageSize = 53248;
constexpr int EraseMs = 500;
constexpr int BlockMs = 30;
constexpr double ByteMs = 10.0 / 19200 * 1000; // start bit, 8 data bits, stop bit
constexpr int AnswerBytes = 1;                 // the simulated bootloader answers 1 on success

double wireMs(int bytes) {
    return bytes * ByteMs;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

    QByteArray image(ImageSize, '\0');
    for (int i = 0; i < ImageSize; ++i)
        image[i] = char(i * 7 % 251);
    QByteArray programInfo(2048, '\xFF');
    for (int i = 0; i < 4; ++i)
        programInfo[72 + i] = char((ImageSize >> (8 * i)) & 0xFF);
    if (storedImageSize(programInfo, FlashKind::Application) != quint32(ImageSize)) {
        std::fprintf(stderr, "the program information block does not record the image size\n");
        return 1;
    }
    const QVector<BootRow> rows = downloadRows(image, programInfo, FlashKind::Application, true);

    // The floor: every pause of the rows, every byte on the wire, and the driver's own time.
    const int count = flashBlockCount(ImageSize);
    double pausesMs = 0, wireTotalMs = 0;
    for (const BootRow& r : rows) {
        pausesMs += r.pauseBeforeMs + r.pauseAfterMs;
        wireTotalMs += wireMs(r.frame.size() + AnswerBytes);
    }
    const double floorMs = pausesMs + wireTotalMs + EraseMs + count * BlockMs;

    SimTool tool;
    tool.setDrivers(SimModel::TX1, 1, true);
    tool.setWireTime(true);
    tool.setFlashTimesMs(EraseMs, BlockMs);
    SerialPort port(simBackend(tool));
    if (!port.openPort(QStringLiteral("ttyUSB0"))) {
        std::printf("cannot open the simulated port\n");
        return 1;
    }

    ThreadDownLoadFlash worker(port, rows);
    bool ok = false;
    qint64 endNs = 0;
    QElapsedTimer clock;
    QObject::connect(
        &worker, &ThreadDownLoadFlash::sigUpdateState, &worker,
        [&](bool result) {
            endNs = clock.nsecsElapsed();
            ok = result;
        },
        Qt::DirectConnection);
    std::printf("Downloading %d bytes in %d blocks at 19200 baud (erase %d ms, block %d ms)...\n", ImageSize,
                count, EraseMs, BlockMs);
    clock.start();
    worker.start();
    worker.wait();
    const double totalMs = double(endNs) / 1e6;

    const bool received = tool.driver(0).flash == image;
    std::printf("result: %s, image received %s\n", ok ? "acknowledged" : "FAILED",
                received ? "whole" : "NOT whole");
    std::printf("floor: %.1f ms = pauses %.1f + wire %.1f + device %d\n", floorMs, pausesMs, wireTotalMs,
                EraseMs + count * BlockMs);
    std::printf(
        "total: %.1f ms, %.2f %% above the floor (target: within 3 %%), %.2f ms an exchange over it\n",
        totalMs, (totalMs / floorMs - 1) * 100, (totalMs - floorMs) / rows.size());
    return ok && received ? 0 : 1;
}
