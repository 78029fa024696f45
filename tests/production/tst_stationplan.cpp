// The station's address plan: drivers take places as their writes begin, failed ones give them
// back, and whatever the order in which tools finish, the drivers that passed hold the first
// places once each.
#include "stationplan.h"

#include <QtTest>
#include <algorithm>
#include <random>
#include <thread>

class TestStationPlan : public QObject {
    Q_OBJECT
private slots:
    void interleavings_data() {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<QStringList>("steps");
        // Three-channel drivers, addresses 1, 4, 7, ...
        QTest::newRow("in order") << 3 << QStringList{"cA1", "pA", "cB4", "pB", "cC7", "pC", "cD."};
        QTest::newRow("finish out of order")
            << 3 << QStringList{"cA1", "cB4", "cC7", "pC", "pA", "pB", "cD."};
        QTest::newRow("a failure's address goes to the next driver")
            << 3 << QStringList{"cA1", "cB4", "fA", "cC1", "pB", "pC", "cD7", "pD", "cE."};
        QTest::newRow("every place held: busy until one comes back")
            << 2 << QStringList{"cA1", "cB4", "cC-", "fB", "cC4", "pA", "cD-", "pC", "cD."};
        QTest::newRow("two failures: the lowest place first")
            << 4 << QStringList{"cA1", "cB4", "cC7", "fC", "fA", "cD1", "cE7", "pB", "pD", "pE", "cF10", "pF", "cG."};
        QTest::newRow("a failure after the others passed") << 2 << QStringList{"cA1", "cB4", "pB", "fA", "cC1", "pC", "cD."};
        QTest::newRow("no end: places go on") << 0 << QStringList{"cA1", "cB4", "fA", "cC1", "cD7", "pB", "pC", "pD", "cE10"};
    }
    // Each step: driver `who` (a letter) claims ("c"), passes ("p") or fails ("f"). A claim's
    // expected address follows it: "cA1" is driver A claiming address 1, "cB-" a claim that finds
    // every place held, "cC." one that finds the run done.
    void interleavings() {
        QFETCH(int, wanted);
        QFETCH(QStringList, steps);
        StationPlan plan(AddressPlan{1, 3, 3}, wanted);
        QMap<QChar, int> held;
        int passes = 0;
        for (const QString& s : steps) {
            const QChar who = s.at(1);
            if (s.at(0) == 'c') {
                const StationPlan::Claim c = plan.claim();
                const QString expected = s.mid(2);
                if (expected == "-") {
                    QCOMPARE(c.kind, StationPlan::Claim::Busy);
                } else if (expected == ".") {
                    QCOMPARE(c.kind, StationPlan::Claim::Done);
                } else {
                    QCOMPARE(c.kind, StationPlan::Claim::Taken);
                    QCOMPARE(c.address, expected.toInt());
                    held[who] = c.address;
                }
            } else if (s.at(0) == 'p') {
                plan.passed(held.take(who));
                ++passes;
            } else {
                plan.giveBack(held.take(who));
            }
        }
        QCOMPARE(plan.passes(), passes);
        QCOMPARE(plan.done(), wanted > 0 && passes >= wanted);
    }

    void numbersCountEveryDriverWritten() {
        StationPlan plan(AddressPlan{10, 1, 1}, 2, 41);
        const StationPlan::Claim a = plan.claim();
        const StationPlan::Claim b = plan.claim();
        plan.giveBack(a.address);
        const StationPlan::Claim c = plan.claim();
        QCOMPARE((QList<int>{a.number, b.number, c.number}), (QList<int>{41, 42, 43}));
        QCOMPARE((QList<int>{a.address, b.address, c.address}), (QList<int>{10, 11, 10}));
    }

    void addressesRunOut() {
        // Places at 500, 506; a third would pass 512.
        StationPlan plan(AddressPlan{500, 6, 3}, 0);
        QCOMPARE(plan.claim().address, 500);
        QCOMPARE(plan.claim().address, 506);
        QCOMPARE(plan.claim().kind, StationPlan::Claim::Exhausted);
        plan.giveBack(506);
        QCOMPARE(plan.claim().address, 506);
    }

    void sameAddressForEveryDriver() {
        // A step of 0 (every driver on one address): a failure frees one of the places.
        StationPlan plan(AddressPlan{7, 0, 1}, 2);
        const StationPlan::Claim a = plan.claim();
        const StationPlan::Claim b = plan.claim();
        QCOMPARE(plan.claim().kind, StationPlan::Claim::Busy);
        plan.giveBack(a.address);
        const StationPlan::Claim c = plan.claim();
        QCOMPARE(c.kind, StationPlan::Claim::Taken);
        QCOMPARE((QList<int>{a.address, b.address, c.address}), (QList<int>{7, 7, 7}));
    }

    // Eight threads claim, pass and fail at random until the plan is done: the passed addresses
    // are the first places, each once.
    void threadsRacing() {
        constexpr int Wanted = 40;
        StationPlan plan(AddressPlan{1, 3, 3}, Wanted);
        std::mutex mutex;
        QList<int> passedAddresses;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                std::mt19937 random(unsigned(t) + 1);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < deadline) {
                    const StationPlan::Claim c = plan.claim();
                    if (c.kind == StationPlan::Claim::Done) return;
                    if (c.kind != StationPlan::Claim::Taken) {
                        std::this_thread::yield();
                        continue;
                    }
                    if (random() % 3 == 0) {
                        plan.giveBack(c.address);
                    } else {
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            passedAddresses << c.address;
                        }
                        plan.passed(c.address);
                    }
                }
            });
        for (std::thread& t : threads)
            t.join();
        std::sort(passedAddresses.begin(), passedAddresses.end());
        QList<int> expected;
        for (int k = 0; k < Wanted; ++k)
            expected << 1 + 3 * k;
        QCOMPARE(passedAddresses, expected);
        QVERIFY(plan.done());
    }
};

QTEST_GUILESS_MAIN(TestStationPlan)
#include "tst_stationplan.moc"
