/*
 * Models the serial line between host and simulated tool as queues of bytes with due times.
 * write() computes when the bytes arrive and, on a tool port, collects them in rx, from where
 * parseToolInput() cuts frames and flash blocks for the responder. schedule() then applies latency
 * and faults and queues the answer, which takeInput() hands out once it is due. Public methods
 * lock the one mutex, apart from nowUs(); the private helpers expect it to be held already. The
 * mutex is not recursive, so code running under it must not call a locking method.
 */
#include "simtool.h"

#include "frames.h"

#include <QThread>
#include <algorithm>

namespace {
// A frame is at least its start byte, length, command and checksum; none is longer than this.
constexpr int MinFrameLength = 4;
constexpr int MaxFrameLength = 16;
} // namespace

// The switch has no default, so a compiler can warn when a new fault is left out; "?" is only
// reached by a value outside the enum.
const char* simFaultName(SimFault fault) {
    switch (fault) {
    case SimFault::Silent:
        return "silent";
    case SimFault::WrongFirstByte:
        return "wrong first byte";
    case SimFault::Late:
        return "late";
    case SimFault::Split:
        return "split";
    case SimFault::ByteByByte:
        return "byte by byte";
    case SimFault::Garbage:
        return "garbage";
    case SimFault::Short:
        return "short";
    case SimFault::Unplug:
        return "unplug";
    }
    return "?";
}

// The clock must run before anything asks nowUs(). setDrivers() takes the mutex itself, so it must
// not be held here.
SimTool::SimTool() {
    clock.start();
    ports.append(PortState(Port{QStringLiteral("ttyUSB0"), SimPortKind::Tool}));
    setDrivers(SimModel::TX3);
}

// Takes no lock because locked methods call it; the clock is started once in the constructor and
// only read afterwards.
qint64 SimTool::nowUs() const {
    return clock.nsecsElapsed() / 1000;
}

// 10 / 19200 s is 520.8 µs, rounded to 521. Without wire time a byte costs nothing and arrives at
// the moment it is written.
qint64 SimTool::byteUs() const {
    return wireTime ? 521 : 0;
} // 10 bits at 19200 baud

// Builds every port state anew, so queued input and half-received frames are gone, and pointers
// from findPort() do not survive it. Whether the tool is plugged in stays as it was.
void SimTool::setPorts(const QList<Port>& list) {
    std::unique_lock<std::mutex> lock(mutex);
    ports.clear();
    for (const Port& p : list)
        ports.append(PortState(p));
}

void SimTool::setToolPlugged(bool on) {
    std::unique_lock<std::mutex> lock(mutex);
    if (on)
        plugged = true;
    else
        unplugLocked();
    // Wakes waitForInput(), which would otherwise sleep on to its deadline although the tool is
    // gone.
    inputArrived.notify_all();
}

// Also called from schedule() in the middle of a write(), where taking the mutex again would
// deadlock. The port states stay in the list, so references to them remain valid.
void SimTool::unplugLocked() {
    plugged = false;
    for (PortState& p : ports)
        if (p.port.kind == SimPortKind::Tool) {
            p.open = false;
            p.input.clear();
            p.rx.clear();
        }
    responder.lineLost(); // a tool plugged in again parses frames afresh
}

bool SimTool::toolPlugged() const {
    std::unique_lock<std::mutex> lock(mutex);
    return plugged;
}

void SimTool::setDrivers(SimModel model, int count, bool inBootloader) {
    std::unique_lock<std::mutex> lock(mutex);
    responder.setDrivers(model, count, inBootloader);
}

void SimTool::setDriver(int i, const SimDriver& d) {
    std::unique_lock<std::mutex> lock(mutex);
    if (i >= 0 && i < responder.drivers().size()) responder.drivers()[i] = d;
}

// Returns a copy; changes to it reach the line only through setDriver(). An index out of range
// gives a default-constructed driver.
SimDriver SimTool::driver(int i) const {
    std::unique_lock<std::mutex> lock(mutex);
    return responder.drivers().value(i);
}

int SimTool::driverCount() const {
    std::unique_lock<std::mutex> lock(mutex);
    return responder.drivers().size();
}

// Writes straight into the parameter map, past SimDriver::store(), so no settle time starts.
void SimTool::setParam(quint8 p, int channel, int index, quint32 value) {
    std::unique_lock<std::mutex> lock(mutex);
    for (SimDriver& d : responder.drivers())
        d.params[SimDriver::key(p, channel, index)] = value;
}

quint32 SimTool::param(quint8 p, int channel, int index, int driverIndex) const {
    std::unique_lock<std::mutex> lock(mutex);
    return responder.drivers().value(driverIndex).value(p, channel, index);
}

void SimTool::setPower(bool on) {
    std::unique_lock<std::mutex> lock(mutex);
    // Milliseconds of the same clock as the arrival times given to responder.answer(), so the two
    // can be compared.
    responder.setPower(on, nowUs() / 1000);
}

// Rules are tried in the order they were injected. A negative `times` is never counted down, and 0
// never hits. `match` runs with the mutex held, so it must not call back into a locking method. A
// first piece has at least one byte.
void SimTool::injectFault(SimFault fault, int times, std::function<bool(const QByteArray&)> match,
                          int delayMs, int pieceBytes) {
    std::unique_lock<std::mutex> lock(mutex);
    faults.append(FaultRule{fault, times, std::move(match), delayMs, qMax(1, pieceBytes)});
}

void SimTool::clearFaults() {
    std::unique_lock<std::mutex> lock(mutex);
    faults.clear();
}

// Counts for answers scheduled from now on; those already queued keep their due time.
void SimTool::setAnswerLatencyMs(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    latencyMs = ms;
}

void SimTool::setFlashTimesMs(int erase, int block) {
    std::unique_lock<std::mutex> lock(mutex);
    responder.setFlashTimesMs(erase, block);
}

void SimTool::setWireTime(bool on) {
    std::unique_lock<std::mutex> lock(mutex);
    wireTime = on;
}

QList<SimRecord> SimTool::records() const {
    std::unique_lock<std::mutex> lock(mutex);
    return log;
}

// The kind is looked up in the present port list. A record whose port has since left that list is
// included too, whatever its kind was.
QList<QByteArray> SimTool::hostFrames() const {
    std::unique_lock<std::mutex> lock(mutex);
    QList<QByteArray> frames;
    for (const SimRecord& r : log) {
        const PortState* p = findPort(r.port);
        if (r.fromHost && (!p || p->port.kind == SimPortKind::Tool)) frames << r.bytes;
    }
    return frames;
}

QList<QByteArray> SimTool::writesTo(const QString& port) const {
    std::unique_lock<std::mutex> lock(mutex);
    QList<QByteArray> writes;
    for (const SimRecord& r : log)
        if (r.fromHost && r.port == port) writes << r.bytes;
    return writes;
}

void SimTool::clearRecords() {
    std::unique_lock<std::mutex> lock(mutex);
    log.clear();
}

// The observer runs inside record() with the mutex held: calling records() or driver() from it
// would deadlock, while nowUs() is fine.
void SimTool::setObserver(std::function<void(const SimRecord&)> o) {
    std::unique_lock<std::mutex> lock(mutex);
    observer = std::move(o);
}

int SimTool::dimmingLevel() const {
    std::unique_lock<std::mutex> lock(mutex);
    return responder.dimmingLevel();
}

// The time is that of the call, not of the arrival: an answer is stamped when it is queued, even
// if it falls due much later.
void SimTool::record(const QString& port, bool fromHost, const QByteArray& bytes) {
    SimRecord r{nowUs(), port, fromHost, bytes};
    log.append(r);
    if (observer) observer(r);
}

// The pointer leads into `ports` and is good only while the mutex is held. Of two ports with the
// same name the first is found.
SimTool::PortState* SimTool::findPort(const QString& name) {
    for (PortState& p : ports)
        if (p.port.name == name) return &p;
    return nullptr;
}

const SimTool::PortState* SimTool::findPort(const QString& name) const {
    for (const PortState& p : ports)
        if (p.port.name == name) return &p;
    return nullptr;
}

QStringList SimTool::listPorts() const {
    std::unique_lock<std::mutex> lock(mutex);
    QStringList names;
    for (const PortState& p : ports)
        if (p.port.kind != SimPortKind::Tool || plugged) names << p.port.name;
    return names;
}

bool SimTool::isAlive(const QString& name) const {
    std::unique_lock<std::mutex> lock(mutex);
    const PortState* p = findPort(name);
    return p && (p->port.kind != SimPortKind::Tool || plugged);
}

// Must agree with open(): a new kind of port that refuses needs a case here and a place in the
// condition there.
OpenFailure SimTool::openFailure(const QString& name) const {
    std::unique_lock<std::mutex> lock(mutex);
    const PortState* p = findPort(name);
    if (!p || (p->port.kind == SimPortKind::Tool && !plugged))
        return {OpenFailure::Missing, {}, QStringLiteral("No such file or directory")};
    switch (p->port.kind) {
    case SimPortKind::Unopenable:
        return {OpenFailure::Other, {}, QStringLiteral("Input/output error")};
    case SimPortKind::NoAccess:
        return {OpenFailure::NoAccess, QStringLiteral("dialout"), QStringLiteral("Permission denied")};
    case SimPortKind::RootOnly:
        return {OpenFailure::NoAccess, {}, QStringLiteral("Permission denied")};
    case SimPortKind::Busy:
        return {OpenFailure::Busy, {}, QStringLiteral("Device or resource busy")};
    default:
        return {};
    }
}

bool SimTool::open(const QString& name) {
    std::unique_lock<std::mutex> lock(mutex);
    PortState* p = findPort(name);
    const bool refused = p && (p->port.kind == SimPortKind::Unopenable ||
                               p->port.kind == SimPortKind::NoAccess || p->port.kind == SimPortKind::RootOnly ||
                               p->port.kind == SimPortKind::Busy);
    if (!p || refused || (p->port.kind == SimPortKind::Tool && !plugged)) return false;
    p->open = true;
    // Left-over answers and half a frame from an earlier session must not mix with the new one.
    p->input.clear();
    p->rx.clear();
    return true;
}

void SimTool::close(const QString& name) {
    std::unique_lock<std::mutex> lock(mutex);
    if (PortState* p = findPort(name)) {
        p->open = false;
        p->input.clear();
    }
}

bool SimTool::write(const QString& name, const QByteArray& bytes) {
    std::unique_lock<std::mutex> lock(mutex);
    PortState* p = findPort(name);
    if (!p || (p->port.kind == SimPortKind::Tool && !plugged)) return false;
    // All ports share one line time, and a write queues behind the bytes still leaving. With wire
    // time on, two 8-byte writes at time 0 arrive at 4168 and 8336 µs.
    const qint64 start = qMax(nowUs(), lineFreeUs);
    lineFreeUs = start + bytes.size() * byteUs();
    const qint64 arrived = lineFreeUs;
    switch (p->port.kind) {
    case SimPortKind::Tool:
        p->rx += bytes;
        // Tool input is recorded there frame by frame; the other kinds record each write as it
        // came.
        parseToolInput(*p, arrived);
        break;
    case SimPortKind::Silent:
    case SimPortKind::Unopenable:
    case SimPortKind::NoAccess:
    case SimPortKind::RootOnly:
    case SimPortKind::Busy:
        record(name, true, bytes);
        break;
    case SimPortKind::AnswersZero:
        record(name, true, bytes);
        p->input.append({arrived, QByteArray(1, '\0')});
        break;
    case SimPortKind::Garbage:
        record(name, true, bytes);
        p->input.append({arrived, QByteArray("\xA5\x5A\xFF", 3)});
        break;
    }
    // One call covers both outcomes of the parse: an answer was queued, or a fault unplugged the
    // tool.
    inputArrived.notify_all();
    return true;
}

void SimTool::waitUntilSent() {
    qint64 waitUs;
    {
        std::unique_lock<std::mutex> lock(mutex);
        waitUs = lineFreeUs - nowUs();
    }
    // Sleeps without the mutex, so that other threads can go on. Bytes written meanwhile are not
    // waited for.
    if (waitUs > 0) QThread::usleep(quint64(waitUs));
}

QByteArray SimTool::takeInput(const QString& name) {
    std::unique_lock<std::mutex> lock(mutex);
    PortState* p = findPort(name);
    if (!p) return {};
    QByteArray out;
    const qint64 now = nowUs();
    // Stops at the first piece that is not yet due, so an answer never overtakes a late one queued
    // before it.
    while (!p->input.isEmpty() && p->input.first().dueUs <= now)
        out += p->input.takeFirst().bytes;
    return out;
}

int SimTool::msUntilInput(const QString& name) const {
    std::unique_lock<std::mutex> lock(mutex);
    const PortState* p = findPort(name);
    if (!p || p->input.isEmpty()) return -1;
    // Rounds up, so that a caller sleeping this long does not wake too early: 1 µs left gives 1
    // ms, 1001 µs give 2. Overdue input gives 0.
    return int(qMax<qint64>(0, (p->input.first().dueUs - nowUs() + 999) / 1000));
}

bool SimTool::inputOnTheWay(const QString& name) const {
    std::unique_lock<std::mutex> lock(mutex);
    const PortState* p = findPort(name);
    const qint64 now = nowUs();
    return p &&
           std::any_of(p->input.begin(), p->input.end(), [now](const Pending& i) { return i.dueUs > now; });
}

void SimTool::waitForInput(const QString& name, int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    const qint64 deadline = nowUs() + qint64(ms) * 1000;
    for (;;) {
        // Looked up afresh on each pass, because the wait releases the mutex and setPorts() may
        // have replaced the list.
        const PortState* p = findPort(name);
        if (!p || (p->port.kind == SimPortKind::Tool && !plugged)) return;
        const qint64 now = nowUs();
        if (!p->input.isEmpty() && p->input.first().dueUs <= now) return;
        qint64 until = deadline;
        // Nothing notifies when a queued piece falls due, so the wait itself has to end at that
        // time.
        if (!p->input.isEmpty()) until = qMin(until, p->input.first().dueUs);
        if (until <= now) return;
        inputArrived.wait_for(lock, std::chrono::microseconds(until - now));
    }
}

void SimTool::parseToolInput(PortState& p, qint64 arrivedUs) {
    for (;;) {
        // Asked on every pass and before the search for a start byte: the frame just answered may
        // have announced a block, and a block may contain that byte's value.
        if (const int blockBytes = responder.blockAwaited()) {
            // A flash block follows its information frame as bare bytes, without an envelope.
            if (p.rx.size() < blockBytes) return;
            const QByteArray block = p.rx.left(blockBytes);
            p.rx.remove(0, blockBytes);
            record(p.port.name, true, block);
            int deviceMs = 0;
            const QByteArray answer = responder.answerBlock(block, deviceMs);
            schedule(p, block, answer, arrivedUs + qint64(deviceMs) * 1000);
            continue;
        }
        const int start = p.rx.indexOf(char(frames::StartByte));
        if (start < 0) {
            p.rx.clear();
            return;
        }
        // Bytes before the start byte are dropped as noise; an incomplete frame stays in rx for
        // the next write.
        p.rx.remove(0, start);
        if (p.rx.size() < 2) return;
        const int length = quint8(p.rx.at(1));
        if (length < MinFrameLength || length > MaxFrameLength) {
            // Drops one byte only, since the real start may follow closely: after start, 200,
            // start, 8 the length 200 is out of range, and the search goes on to the second start.
            p.rx.remove(0, 1); // not a frame start after all
            continue;
        }
        if (p.rx.size() < length) return;
        const QByteArray frame = p.rx.left(length);
        p.rx.remove(0, length);
        record(p.port.name, true, frame);
        int deviceMs = 0;
        // The driver meets the frame when its last byte has arrived.
        const std::optional<QByteArray> answer = responder.answer(frame, arrivedUs / 1000, deviceMs);
        // If a fault unplugs the tool in here, p.rx is emptied and the next pass ends the loop.
        schedule(p, frame, answer, arrivedUs + qint64(deviceMs) * 1000);
    }
}

// The responder has already dealt with the frame, so a fault changes only what the host gets to
// see. A frame without an answer returns first and uses up no rule.
void SimTool::schedule(PortState& p, const QByteArray& frame, std::optional<QByteArray> answer,
                       qint64 readyUs) {
    if (!answer) return;
    QByteArray bytes = *answer;
    // The moment the last byte is in: 8 bytes with 20 ms latency and wire time fall due 24168 µs
    // after readyUs. It is computed from the full answer, so one cut short later takes as long.
    qint64 due = readyUs + qint64(latencyMs) * 1000 + bytes.size() * byteUs();
    // An answer in pieces: the size of the first piece and of each later one (0: the rest
    // whole), and the gap before each later piece.
    int firstPiece = -1;
    int laterPiece = 0;
    qint64 gapUs = 0;
    // Spent rules go, so that a long run of injected faults does not make the list grow.
    faults.erase(
        std::remove_if(faults.begin(), faults.end(), [](const FaultRule& r) { return r.remaining == 0; }),
        faults.end());
    bool inPieces = false;
    for (FaultRule& rule : faults) {
        const bool pieces = rule.fault == SimFault::Split || rule.fault == SimFault::ByteByByte;
        // A second rule for pieces is passed over without being counted down.
        if ((rule.match && !rule.match(frame)) || (pieces && inPieces)) continue;
        inPieces = inPieces || pieces;
        if (rule.remaining > 0) --rule.remaining;
        switch (rule.fault) {
        case SimFault::Silent:
            return;
        case SimFault::Unplug:
            unplugLocked();
            return;
        case SimFault::WrongFirstByte:
            bytes[0] = '\0';
            break;
        case SimFault::Late:
            due += qint64(rule.delayMs) * 1000;
            break;
        // How the answer comes, in pieces, goes with a fault in what it says.
        case SimFault::Split:
            firstPiece = rule.pieceBytes;
            gapUs = qint64(rule.delayMs) * 1000;
            // Goes on to the next rule, past the break below. A fault in the content ends the
            // loop, so a rule for pieces takes effect beside it only if injected before it.
            continue;
        case SimFault::ByteByByte:
            firstPiece = laterPiece = 1;
            gapUs = qint64(rule.delayMs) * 1000;
            continue;
        case SimFault::Garbage:
            bytes = QByteArray("\xA5\x5A\xFF", 3);
            break;
        case SimFault::Short:
            bytes = bytes.left(1);
            break;
        }
        break; // one fault in what the answer says per frame
    }
    // No rule for pieces, or an answer no longer than the first piece, means one whole delivery.
    if (firstPiece < 0 || firstPiece >= bytes.size()) firstPiece = int(bytes.size());
    if (laterPiece == 0) laterPiece = int(bytes.size()) - firstPiece;
    p.input.append({due, bytes.left(firstPiece)});
    // 5 bytes split after 2 with a 150 ms delay come as 2 bytes at `due` and 3 bytes 150 ms later.
    // For a whole answer laterPiece is 0, but the loop is not entered, so it cannot run for ever.
    for (int at = firstPiece; at < bytes.size(); at += laterPiece) {
        due += gapUs;
        p.input.append({due, bytes.mid(at, laterPiece)});
    }
    // Logs the answer after the faults, in one record even when it is delivered in pieces.
    record(p.port.name, false, bytes);
}
