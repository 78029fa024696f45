#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <mutex>

// The bytes on the wire, for diagnosis: what the program sent, what came back and what
// happened to the port, each with its time. It keeps the last `capacity` entries. Adding is
// cheap enough for every exchange (a lock and a copy of shared data); nothing is formatted
// until somebody looks.
//
// Thread-safe: the link thread adds, windows read.
class WireLog : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultCapacity = 10000;

    enum class Kind { Sent, Received, Note };
    struct Entry {
        quint64 seq = 0; // counts from 1 over the log's life; a cleared log goes on counting
        qint64 atMs = 0; // wall clock, milliseconds since the epoch
        Kind kind = Kind::Note;
        QString port;
        QByteArray bytes; // Sent and Received
        QString text;     // Note
    };

    explicit WireLog(int capacity = DefaultCapacity, QObject* parent = nullptr);

    void sent(const QString& port, const QByteArray& bytes);
    void received(const QString& port, const QByteArray& bytes);
    void note(const QString& port, const QString& text);

    // The entries after `seq`, oldest first (all of them for 0), and the log's newest sequence
    // number. Taking them re-arms `grew`.
    QVector<Entry> since(quint64 seq, quint64* newest = nullptr) const;
    int size() const;
    int capacity() const { return limit; }
    void clear();

    // One entry as a line: time of day with milliseconds, port, direction, bytes in hex.
    static QString line(const Entry& entry);

signals:
    // Something was added since the last `since`. Emitted in the adding thread, once until
    // the entries are taken, so a reader is never flooded.
    void grew();
    void cleared();

private:
    void add(Entry entry);

    const int limit;
    mutable std::mutex mutex;
    QVector<Entry> ring; // grows to `limit`, then `oldest` moves round it
    int oldest = 0;
    quint64 newestSeq = 0;
    mutable std::atomic<bool> announced{false};
};
