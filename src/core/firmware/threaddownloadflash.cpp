/*
 * Runs the prepared download rows in a worker thread, keeps the details of a failed row, and
 * reports the result in one final signal.
 */
#include "threaddownloadflash.h"

#include "handover.h"

ThreadDownLoadFlash::ThreadDownLoadFlash(SerialPort& serial, QVector<BootRow> rows, QObject* parent)
    : QThread(parent)
    , CurrentSerial(serial)
    , rows(std::move(rows)) {}

ThreadDownLoadFlash::~ThreadDownLoadFlash() {
    // The thread must have ended before the members go, since run() uses the rows and the stop
    // flag.
    stop();
}

int ThreadDownLoadFlash::blockCount() const {
    int count = 0;
    for (const BootRow& r : rows)
        count += r.step == DownloadStep::Block ? 1 : 0;
    return count;
}

void ThreadDownLoadFlash::stop() {
    stopRequest.request();
    wait();
    takeOver(this);
}

void ThreadDownLoadFlash::run() {
    const BootOutcome outcome = runPlainRows(CurrentSerial, rows, stopRequest, [this](const BootRow& r) {
        if (r.progress >= 0) emit sigUpdateProcess(r.progress);
    });
    if (outcome.stopped) return;
    if (!outcome.succeeded()) {
        // Stored before handOver() and the signal, so that the receiver finds them set.
        failStep = rows.at(outcome.failedRow).step;
        failBlock = rows.at(outcome.failedRow).block;
        failHow = outcome.failure;
    }
    handOver(this); // the failed step, to the result's receiver
    emit sigUpdateState(outcome.succeeded());
}
