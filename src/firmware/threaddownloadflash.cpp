/*
 * Sends a flash image to the driver from a thread of its own: the erase, then for each block an
 * announcement and the block itself, then the information records. Each step needs a good
 * acknowledgement before the next starts, and the first failure ends the run. A mutex guards the
 * stop flag; the pauses sleep on its condition, so a stop cuts them short, while an exchange under
 * way runs to its end. A run that sees the stop leaves without a result signal.
 */
#include "threaddownloadflash.h"

#include "ack.h"
#include "blockplan.h"
#include "frames.h"
#include "serialport.h"
#include "timing.h"

#include <QDeadlineTimer>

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
    {
        QMutexLocker lock(&mutex);
        stopping = true;
        stopRequested.wakeAll();
    }
    // The lock is released before this wait: run() needs the mutex to see the flag, so waiting
    // with it held would never end.
    wait();
}

bool ThreadDownLoadFlash::stopped() {
    QMutexLocker lock(&mutex);
    return stopping;
}

bool ThreadDownLoadFlash::pause(int ms) {
    QMutexLocker lock(&mutex);
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    // The loop checks again after each wake, as a condition may wake without cause. The wait
    // releases the mutex meanwhile, which lets stop() in.
    while (!stopping && !deadline.hasExpired())
        stopRequested.wait(&mutex, deadline);
    return !stopping;
}

bool ThreadDownLoadFlash::exchange(const QByteArray& frame, int wait) {
    if (stopped()) return false;
    const bool good = ack::succeeded(CurrentSerial.SerialWriteWithoutRetry(frame, wait));
    return good && !stopped();
}

void ThreadDownLoadFlash::fail(DownloadStep step, int block) {
    if (stopped()) return;
    // Both are set before the signal, so that its receiver finds where the download failed.
    failStep = step;
    failBlock = block;
    emit sigUpdateState(false);
}

void ThreadDownLoadFlash::run() {
    const Timing t = timing();
    const int count = blockCount();
    if (!pause(t.eraseLeadMs)) return;
    if (!exchange(frames::CMDEraseFlash(), EraseWait)) return fail(DownloadStep::Erase);
    for (int n = 0; n < count; ++n) {
        const QByteArray block = flashBlock(FlashContent, n);
        if (!pause(t.blockPauseMs)) return;
        if (!exchange(frames::CMDDownlaodInfo(block.size(), flashBlockSum(block)), BlockInfoWait))
            return fail(DownloadStep::BlockInfo, n);
        if (!pause(t.blockPauseMs)) return;
        // The block goes out bare: no envelope, no checksum of its own.
        if (!exchange(block, BlockWait)) return fail(DownloadStep::Block, n);
        emit sigUpdateProcess(flashBlockProgress(n, count));
    }
    for (const DownloadExchange& record : information) {
        if (!pause(t.infoPauseMs)) return;
        if (!exchange(record.frame, record.wait)) return fail(record.step);
    }
    emit sigUpdateState(true);
}
