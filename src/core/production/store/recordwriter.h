#pragma once

#include "recordstore.h"

#include <QThread>
#include <memory>

// A record store that several threads share, such as a station's tools. The store is opened, used
// and closed in the writer's own thread (a database connection belongs to the thread that made
// it, and a CSV file takes one row at a time); each call waits there for its answer, and calls
// from several threads run one after the other. Never called from its own thread.
class RecordWriter {
public:
    RecordWriter();
    // The store leaves its run and closes, in the writer's thread.
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Opens the store as RecordStore::open does: why it cannot serve, or an empty text.
    QString open(const QString& target, const RunInfo& info, const RunChoice& choice, const QString& password = {});

    // What the store opened with (see RecordStore).
    qint64 runId() const { return id; }
    const RunInfo& run() const { return info; }
    const QString& continuation() const { return continued; }

    StoreResult take(std::optional<DriverSlot>* slot);
    StoreResult append(const DriverRecord& record);
    bool reconnect();
    void leave();

private:
    // Runs `f` in the writer's thread and waits until it has.
    void inThread(const std::function<void()>& f);

    QThread thread;
    std::unique_ptr<QObject> context; // lives in `thread`: the calls are queued to it
    std::unique_ptr<RecordStore> store;
    qint64 id = 0;
    RunInfo info;
    QString continued;
};
