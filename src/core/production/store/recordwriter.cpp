#include "recordwriter.h"

#include "handover.h"

#include <condition_variable>
#include <mutex>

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
    // The caller waits on a condition of its own, not on Qt's blocking connection: Qt reads the
    // caller's stack once more after the call, behind locks a thread sanitizer cannot see, and
    // a wait the sanitizer sees makes everything the call did happen before the caller goes on.
    std::mutex mutex;
    std::condition_variable over;
    bool done = false;
    QMetaObject::invokeMethod(context.get(), handed([&] {
                                  f();
                                  std::lock_guard<std::mutex> lock(mutex);
                                  done = true;
                                  over.notify_one();
                              }),
                              Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(mutex);
    over.wait(lock, [&done] { return done; });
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
