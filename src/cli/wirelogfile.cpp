#include "wirelogfile.h"

#include "wirelog.h"

WireLogFile::WireLogFile(WireLog& log)
    : log(log) {
    // The log grows in the link thread; the file is written in this one.
    connect(&log, &WireLog::grew, this, &WireLogFile::writeNew, Qt::QueuedConnection);
}

WireLogFile::~WireLogFile() {
    writeNew();
}

bool WireLogFile::open(const QString& path) {
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void WireLogFile::writeNew() {
    if (!file.isOpen()) return;
    for (const WireLog::Entry& e : log.since(written, &written))
        file.write(WireLog::line(e).toUtf8() + '\n');
    file.flush();
}
