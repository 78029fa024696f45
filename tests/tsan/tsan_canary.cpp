// Two deliberate data races that the ThreadSanitizer run (scripts/tsan) must report, so that
// its options provably hide no race in our own code: one between two plain threads, one
// between a function that Qt's event queue runs in another thread and the thread that queued
// it, with no hand-over between them.

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <thread>

namespace {
int plainCounter = 0;
int queuedCounter = 0;

void plainThreadsRace() {
    std::thread other([] { ++plainCounter; });
    ++plainCounter;
    other.join();
}

void queuedSlotRace() {
    QThread worker;
    QObject receiver;
    receiver.moveToThread(&worker);
    worker.start();
    QMetaObject::invokeMethod(
        &receiver, [] { ++queuedCounter; }, Qt::QueuedConnection);
    ++queuedCounter;
    QThread::msleep(50);
    worker.quit();
    worker.wait();
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    plainThreadsRace();
    queuedSlotRace();
    return plainCounter + queuedCounter == 4 ? 0 : 1;
}
