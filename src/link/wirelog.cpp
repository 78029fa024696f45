/*
 * Keeps the latest entries in a ring of fixed capacity, numbered without gaps so that a reader can
 * ask for what came after the last one it saw. grew() is raised once and then held back until
 * since() is called, so a burst costs one signal.
 */
#include "wirelog.h"

#include <QDateTime>

WireLog::WireLog(int capacity, QObject* parent)
    : QObject(parent)
    , limit(qMax(1, capacity)) {}

void WireLog::sent(const QString& port, const QByteArray& bytes) {
    add({0, 0, Kind::Sent, port, bytes, {}});
}

void WireLog::received(const QString& port, const QByteArray& bytes) {
    add({0, 0, Kind::Received, port, bytes, {}});
}

void WireLog::note(const QString& port, const QString& text) {
    add({0, 0, Kind::Note, port, {}, text});
}

void WireLog::add(Entry entry) {
    entry.atMs = QDateTime::currentMSecsSinceEpoch();
    {
        std::lock_guard<std::mutex> lock(mutex);
        entry.seq = ++newestSeq;
        if (ring.size() < limit) {
            ring.append(std::move(entry));
        } else {
            ring[oldest] = std::move(entry);
            // With a limit of 3, the fourth entry overwrites slot 0 and slot 1 becomes the oldest.
            oldest = (oldest + 1) % limit;
        }
    }
    // Emitted outside the lock, which since() takes too.
    if (!announced.exchange(true)) emit grew();
}

QVector<WireLog::Entry> WireLog::since(quint64 seq, quint64* newest) const {
    // Cleared before the copy, so an entry added just after it raises grew() again.
    announced = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (newest) *newest = newestSeq;
    // With 10 as the newest and 4 kept, the first kept is 7. An empty ring gives newestSeq + 1,
    // and the return below comes before any division by its size.
    const quint64 firstKept = newestSeq - quint64(ring.size()) + 1;
    const quint64 from = qMax(seq + 1, firstKept);
    QVector<Entry> out;
    if (from > newestSeq) return out;
    out.reserve(int(newestSeq - from + 1));
    for (quint64 s = from; s <= newestSeq; ++s)
        out.append(ring.at(int((quint64(oldest) + (s - firstKept)) % quint64(ring.size()))));
    return out;
}

int WireLog::size() const {
    std::lock_guard<std::mutex> lock(mutex);
    return ring.size();
}

void WireLog::clear() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ring.clear();
        // The numbering goes on, so numbers that readers hold stay valid.
        oldest = 0;
    }
    emit cleared();
}

QString WireLog::line(const Entry& entry) {
    // Indexed by the value of Kind, so the order must follow that enum.
    static const QString arrows[] = {QStringLiteral("->"), QStringLiteral("<-"), QStringLiteral("--")};
    const QString time = QDateTime::fromMSecsSinceEpoch(entry.atMs).toString(QStringLiteral("hh:mm:ss.zzz"));
    const QString what =
        entry.kind == Kind::Note ? entry.text : QString::fromLatin1(entry.bytes.toHex(' ').toUpper());
    return QStringLiteral("%1  %2  %3 %4").arg(time, entry.port, arrows[int(entry.kind)], what);
}
