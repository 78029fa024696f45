// Soak run of the link: 10 000 acknowledged exchanges (a few more when the last chains end) against the
// simulated tool, in-process, with faults of every kind injected at random, on a shortened timing table.
// Several lanes run at once, so exchanges overlap as they do when the user starts a second
// operation while one runs; most exchanges are steps of Operation chains, some of which are
// cancelled part-way.
//
// Checks, each printed; the exit status is 1 when one fails:
//  - every exchange reported exactly one final state, in one of the orders 3, 1-2-3, 1-2-4,
//    and no state came for an exchange that was never started;
//  - every operation ended: it finished (through its last step or its failure branch) or was
//    cancelled, and nothing was still running at the end;
//  - memory stays flat: the resident set grows by less than 4 MB over the second half of the
//    run (a leak of 1 kB an exchange would add about 5 MB there).
// The run is random but repeatable in what it asks for: the seed is printed, and a seed given
// on the command line replays the same choices (the threads' timing still varies).
//
//   build/bench/soak/bench_soak [exchanges] [seed]

#include "ack.h"
#include "exchangeledger.h"
#include "frames.h"
#include "memoryfigures.h"
#include "operation.h"
#include "serialport.h"
#include "simtool.h"
#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {

constexpr int Lanes = 8;
constexpr double FaultChance = 0.2; // per exchange
constexpr long FlatLimitKb = 4096;
const QString ToolPort = QStringLiteral("ttyUSB0");

const SimFault FaultKinds[] = {SimFault::Silent,  SimFault::WrongFirstByte, SimFault::Late,  SimFault::Split,
                               SimFault::Garbage, SimFault::Short,          SimFault::Unplug};
constexpr int FaultKindCount = int(sizeof FaultKinds / sizeof FaultKinds[0]);

// One read or write the lanes send, with what makes its answer usable.
struct Request {
    QByteArray frame;
    int wait;
    std::function<bool(const QByteArray&)> usable;
};

bool anyAnswer(const QByteArray&) {
    return true;
}

QVector<Request> requestMenu() {
    const auto u8 = [](const QByteArray& a) { return ack::u8(a).has_value(); };
    const auto u16 = [](const QByteArray& a) { return ack::u16(a).has_value(); };
    return {
        {frames::CMDReadDMXAddr(0), 10, u16},
        {frames::CMDReadCurrentProgramming(1), 5, u16},
        {frames::CMDReadPowerOnLevel(2), 10, u8},
        {frames::CMDReadCLOCurrentTime(1), 10, [](const QByteArray& a) { return ack::u32(a).has_value(); }},
        {frames::CMDReadSTDMidnightShift(), 5, [](const QByteArray& a) { return ack::s8(a).has_value(); }},
        {frames::CMDReadProductIndex(), 10,
         [](const QByteArray& a) { return ack::byteAt(a, 2).has_value(); }},
        {frames::CMDWriteAddr(0, 17), 10, anyAnswer},
        {frames::CMDWritePowerOnLevel(0, 128), 10, anyAnswer},
        {frames::CMDWriteMid(-30), 10, anyAnswer},
    };
}

class Soak;

// A lane runs one job after another: a single exchange, an operation chain, or a chain that is
// cancelled after a random time.
class Lane : public QObject {
public:
    explicit Lane(Soak& soak)
        : soak(soak) {}
    void next();

private:
    void single();
    void chain(bool cancelLater);

    Soak& soak;
    QString tag; // the lane's record of the step in flight, as a window keeps it
    ExchangeId waitingFor = 0;
    QMetaObject::Connection waiting;
};

class Soak : public QObject {
public:
    Soak(int target, quint32 seed);
    int run();

    // --- What the lanes use (all in the user-interface thread) ---
    SerialPort& link() { return port; }
    const QVector<Request>& menu() const { return requests; }
    bool budgetLeft() const { return started < target; }
    // Every frame goes out through here: counted, and sometimes preceded by a fault.
    QByteArray send(const QByteArray& frame, int wait);
    void laneDone();
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    double chance() { return std::uniform_real_distribution<double>(0, 1)(random); }

    int stepsSent = 0; // exchanges sent as steps of operations
    struct {
        int started = 0, finished = 0, failureBranch = 0, cancelled = 0, finishedTwice = 0;
    } ops;

private:
    void onState(ExchangeId id, int state);
    void replugIfPulled();
    void settle();
    void finish();

    const int target;
    const quint32 seed;
    std::mt19937 random;
    const QVector<Request> requests = requestMenu();
    SimTool tool;
    SerialPort port;
    ExchangeLedger ledger;
    QVector<Lane*> lanes;
    int started = 0;
    int lanesDone = 0;
    int faults[FaultKindCount] = {};
    int replugs = 0;
    QElapsedTimer clock, settling;
    MemoryFigures atStart, atMiddle, atEnd;
    bool middleTaken = false;
    int exitCode = 0;
};

Soak::Soak(int target, quint32 seed)
    : target(target)
    , seed(seed)
    , random(seed)
    , port(simBackend(tool))
    // A chain may start one exchange before the budget is spent and send up to four.
    , ledger(target + 4 * Lanes) {}

QByteArray Soak::send(const QByteArray& frame, int wait) {
    ++started;
    if (chance() < FaultChance) {
        const int kind = pick(FaultKindCount);
        ++faults[kind];
        // The fault hits the next frame the tool answers, whichever lane sent it; some last for
        // the retry too. Late and split answers come before or after the wait runs out.
        tool.injectFault(FaultKinds[kind], 1 + pick(2), {}, pick(2 * wait * timing().pollMs + 1));
    }
    return frame;
}

void Soak::onState(ExchangeId id, int state) {
    ledger.record(id, state);
    if (state < OPStateAcked) return;
    if (!middleTaken && ledger.finals() >= target / 2) {
        middleTaken = true;
        atMiddle = MemoryFigures::now();
    }
    // The simulated tool keeps a record of every frame for tests; a soak has no use for it.
    if (ledger.finals() % 500 == 0) tool.clearRecords();
}

void Soak::replugIfPulled() {
    if (tool.toolPlugged()) return;
    tool.setToolPlugged(true);
    port.openPort(ToolPort);
    ++replugs;
}

void Soak::laneDone() {
    if (++lanesDone < Lanes) return;
    settling.start();
    settle();
}

void Soak::settle() {
    // Nothing more is sent. Wait for the exchanges still under way (a bound in case one never
    // ends), then as long again as a whole exchange can last, so that a state reported after a
    // final one would be seen.
    if (ledger.finals() < started && settling.elapsed() < 30000) {
        QTimer::singleShot(50, this, &Soak::settle);
        return;
    }
    QTimer::singleShot(2 * timing().retryPauseMs + 500, this, &Soak::finish);
}

void Soak::finish() {
    atEnd = MemoryFigures::now();
    const ExchangeLedger::Summary s = ledger.summary(ExchangeId(started));
    const double seconds = clock.elapsed() / 1000.0;

    std::printf("\nexchanges started: %d in %.1f s (%d lanes), %d of them as steps of operations\n", started,
                seconds, Lanes, stepsSent);
    std::printf("faults injected:");
    for (int k = 0; k < FaultKindCount; ++k)
        std::printf(" %s %d%s", simFaultName(FaultKinds[k]), faults[k], k + 1 < FaultKindCount ? "," : "\n");
    std::printf("tool re-plugged after an unplug: %d times\n", replugs);
    std::printf("final states: 3 alone %d, 1-2-3 %d, 1-2-4 %d; unfinished %d, wrong order %d, unknown %d\n",
                s.acked, s.retriedAcked, s.failed, s.unfinished, s.wrongOrder, s.unknown);
    for (const QString& line : ledger.wrongOrders(ExchangeId(started), 10))
        std::printf("  wrong order, exchange %s\n", qPrintable(line));
    std::printf(
        "operations: started %d, finished %d (of which through their failure branch %d), cancelled %d, "
        "finished twice %d\n",
        ops.started, ops.finished, ops.failureBranch, ops.cancelled, ops.finishedTwice);
    std::printf("memory (kB)       VmRSS   VmHWM\n");
    std::printf("  start        %8ld %7ld\n", atStart.rssKb, atStart.peakKb);
    std::printf("  middle       %8ld %7ld\n", atMiddle.rssKb, atMiddle.peakKb);
    std::printf("  end          %8ld %7ld\n", atEnd.rssKb, atEnd.peakKb);

    auto check = [this](bool ok, const char* what) {
        std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
        if (!ok) exitCode = 1;
    };
    check(s.acked + s.retriedAcked + s.failed == started && s.sound(),
          "every exchange reported exactly one final state, in the order 3, 1-2-3 or 1-2-4");
    check(ops.started == ops.finished + ops.cancelled && ops.finishedTwice == 0,
          "every operation ended once (finished or cancelled)");
    check(middleTaken && atEnd.rssKb >= 0 && atEnd.rssKb - atMiddle.rssKb < FlatLimitKb,
          "resident set flat over the second half (grew by less than 4 MB)");
    std::printf("seed %u\n", seed);
    QCoreApplication::exit(exitCode);
}

int Soak::run() {
    std::printf("soak: %d exchanges, seed %u\n", target, seed);
    if (!port.openPort(ToolPort)) {
        std::printf("FAIL: the simulated tool's port did not open\n");
        return 1;
    }
    connect(&port, &SerialPort::SigExchangeState, this, &Soak::onState);
    auto* replug = new QTimer(this);
    connect(replug, &QTimer::timeout, this, &Soak::replugIfPulled);
    replug->start(20);

    for (int i = 0; i < Lanes; ++i)
        lanes << new Lane(*this);
    atStart = MemoryFigures::now();
    clock.start();
    for (Lane* lane : lanes)
        lane->next();
    const int status = QCoreApplication::exec();
    qDeleteAll(lanes);
    return status;
}

void Lane::next() {
    if (!soak.budgetLeft()) {
        soak.laneDone();
        return;
    }
    const double r = soak.chance();
    if (r < 0.5)
        single();
    else
        chain(r > 0.9);
}

void Lane::single() {
    const Request& q = soak.menu().at(soak.pick(soak.menu().size()));
    const ExchangeId id = soak.link().SerialWrite(soak.send(q.frame, q.wait), q.wait);
    waitingFor = id;
    waiting = connect(&soak.link(), &SerialPort::SigExchangeState, this, [this](ExchangeId got, int state) {
        if (got != waitingFor || state < OPStateAcked) return;
        disconnect(waiting);
        next();
    });
}

void Lane::chain(bool cancelLater) {
    // Two to four steps from the menu: each goes on to the next when its answer is usable, and
    // takes the failure branch when it is not; a failed exchange ends the chain.
    const int length = 2 + soak.pick(3);
    QVector<Operation::Step> steps;
    for (int i = 0; i < length; ++i) {
        const Request q = soak.menu().at(soak.pick(soak.menu().size()));
        const bool last = i + 1 == length;
        Operation::Step s;
        s.tag = QStringLiteral("soak %1").arg(i);
        s.frame = [this, q] {
            ++soak.stepsSent;
            return soak.send(q.frame, q.wait);
        };
        s.wait = q.wait;
        s.onAcked = [q, i, last](const QByteArray& a) {
            if (!q.usable(a)) return Operation::Next::fail();
            return last ? Operation::Next::finish() : Operation::Next::step(i + 1, timing().stepPauseMs);
        };
        s.onFailed = [this](ExchangeFailure) {
            ++soak.ops.failureBranch;
            return Operation::Next::finish();
        };
        steps << s;
    }
    auto* op = new Operation(soak.link(), tag, steps, this);
    ++soak.ops.started;
    auto ended = std::make_shared<bool>(false);
    connect(op, &Operation::finished, this, [this, ended] {
        if (*ended) {
            ++soak.ops.finishedTwice;
            return;
        }
        *ended = true;
        ++soak.ops.finished;
        next();
    });
    op->start();
    if (cancelLater) {
        // Anywhere from the first step to well into a retry pause.
        const int after = soak.pick(2 * timing().retryPauseMs);
        QTimer::singleShot(after, this, [this, op = QPointer<Operation>(op), ended] {
            if (!op || *ended) return;
            *ended = true;
            op->cancel();
            ++soak.ops.cancelled;
            next();
        });
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int target = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const quint32 seed = argc > 2 ? QByteArray(argv[2]).toUInt() : std::random_device()();
    if (target < 1) {
        std::fprintf(stderr, "usage: %s [exchanges] [seed]\n", argv[0]);
        return 2;
    }
    // A tenth of every pause, poll excepted: the run takes minutes, not hours.
    setTiming(Timing().scaledDown(10));
    Soak soak(target, seed);
    return soak.run();
}
