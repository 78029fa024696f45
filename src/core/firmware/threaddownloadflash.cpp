#include "threaddownloadflash.h"

#include "blockplan.h"
#include "frames.h"
#include "handover.h"
#include "serialport.h"
#include "timing.h"

namespace {
// Wait counts of the bootloader's exchanges, in polls of 10 ms: erasing and programming a
// block may take the driver up to 3 s.
constexpr int EraseWait = 300;
constexpr int BlockInfoWait = 10;
constexpr int BlockWait = 300;
} // namespace

ThreadDownLoadFlash::ThreadDownLoadFlash(SerialPort& serial, QByteArray FlashContent,
                                         QVector<DownloadExchange> information, QObject* parent)
    : QThread(parent)
    , CurrentSerial(serial)
    , FlashContent(std::move(FlashContent))
    , information(std::move(information)) {}

ThreadDownLoadFlash::~ThreadDownLoadFlash() {
    stop();
}

int ThreadDownLoadFlash::blockCount() const {
    return flashBlockCount(FlashContent.size());
}

void ThreadDownLoadFlash::stop() {
    stopRequest.request();
    wait();
    takeOver(this);
}

bool ThreadDownLoadFlash::exchange(const QByteArray& frame, int wait) {
    if (stopRequest.requested()) return false;
    const Attempt a = CurrentSerial.exchangeOnce(frame, wait);
    failHow = a.failure;
    return a.failure == ExchangeFailure::None && !stopRequest.requested();
}

void ThreadDownLoadFlash::fail(DownloadStep step, int block) {
    if (stopRequest.requested()) return;
    failStep = step;
    failBlock = block;
    handOver(this); // the failed step, to the result's receiver
    emit sigUpdateState(false);
}

void ThreadDownLoadFlash::run() {
    const Timing t = timing();
    const int count = blockCount();
    if (!stopRequest.sleepFor(t.eraseLeadMs)) return;
    if (!exchange(frames::CMDEraseFlash(), EraseWait)) return fail(DownloadStep::Erase);
    for (int n = 0; n < count; ++n) {
        const QByteArray block = flashBlock(FlashContent, n);
        if (!stopRequest.sleepFor(t.blockPauseMs)) return;
        if (!exchange(frames::CMDDownlaodInfo(block.size(), flashBlockSum(block)), BlockInfoWait))
            return fail(DownloadStep::BlockInfo, n);
        if (!stopRequest.sleepFor(t.blockPauseMs)) return;
        // The block goes out bare: no envelope, no checksum of its own.
        if (!exchange(block, BlockWait)) return fail(DownloadStep::Block, n);
        emit sigUpdateProcess(flashBlockProgress(n, count));
    }
    for (const DownloadExchange& record : information) {
        if (!stopRequest.sleepFor(t.infoPauseMs)) return;
        if (!exchange(record.frame, record.wait)) return fail(record.step);
    }
    handOver(this);
    emit sigUpdateState(true);
}
