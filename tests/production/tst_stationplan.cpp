// The station's count of drivers: a driver begins its write only while it can still be needed,
// so a station wanting N passes never passes more than N, and a failure lets the next one begin.
#include "stationplan.h"

#include <QtTest>
#include <atomic>
#include <random>
#include <thread>

class TestStationPlan : public QObject {
    Q_OBJECT
private slots:
    void interleavings_data() {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("in order") << 2 << QStringList{"c+", "p", "c+", "p", "c."};
        QTest::newRow("every pass needed is in flight: the next waits")
            << 2 << QStringList{"c+", "c+", "c-", "p", "c-", "p", "c."};
        QTest::newRow("a failure lets the next begin")
            << 2 << QStringList{"c+", "c+", "c-", "f", "c+", "p", "p", "c."};
        QTest::newRow("a driver never written frees its place")
            << 1 << QStringList{"c+", "c-", "n", "c+", "p", "c."};
        QTest::newRow("no end: never busy") << 0 << QStringList{"c+", "c+", "c+", "f", "p", "c+", "p", "p"};
    }
    // Each step: a claim and what it gets ("c+" go, "c-" busy, "c." done), or a driver in flight
    // ends: passed ("p"), failed ("f"), never written ("n").
    void interleavings() {
        QFETCH(int, wanted);
        QFETCH(QStringList, steps);
        StationPlan plan(wanted);
        int passes = 0;
        for (const QString& s : steps) {
            if (s.at(0) == 'c') {
                const StationPlan::Claim expected = s.at(1) == '+'   ? StationPlan::Claim::Go
                                                    : s.at(1) == '-' ? StationPlan::Claim::Busy
                                                                     : StationPlan::Claim::Done;
                QCOMPARE(plan.claim(), expected);
            } else {
                plan.finished(s == "p");
                passes += s == "p";
            }
        }
        QCOMPARE(plan.passes(), passes);
        QCOMPARE(plan.done(), wanted > 0 && passes >= wanted);
    }

    // Eight threads claim, pass and fail at random until the plan is done: exactly the wanted
    // drivers pass, never one more.
    void threadsRacing() {
        constexpr int Wanted = 40;
        StationPlan plan(Wanted);
        std::atomic<int> passed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                std::mt19937 random(unsigned(t) + 1);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < deadline) {
                    const StationPlan::Claim c = plan.claim();
                    if (c == StationPlan::Claim::Done) return;
                    if (c == StationPlan::Claim::Busy) {
                        std::this_thread::yield();
                        continue;
                    }
                    const bool passes = random() % 3 != 0;
                    if (passes) ++passed;
                    plan.finished(passes);
                }
            });
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(passed.load(), Wanted);
        QCOMPARE(plan.passes(), Wanted);
        QVERIFY(plan.done());
    }
};

QTEST_GUILESS_MAIN(TestStationPlan)
#include "tst_stationplan.moc"
