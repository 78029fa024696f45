#pragma once

#include "bootloader.h"
#include "exchangefailure.h"
#include "stopflag.h"

#include <QThread>

class SerialPort;

// Sends one image to a driver in update mode, in a thread of its own: it runs the download's rows
// (downloadRows(): the erase, the blocks each announced by its information frame, the firmware
// information) as they are, and reports once at the end through sigUpdateState.
//
// Running the firmware information here rather than in the dialog keeps every exchange of a
// download off the user-interface thread, and lets one stop() end all of it.
class ThreadDownLoadFlash : public QThread {
    Q_OBJECT
public:
    ThreadDownLoadFlash(SerialPort& serial, QVector<BootRow> rows, QObject* parent = nullptr);
    // Stops the download and waits for the thread.
    ~ThreadDownLoadFlash() override;

    // Ends the download and returns once the thread has: no frame is sent after this, and no
    // result is reported. The exchange in flight, if any, runs out first (at most its wait
    // count). Called from the thread that owns this object.
    void stop();

    // After sigUpdateState(false): the exchange that failed, and for a block step the block
    // (from 0).
    DownloadStep failedStep() const { return failStep; }
    int failedBlock() const { return failBlock; }
    // And how that exchange failed.
    ExchangeFailure failedHow() const { return failHow; }
    int blockCount() const;

signals:
    // After each block: the progress in percent, 98 after the last one.
    void sigUpdateProcess(int percent);
    // Emitted once, unless stopped: true when every exchange was acknowledged.
    void sigUpdateState(bool ok);

protected:
    void run() override;

private:
    SerialPort& CurrentSerial;
    const QVector<BootRow> rows;

    StopFlag stopRequest;

    DownloadStep failStep = DownloadStep::Erase;
    int failBlock = -1;
    ExchangeFailure failHow = ExchangeFailure::None;
};
