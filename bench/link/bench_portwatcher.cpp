// The port watcher on the real timing table: what it costs while nothing happens, and how soon
// it reports a device node that comes or goes in /dev.
//
// Cost: the CPU time of the watcher's thread (and of the whole process, which does nothing else)
// over an idle stretch, once listing the system's ports at every tick, as the watcher used to,
// and once listing only after an entry of /dev came or went, with the full listing every few
// seconds. Target: under 0.2 % of a core.
//
// Delay: a node (a symlink to /dev/null under a name of this run's own) is made in /dev and then
// removed, at random moments against the ticks, with a lister that lists such nodes; from each
// change of /dev to the change report. Target: at most one tick. Needs write access to /dev
// (root); the nodes are removed at the end, and on the way if a step fails.
//
//   build/bench/link/bench_portwatcher [idle seconds]   (default 30, so about 75 s in all)

#include "portwatcher.h"
#include "qtdevice.h"
#include "timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <pthread.h>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <time.h>

namespace {
using Clock = std::chrono::steady_clock;

double msOf(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The system's ports, counted, with the CPU clock of the thread that lists them.
class MeasuredLister : public PortLister {
public:
    explicit MeasuredLister(bool watched) : watched(watched) {}
    QStringList ports() override {
        if (listings++ == 0) {
            pthread_getcpuclockid(pthread_self(), &clock);
            known = true;
        }
        return system.ports();
    }
    QStringList watchedDirectories() const override {
        return watched ? system.watchedDirectories() : QStringList();
    }

    std::atomic<int> listings{0};
    std::atomic<bool> known{false};
    clockid_t clock{}; // written before `known` is set

private:
    SystemPortLister system;
    const bool watched;
};

void runLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void idle(bool watched, int seconds) {
    auto lister = std::make_shared<MeasuredLister>(watched);
    ThreadScanPortChange watcher(lister);
    watcher.start();
    while (!lister->known)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runLoopFor(2 * timing().watcherPeriodMs); // the thread's start and its first listing are over
    const double threadStart = msOf(lister->clock), processStart = msOf(CLOCK_PROCESS_CPUTIME_ID);
    const int listingsStart = lister->listings;
    runLoopFor(seconds * 1000);
    const double threadMs = msOf(lister->clock) - threadStart;
    const double processMs = msOf(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    const int listings = lister->listings - listingsStart;
    watcher.stopAndWait();
    std::printf("idle %d s, %-38s %4d listings, watcher thread %8.2f ms CPU = %.3f %% of a core "
                "(process %.3f %%)\n",
                seconds, watched ? "listing after /dev events (now):" : "listing at every tick (the old way):",
                listings, threadMs, threadMs / (seconds * 10.0), processMs / (seconds * 10.0));
    if (!watched && listings > 0)
        std::printf("    one listing costs %.3f ms of CPU here\n", threadMs / listings);
}

// The nodes this run makes in /dev.
class NodeLister : public PortLister {
public:
    explicit NodeLister(QString prefix) : prefix(std::move(prefix)) {}
    QStringList ports() override {
        return QDir(QStringLiteral("/dev"))
            .entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
    QStringList watchedDirectories() const override { return {QStringLiteral("/dev")}; }

private:
    QString prefix;
};

struct Spread {
    double medianMs, worstMs;
};

Spread spread(QVector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.last()};
}

void delay(int rounds) {
    const QString prefix = QStringLiteral("drelvo-bench-%1-").arg(QCoreApplication::applicationPid());
    const QString node = QStringLiteral("/dev/") + prefix + QStringLiteral("ttyUSB");
    if (!QFileInfo(QStringLiteral("/dev")).isWritable()) {
        std::printf("delay: /dev is not writable here (run as root to measure it)\n");
        return;
    }
    ThreadScanPortChange watcher(std::make_shared<NodeLister>(prefix));
    std::atomic<qint64> reportedNs{0};
    std::atomic<int> reports{0};
    QObject::connect(&watcher, &ThreadScanPortChange::ChangeState, [&] {
        reportedNs = nowNs();
        ++reports;
    });
    watcher.start();
    runLoopFor(2 * timing().watcherPeriodMs); // the first listing is over

    const int periodMs = timing().watcherPeriodMs;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> phase(0, periodMs);
    // Waits for the next report after `since`; its delay in ms, or -1.
    auto reportAfter = [&](int before, qint64 sinceNs) {
        const Clock::time_point give = Clock::now() + std::chrono::seconds(10);
        while (reports == before && Clock::now() < give)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return reports == before ? -1.0 : (reportedNs - sinceNs) / 1e6;
    };
    QVector<double> appear, leave;
    bool ok = true;
    for (int i = 0; i < rounds && ok; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
        int before = reports;
        qint64 at = nowNs();
        ok = QFile::link(QStringLiteral("/dev/null"), node);
        const double in = ok ? reportAfter(before, at) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
        before = reports;
        at = nowNs();
        ok = QFile::remove(node) && ok;
        const double out = ok ? reportAfter(before, at) : -1;
        ok = ok && in >= 0 && out >= 0;
        appear << in;
        leave << out;
    }
    QFile::remove(node);
    watcher.stopAndWait();
    if (!ok) {
        std::printf("delay: a node change was not reported\n");
        return;
    }
    const Spread a = spread(appear), l = spread(leave);
    std::printf("node appears in /dev -> change reported: median %.1f ms, worst %.1f ms (%d rounds, tick %d ms)\n",
                a.medianMs, a.worstMs, rounds, periodMs);
    std::printf("node leaves /dev     -> change reported: median %.1f ms, worst %.1f ms (%d rounds, tick %d ms)\n",
                l.medianMs, l.worstMs, rounds, periodMs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 30;
    idle(false, seconds);
    idle(true, seconds);
    delay(20);
    return 0;
}
