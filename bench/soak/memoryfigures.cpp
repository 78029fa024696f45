/*
 * Reads the kernel's status text for this process afresh on each call; a figure it cannot find
 * stays at -1.
 */
#include "memoryfigures.h"

#include <QFile>

MemoryFigures MemoryFigures::now() {
    MemoryFigures m;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return m;
    // Lines such as "VmRSS:	   12345 kB".
    for (const QByteArray& line : f.readAll().split('\n')) {
        // For the line above, this leaves "12345 kB" and takes 12345.
        const long value = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
        if (line.startsWith("VmRSS:"))
            m.rssKb = value;
        else if (line.startsWith("VmHWM:"))
            m.peakKb = value;
    }
    return m;
}
