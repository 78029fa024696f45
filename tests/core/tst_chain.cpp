// Chains of exchanges on the simulated tool: the order of frames on the wire, branches, failure
// branches, the outcome reported, and that a cancelled chain sends nothing more.

#include "chain.h"
#include "frames.h"
#include "operation.h"
#include "serialport.h"
#include "simtool.h"
#include "timing.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace frames;

Q_DECLARE_METATYPE(Pace)

namespace {
struct Bench {
    SimTool tool;
    SerialPort link{simBackend(tool)};
    QObject owner;
    QString tag;

    Bench() {
        tool.setDrivers(SimModel::TX3, 1);
        link.openPort(QStringLiteral("ttyUSB0"));
    }
    // The frames the driver was sent, after the tool check the open port makes.
    QList<QByteArray> sent() const { return tool.hostFrames(); }
};

ChainStep step(const QString& tag, const QByteArray& frame) {
    return chainRow(tag, [frame] { return frame; });
}

// Runs `chain` to its end; the outcome it reported, or -1 when it never reported one.
int runToEnd(Bench& b, Chain chain) {
    int outcome = -1;
    chain.finished = [&outcome](bool ok) { outcome = ok ? 1 : 0; };
    runChain(b.link, b.tag, std::move(chain), &b.owner);
    const bool over = QTest::qWaitFor([&] { return outcome != -1; }, 10000);
    return over ? outcome : -1;
}
} // namespace

class TestChain : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing().scaledDown(10)); }
    void cleanup() { setTiming(Timing()); }

    void stepsRunInOrderAndBranch() {
        Bench b;
        b.tool.clearRecords();
        Chain chain;
        ChainStep first = step(QStringLiteral("a"), CMDReadDMXAddr());
        first.answered = [](const QByteArray&) { return Flow::to(2); }; // skips the second
        chain.steps << first << step(QStringLiteral("b"), CMDReadAddrMode())
                    << step(QStringLiteral("c"), CMDReadNTCType());
        QCOMPARE(runToEnd(b, chain), 1);
        QCOMPARE(b.sent(), QList<QByteArray>({CMDReadDMXAddr(), CMDReadNTCType()}));
        QCOMPARE(b.tag, QStringLiteral("c"));
    }

    // An answer that lacks its value runs the step's failure branch, which may go on; a step
    // without one ends the chain failed, and a Done ends it succeeded with steps left.
    void failuresAndEarlyEnds_data() {
        QTest::addColumn<int>("firstFlow");
        QTest::addColumn<bool>("firstHasFailureBranch");
        QTest::addColumn<int>("framesSent");
        QTest::addColumn<int>("outcome");
        QTest::newRow("unusable, branch goes on") << int(Flow::Unusable) << true << 2 << 1;
        QTest::newRow("unusable, no branch") << int(Flow::Unusable) << false << 1 << 0;
        QTest::newRow("fail skips the branch") << int(Flow::Fail) << true << 1 << 0;
        QTest::newRow("done") << int(Flow::Done) << true << 1 << 1;
    }
    void failuresAndEarlyEnds() {
        QFETCH(int, firstFlow);
        QFETCH(bool, firstHasFailureBranch);
        QFETCH(int, framesSent);
        QFETCH(int, outcome);
        Bench b;
        b.tool.clearRecords();
        bool branchRan = false;
        ChainStep first = step(QStringLiteral("a"), CMDReadDMXAddr());
        first.answered = [firstFlow](const QByteArray&) { return Flow{Flow::Kind(firstFlow)}; };
        if (firstHasFailureBranch)
            first.failed = [&branchRan] {
                branchRan = true;
                return Flow::next();
            };
        Chain chain;
        chain.steps << first << step(QStringLiteral("b"), CMDReadAddrMode());
        QCOMPARE(runToEnd(b, chain), outcome);
        QCOMPARE(b.sent().size(), framesSent);
        QCOMPARE(branchRan, firstFlow == Flow::Unusable && firstHasFailureBranch);
    }

    // A driver that does not answer: the failure branch runs once the link gave up, and the
    // retry states reach the step on the way.
    void silentDriverRetriesThenFails() {
        Bench b;
        b.tool.clearRecords();
        b.tool.injectFault(SimFault::Silent);
        QList<int> states;
        ChainStep only = step(QStringLiteral("a"), CMDReadDMXAddr());
        only.retrying = [&states](int state) { states << state; };
        Chain chain;
        chain.steps << only;
        QCOMPARE(runToEnd(b, chain), 0);
        QCOMPARE(states, (QList<int>{OPStateRetryPending, OPStateRetrying}));
        QCOMPARE(b.sent(), QList<QByteArray>({CMDReadDMXAddr(), CMDReadDMXAddr()}));
    }

    // A chain's lead holds its first frame back, ahead of that step's own pause.
    void leadHoldsTheFirstFrameBack_data() {
        QTest::addColumn<bool>("pauseBefore");
        QTest::newRow("lead alone") << false;
        QTest::newRow("lead and the step pause") << true;
    }
    void leadHoldsTheFirstFrameBack() {
        QFETCH(bool, pauseBefore);
        Bench b;
        b.tool.clearRecords();
        QElapsedTimer clock;
        qint64 sentAt = -1;
        ChainStep only = step(QStringLiteral("a"), CMDReadDMXAddr());
        only.frame = [&] {
            sentAt = clock.elapsed();
            return CMDReadDMXAddr();
        };
        only.pauseBefore = pauseBefore;
        Chain chain;
        chain.steps << only;
        chain.leadMs = 60;
        clock.start();
        QCOMPARE(runToEnd(b, chain), 1);
        QVERIFY2(sentAt >= chain.leadMs + (pauseBefore ? timing().stepPauseMs : 0),
                 qPrintable(QString::number(sentAt)));
        QCOMPARE(b.sent(), QList<QByteArray>({CMDReadDMXAddr()}));
    }

    // The wait between an answer and the next frame, per pace: at the windows' pace the report
    // delay and each row's step pauses; at the fast pace the driver's settle time after a write
    // and nothing after a read, whatever pauses the rows carry.
    void paceSpacesTheFrames_data() {
        QTest::addColumn<Pace>("pace");
        QTest::addColumn<QList<int>>("gapsMs"); // after the write, after the first read
        QTest::newRow("windows") << Pace::Windows << QList<int>{40 + 60, 40 + 60 + 60};
        QTest::newRow("fast") << Pace::Fast << QList<int>{25, 0};
    }
    void paceSpacesTheFrames() {
        QFETCH(Pace, pace);
        QFETCH(QList<int>, gapsMs);
        Timing t;
        t.reportDelayMs = 40;
        t.stepPauseMs = 60;
        setTiming(t);
        Bench b;
        b.tool.clearRecords();
        ChainStep write = step(QStringLiteral("a"), CMDWriteAddr(0, 7));
        write.pauseAfter = true;
        ChainStep read = step(QStringLiteral("b"), CMDReadDMXAddr());
        read.pauseAfter = true;
        ChainStep last = step(QStringLiteral("c"), CMDReadAddrMode());
        last.pauseBefore = true;
        Chain chain;
        chain.steps << write << read << last;
        chain.pace = pace;
        chain.settleMs = 25;
        QCOMPARE(runToEnd(b, chain), 1);

        QList<qint64> answers, frames;
        for (const SimRecord& r : b.tool.records())
            (r.fromHost ? frames : answers) << r.atUs;
        QCOMPARE(frames.size(), 3);
        QCOMPARE(answers.size(), 3);
        for (int i = 0; i < 2; ++i) {
            const double gap = (frames.at(i + 1) - answers.at(i)) / 1000.0;
            // Never shorter; longer only by what a loaded machine adds to a timer.
            QVERIFY2(gap >= gapsMs.at(i) - 1 && gap < gapsMs.at(i) + 30,
                     qPrintable(QStringLiteral("gap %1: %2 ms, not %3").arg(i).arg(gap).arg(gapsMs.at(i))));
        }
    }

    // Cancelled once its first answer is in, with the second step still to come after a pause:
    // no outcome is reported and the second frame never goes out. A chain started afterwards
    // shows it, its frame following the first one directly.
    void cancelledChainSendsNothingMore() {
        Bench b;
        b.tool.clearRecords();
        bool reported = false;
        ChainStep first = step(QStringLiteral("a"), CMDReadDMXAddr());
        first.answered = [&b](const QByteArray&) {
            cancelChains(&b.owner);
            return Flow::next();
        };
        ChainStep second = step(QStringLiteral("b"), CMDReadAddrMode());
        second.pauseBefore = true;
        Chain chain;
        chain.steps << first << second;
        chain.finished = [&reported](bool) { reported = true; };
        QSignalSpy destroyed(runChain(b.link, b.tag, chain, &b.owner), &QObject::destroyed);
        QVERIFY(destroyed.wait(5000));

        Chain after;
        after.steps << step(QStringLiteral("c"), CMDReadNTCType());
        QCOMPARE(runToEnd(b, after), 1);
        QCOMPARE(b.sent(), QList<QByteArray>({CMDReadDMXAddr(), CMDReadNTCType()}));
        QVERIFY(!reported);
    }
};

QTEST_GUILESS_MAIN(TestChain)
#include "tst_chain.moc"
