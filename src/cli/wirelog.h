#pragma once

#include "device.h"

#include <QElapsedTimer>
#include <QFile>
#include <memory>
#include <mutex>

// The wire log of --log FILE: every byte written to the tool and read from it, one line per
// piece with its time since the start, "> " for the host's bytes, "< " for the tool's.
class WireLog {
public:
    // False when the file cannot be written.
    bool open(const QString& path);
    // Any thread.
    void add(bool fromHost, const QByteArray& bytes);

private:
    std::mutex mutex;
    QFile file;
    QElapsedTimer clock;
};

// `backend` with its devices' traffic going to `log` as well.
LinkBackend loggedBackend(LinkBackend backend, std::shared_ptr<WireLog> log);
