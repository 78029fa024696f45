#include "recordwriter.h"

#include "handover.h"

RecordWriter::RecordWriter()
    : context(new QObject) {
    thread.setObjectName(QStringLiteral("record writer"));
    context->moveToThread(&thread);
    thread.start();
}

RecordWriter::~RecordWriter() {
    inThread([this] { store.reset(); });
    thread.quit();
    thread.wait();
}

void RecordWriter::inThread(const std::function<void()>& f) {
    // What the call did in the writer's thread happens before the caller reads its answer.
    const char done = 0;
    QMetaObject::invokeMethod(context.get(), handed([&f, &done] {
                                  f();
                                  handOver(&done);
                              }),
                              Qt::BlockingQueuedConnection);
    takeOver(&done);
}

QString RecordWriter::open(const QString& target, const RunInfo& wanted, const RunChoice& choice,
                           const QString& password) {
    QString error;
    inThread([&] {
        store = RecordStore::open(target, wanted, choice, &error, password);
        if (!store) return;
        id = store->runId();
        info = store->run();
        continued = store->continuation();
    });
    return error;
}

StoreResult RecordWriter::take(std::optional<DriverSlot>* slot) {
    StoreResult result;
    inThread([&] { result = store->take(slot); });
    return result;
}

StoreResult RecordWriter::append(const DriverRecord& record) {
    StoreResult result;
    inThread([&] { result = store->append(record); });
    return result;
}

bool RecordWriter::reconnect() {
    bool back = false;
    inThread([&] { back = store->reconnect(); });
    return back;
}

void RecordWriter::leave() {
    inThread([this] {
        if (store) store->leave();
    });
}
