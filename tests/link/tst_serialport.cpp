#include "frames.h"
#include "serialport.h"
#include "simtool.h"
#include "testsupport.h"
#include "timing.h"

#include <QtTest>

using namespace frames;

namespace {
// Every state one exchange reported, with AckData as it stood at the report.
struct Report {
    int state;
    QByteArray ackData;
};

class Recorder : public QObject {
public:
    // `clock`: the simulated tool whose clock stamps the reports, as it stamps the frames.
    explicit Recorder(SerialPort& port, const SimTool* clock = nullptr)
        : port(port)
        , clock(clock) {
        connect(&port, &SerialPort::SigOPState, this, [this](int s) {
            reports << Report{s, this->port.AckData()};
            timesUs << (this->clock ? this->clock->nowUs() : 0);
        });
        connect(&port, &SerialPort::SigExchangeState, this,
                [this](ExchangeId id, int s, const QByteArray& a) {
                    byExchange[id] << Report{s, a};
                });
    }
    QList<int> states() const {
        QList<int> s;
        for (const Report& r : reports)
            s << r.state;
        return s;
    }
    QList<int> statesOf(ExchangeId id) const {
        QList<int> s;
        for (const Report& r : byExchange.value(id))
            s << r.state;
        return s;
    }
    bool ended(ExchangeId id) const {
        return !byExchange.value(id).isEmpty() && byExchange[id].last().state >= 3;
    }

    SerialPort& port;
    const SimTool* clock;
    QList<Report> reports;
    QList<qint64> timesUs; // when each report arrived, on the tool's clock
    QMap<ExchangeId, QList<Report>> byExchange;
};

// The times the tool received the host's frames, in ms on its clock.
QList<qint64> frameTimesMs(const SimTool& tool) {
    QList<qint64> times;
    for (const SimRecord& r : tool.records())
        if (r.fromHost) times << r.atUs / 1000;
    return times;
}
} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void acknowledgedAtOnce();
    void retryThenAcknowledged_data();
    void retryThenAcknowledged();
    void failsAfterRetry();
    void abandonedExchangeWritesNoRetry();
    void neverAnsweringToolAtRealTiming();
    void lateBytesAreDiscardedByTheNextAttempt();
    void splitAnswerEndsAtTheFirstBytes();
    void answersInPieces_data();
    void answersInPieces();
    void bytesBeyondTheNeededAreLeftForTheNextAttempt();
    void collectionEndsWithinWaitCountAndQuietTime();
    void waitCountZeroReadsOnce();
    void backToBackExchangesStayWholeOnTheWire();
    void vanishedPortEndsWithFailure();
    void directWriteAwaitsNothing();

private:
    std::unique_ptr<SimTool> tool;
    std::unique_ptr<SerialPort> port;
};

void TestSerialPort::init() {
    setTiming(Timing().scaledDown(10));
    tool = std::make_unique<SimTool>();
    port = std::make_unique<SerialPort>(simBackend(*tool));
    QVERIFY(port->openPort(QStringLiteral("ttyUSB0")));
}

void TestSerialPort::cleanup() {
    port.reset();
    tool.reset();
    setTiming(Timing());
}

void TestSerialPort::acknowledgedAtOnce() {
    Recorder rec(*port);
    const ExchangeId id = port->SerialWrite(CMDReadProductIndex(), 10);
    QTRY_VERIFY(rec.ended(id));
    QCOMPARE(rec.states(), QList<int>({3}));
    QCOMPARE(rec.reports[0].ackData, bytes({1, 0, 166}));
    QCOMPARE(port->AckData(), bytes({1, 0, 166}));
    QCOMPARE(tool->hostFrames(), QList<QByteArray>({CMDReadProductIndex()}));
}

void TestSerialPort::retryThenAcknowledged_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("firstAck");
    QTest::newRow("no answer") << int(SimFault::Silent) << QByteArray();
    QTest::newRow("first byte 0") << int(SimFault::WrongFirstByte) << bytes({0, 0, 166});
    QTest::newRow("garbage") << int(SimFault::Garbage) << bytes({0xA5, 0x5A, 0xFF});
}

void TestSerialPort::retryThenAcknowledged() {
    QFETCH(int, fault);
    QFETCH(QByteArray, firstAck);
    tool->injectFault(SimFault(fault), 1);
    Recorder rec(*port);
    const ExchangeId id = port->SerialWrite(CMDReadProductIndex(), 10);
    QTRY_VERIFY(rec.ended(id));
    QCOMPARE(rec.states(), QList<int>({1, 2, 3}));
    QCOMPARE(rec.reports[0].ackData, firstAck);
    QCOMPARE(rec.reports[1].ackData, firstAck);
    QCOMPARE(rec.reports[2].ackData, bytes({1, 0, 166}));
    QCOMPARE(tool->hostFrames().size(), 2);
}

void TestSerialPort::failsAfterRetry() {
    tool->injectFault(SimFault::WrongFirstByte);
    Recorder rec(*port);
    const ExchangeId id = port->SerialWrite(CMDWriteAddrMode(1), 5);
    QTRY_VERIFY(rec.ended(id));
    QCOMPARE(rec.states(), QList<int>({1, 2, 4}));
    QCOMPARE(rec.reports[2].ackData, bytes({0}));
    QCOMPARE(tool->hostFrames(), QList<QByteArray>({CMDWriteAddrMode(1), CMDWriteAddrMode(1)}));
}

void TestSerialPort::abandonedExchangeWritesNoRetry() {
    tool->injectFault(SimFault::WrongFirstByte);
    Recorder rec(*port);
    const ExchangeId id = port->SerialWrite(CMDWriteAddrMode(1), 5);
    QTRY_COMPARE(rec.statesOf(id), QList<int>({1}));
    port->abandonExchange(id);
    QTRY_VERIFY(rec.ended(id));
    // The states run out as for a failed retry, but the frame went once.
    QCOMPARE(rec.statesOf(id), QList<int>({1, 2, 4}));
    QCOMPARE(tool->hostFrames(), QList<QByteArray>({CMDWriteAddrMode(1)}));
    // Abandoning an exchange that has ended changes nothing.
    tool->clearFaults();
    const ExchangeId done = port->SerialWrite(CMDWriteAddrMode(0), 5);
    QTRY_VERIFY(rec.ended(done));
    port->abandonExchange(done);
    QCOMPARE(rec.statesOf(done), QList<int>({3}));
}

// The pauses are measured from the frames on the wire, stamped by the tool as they arrive: a
// timer on the link thread never fires early, so a busy machine can only lengthen what is
// measured. The lower bounds are the protocol's figures (less 2 ms of rounding to whole
// milliseconds); the upper ones leave a second of slack, which still tells the 3 s pause from
// none, from one counted twice, or from the wait counted into it twice.
void TestSerialPort::neverAnsweringToolAtRealTiming() {
    setTiming(Timing());
    tool->injectFault(SimFault::Silent);
    Recorder rec(*port, tool.get());
    const qint64 sentMs = tool->nowUs() / 1000;
    const ExchangeId id = port->SerialWrite(CMDReadProductIndex(), 10);
    QTRY_VERIFY_WITH_TIMEOUT(rec.ended(id), 10000);
    QCOMPARE(rec.states(), QList<int>({1, 2, 4}));
    for (const Report& r : rec.reports)
        QVERIFY(r.ackData.isEmpty());
    QCOMPARE(tool->hostFrames(), QList<QByteArray>({CMDReadProductIndex(), CMDReadProductIndex()}));
    const QList<qint64> frames = frameTimesMs(*tool);
    const qint64 first = frames[0], retry = frames[1];
    QList<qint64> reported;
    for (qint64 us : rec.timesUs)
        reported << us / 1000;
    QStringList failures;
    const auto expect = [&failures](const char* what, qint64 ms, qint64 figure) {
        if (ms < figure - 2 || ms >= figure + 1000)
            failures << QStringLiteral("%1: %2 ms, not %3 ms").arg(QLatin1String(what)).arg(ms).arg(figure);
    };
    expect("the frame goes at once", first - sentMs, 0);
    // State 1: the wait count (100 ms) and the report delay (100 ms) after the frame.
    expect("state 1 after the frame", reported[0] - first, 200);
    // The retry: the wait count and the pause of 3 s after the frame; state 2 reports it.
    expect("the retry after the frame", retry - first, 3100);
    expect("state 2 after the retry", reported[1] - retry, 100);
    // State 4: the retry's wait, the pause and the report delay after the retry.
    expect("state 4 after the retry", reported[2] - retry, 3200);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
}

void TestSerialPort::lateBytesAreDiscardedByTheNextAttempt() {
    tool->injectFault(SimFault::Late, 1, {}, 150);
    // Nothing within the 50 ms of the wait count: the answer lands later and stays in the input.
    QVERIFY(port->SerialWriteWithoutRetry(CMDReadProductIndex(), 5).isEmpty());
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // it has landed
    // The next attempt discards it before writing, so its acknowledgement is its own.
    QCOMPARE(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 10), bytes({1, 3}));
}

void TestSerialPort::splitAnswerEndsAtTheFirstBytes() {
    tool->injectFault(SimFault::Split, 1, {}, 40);
    QCOMPARE(port->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1}));
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // the rest has landed
    QCOMPARE(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 10), bytes({1, 3}));
}

void TestSerialPort::answersInPieces_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("firstPiece");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QByteArray>("ack");
    const QByteArray index = CMDReadProductIndex(), counter = CMDReadCLOCurrentTime(1);
    const int split = int(SimFault::Split), single = int(SimFault::ByteByByte);
    // Gaps shorter than the quiet time: the answer is taken whole, however it comes.
    for (int gap : {1, 5, 16}) {
        QTest::addRow("product index, 1 byte, %d ms, the rest", gap)
            << index << split << 1 << gap << bytes({1, 0, 166});
        QTest::addRow("counter, 2 bytes, %d ms, the rest", gap)
            << counter << split << 2 << gap << bytes({1, 0, 0, 14, 16});
    }
    QTest::newRow("product index byte by byte, 16 ms apart")
        << index << single << 1 << 16 << bytes({1, 0, 166});
    QTest::newRow("counter byte by byte, 5 ms apart")
        << counter << single << 1 << 5 << bytes({1, 0, 0, 14, 16});
    // A gap longer than the quiet time cuts the answer: what came before it is the answer.
    QTest::newRow("product index, 1 byte, 40 ms, the rest") << index << split << 1 << 40 << bytes({1});
    QTest::newRow("counter, 3 bytes, 40 ms, the rest") << counter << split << 3 << 40 << bytes({1, 0, 0});
}

void TestSerialPort::answersInPieces() {
    QFETCH(QByteArray, frame);
    QFETCH(int, fault);
    QFETCH(int, firstPiece);
    QFETCH(int, gapMs);
    QFETCH(QByteArray, ack);
    tool->setParam(ParamOperatingTime, 1, 0, 3600);
    tool->injectFault(SimFault(fault), 1, {}, gapMs, firstPiece);
    QCOMPARE(port->SerialWriteWithoutRetry(frame, 10), ack);
    // What came after a cut lands, and the next attempt discards it.
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // all of it has landed
    // The acknowledged exchange collects the same way.
    tool->injectFault(SimFault(fault), 1, {}, gapMs, firstPiece);
    Recorder rec(*port);
    const ExchangeId id = port->SerialWrite(frame, 10);
    QTRY_VERIFY(rec.ended(id));
    QCOMPARE(rec.byExchange[id].first().ackData, ack);
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // all of it has landed
    QCOMPARE(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 10), bytes({1, 3}));
}

void TestSerialPort::bytesBeyondTheNeededAreLeftForTheNextAttempt() {
    // A write is judged by byte 0 alone: the bytes that come after it are not waited for, and
    // the next attempt discards them.
    tool->injectFault(SimFault::ByteByByte, 1, {}, 15);
    tool->injectFault(SimFault::Garbage, 1);
    QCOMPARE(port->SerialWriteWithoutRetry(CMDWriteAddr(0, 42), 10), bytes({0xA5}));
    QVERIFY(tool->msUntilInput("ttyUSB0") >= 0);  // the rest stays in the input
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // all of it has landed
    QCOMPARE(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 10), bytes({1, 3}));
}

void TestSerialPort::collectionEndsWithinWaitCountAndQuietTime() {
    // Byte by byte, each gap a little shorter than the quiet time: with a wait count of 0 the
    // collection may last one quiet time in all, so the answer cannot be whole.
    tool->setParam(ParamOperatingTime, 1, 0, 3600);
    tool->injectFault(SimFault::ByteByByte, 1, {}, Timing().answerQuietMs - 1);
    const QByteArray got = port->SerialWriteWithoutRetry(CMDReadCLOCurrentTime(1), 0);
    QVERIFY2(!got.isEmpty() && got.size() < 5, qPrintable(decimal(got)));
    QCOMPARE(got, bytes({1, 0, 0, 14, 16}).left(got.size()));
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // all of it has landed
    QCOMPARE(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 10), bytes({1, 3}));
}

// With polls of a second, an answer 30 ms late would be caught by any poll: a wait count of 0
// that returns without it read once and did not poll.
void TestSerialPort::waitCountZeroReadsOnce() {
    Timing slowPolls = timing();
    slowPolls.pollMs = 1000;
    setTiming(slowPolls);
    tool->setAnswerLatencyMs(30);
    QVERIFY(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 0).isEmpty());
    setTiming(Timing().scaledDown(10));
    QVERIFY(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 1).isEmpty());
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // both late answers land; the next attempt discards them
    QCOMPARE(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 10), bytes({1, 3}));
    tool->setAnswerLatencyMs(0);
    QCOMPARE(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 0), bytes({1, 3}));
}

void TestSerialPort::backToBackExchangesStayWholeOnTheWire() {
    // The first exchange's first attempt goes unanswered; the second exchange runs meanwhile.
    tool->injectFault(SimFault::Silent, 1, [](const QByteArray& f) { return f == CMDReadProductIndex(); });
    Recorder rec(*port);
    const ExchangeId a = port->SerialWrite(CMDReadProductIndex(), 10);
    const ExchangeId b = port->SerialWrite(CMDReadFwVersion(), 10);
    QTRY_VERIFY(rec.ended(a) && rec.ended(b));
    QCOMPARE(rec.statesOf(a), QList<int>({1, 2, 3}));
    QCOMPARE(rec.statesOf(b), QList<int>({3}));
    QCOMPARE(rec.byExchange[a].last().ackData, bytes({1, 0, 166}));
    QCOMPARE(rec.byExchange[b].last().ackData, bytes({1, 3}));
    QCOMPARE(tool->hostFrames(),
             QList<QByteArray>({CMDReadProductIndex(), CMDReadFwVersion(), CMDReadProductIndex()}));
}

void TestSerialPort::vanishedPortEndsWithFailure() {
    tool->injectFault(SimFault::Unplug, 1);
    Recorder rec(*port);
    const ExchangeId id = port->SerialWrite(CMDReadProductIndex(), 10);
    QTRY_VERIFY(rec.ended(id));
    QCOMPARE(rec.states(), QList<int>({1, 2, 4}));
    QVERIFY(!port->isPortOpen());
    QCOMPARE(port->portName(), QStringLiteral("ttyUSB0"));
    // Nothing more reached the wire: the retry found the port gone.
    QCOMPARE(tool->hostFrames().size(), 1);
}

void TestSerialPort::directWriteAwaitsNothing() {
    tool->setAnswerLatencyMs(1000);
    QVERIFY(port->writeDirect(CMDToolDimming(200)));
    // Back before the tool's answer was even due: nothing waited for it.
    QVERIFY(tool->inputOnTheWay("ttyUSB0"));
    QCOMPARE(tool->hostFrames(), QList<QByteArray>({CMDToolDimming(200)}));
    QCOMPARE(tool->dimmingLevel(), 200);
    // The tool's answer to it is left for the next attempt to discard.
    tool->setAnswerLatencyMs(0);
    QTRY_VERIFY_WITH_TIMEOUT(!tool->inputOnTheWay("ttyUSB0"), 5000);
    QCOMPARE(port->SerialWriteWithoutRetry(CMDReadFwVersion(), 10), bytes({1, 3}));
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
