/*
 * Makes the rows that chains are built from and adapts finished rows to longer chains. A row
 * builds its frame, then its `answered` branch reads the answer, calls a hook and returns the flow
 * to follow, while its `failed` branch reports the miss. Hooks and values are copied into the
 * rows' closures, because these run after the building function has returned. The helpers at the
 * end wrap or adjust those branches and pauses without touching the frames.
 */
#include "steps.h"

#include "ack.h"

namespace {
template <typename T> Reader from(std::optional<T> (*read)(const QByteArray&)) {
    return [read](const QByteArray& a) -> std::optional<qint64> {
        const std::optional<T> v = read(a);
        if (!v) return std::nullopt;
        return qint64(*v);
    };
}
} // namespace

Reader byte1() {
    return from(&ack::u8);
}

Reader byteAt(int at) {
    return [at](const QByteArray& a) -> std::optional<qint64> {
        const std::optional<int> v = ack::byteAt(a, at);
        if (!v) return std::nullopt;
        return *v;
    };
}

Reader word12() {
    return from(&ack::u16);
}

Reader long1to4() {
    return from(&ack::u32);
}

Reader signedByte1() {
    return from(&ack::s8);
}

Reader zeroElseOne() {
    return [](const QByteArray& a) -> std::optional<qint64> {
        const std::optional<int> v = ack::u8(a);
        if (!v) return std::nullopt;
        return *v == 0 ? 0 : 1;
    };
}

// Without a retry hook the result is an empty function, so the row holds no callback rather than
// one that does nothing.
std::function<void(int state)> reportsRetries(const Item& item, const OpHooks& hooks) {
    if (!hooks.retrying) return {};
    return [item, retrying = hooks.retrying](int state) { retrying(item, state); };
}

namespace {
std::function<Flow()> reportsMiss(const Item& item, const OpHooks& hooks, Flow onMiss) {
    return [item, missed = hooks.missed, onMiss] {
        if (missed) missed(item);
        return onMiss;
    };
}
} // namespace

ChainStep readStep(const QString& tag, const Item& item, std::function<QByteArray()> frame, int wait,
                   Reader reader, const OpHooks& hooks, Flow onMiss, Flow onDone) {
    ChainStep row = chainRow(tag, std::move(frame), wait);
    row.item = item;
    row.retrying = reportsRetries(item, hooks);
    row.answered = [item, reader, done = hooks.done, onDone](const QByteArray& answer) {
        const std::optional<qint64> value = reader(answer);
        // An answer the reader cannot use calls no hook here; the miss is reported by the `failed`
        // branch.
        if (!value) return Flow::unusable();
        if (done) done(item, *value);
        return onDone;
    };
    row.failed = reportsMiss(item, hooks, onMiss);
    return row;
}

ChainStep writeStep(const QString& tag, const Item& item, ValueSource value,
                    std::function<QByteArray(qint64 value)> encode, int wait, const OpHooks& hooks, Flow onMiss,
                    Flow onDone) {
    // The value is taken once, when the frame is built, and reported as the one sent.
    auto sent = std::make_shared<qint64>(0);
    // The frame builder and the answer branch share `sent`, so `done` reports the number that went
    // into the frame even if the source has changed since.
    ChainStep row = chainRow(
        tag,
        [value, encode, sent] {
            *sent = value();
            return encode(*sent);
        },
        wait);
    row.item = item;
    row.retrying = reportsRetries(item, hooks);
    row.answered = [item, sent, done = hooks.done, onDone](const QByteArray&) {
        if (done) done(item, *sent);
        return onDone;
    };
    row.failed = reportsMiss(item, hooks, onMiss);
    return row;
}

ChainStep readBackStep(const QString& tag, const Item& item, std::function<QByteArray()> frame, int wait,
                       Reader reader, ValueSource written, const OpHooks& hooks) {
    // The row is made with empty hooks and its three callbacks are then replaced: readStep's own
    // answer branch would report `done` without comparing.
    ChainStep row = readStep(tag, item, std::move(frame), wait, reader, {}, Flow::fail());
    row.retrying = reportsRetries(item, hooks);
    row.answered = [item, reader, written, hooks](const QByteArray& answer) {
        const std::optional<qint64> value = reader(answer);
        if (!value) return Flow::unusable();
        const qint64 sent = written();
        if (*value != sent) {
            if (hooks.differs) hooks.differs(item, sent, *value);
            return Flow::fail();
        }
        if (hooks.done) hooks.done(item, *value);
        return Flow::next();
    };
    row.failed = reportsMiss(item, hooks, Flow::fail());
    return row;
}

void appendPart(QVector<ChainStep>& steps, QVector<ChainStep> part) {
    if (part.isEmpty()) return;
    // An empty chain leaves the part's own pause setting alone; a chain with rows forces the pause
    // on.
    part.first().pauseBefore = part.first().pauseBefore || !steps.isEmpty();
    steps += part;
}

// The flow the old branch returns is dropped and only its report is kept. In a part of three rows
// a miss in the first skips 2 and one in the last skips 0, so both go on at the row after the
// part.
QVector<ChainStep> endingThePartOnMiss(QVector<ChainStep> part) {
    for (int i = 0; i < part.size(); ++i)
        part[i].failed = [failed = part[i].failed, rest = part.size() - 1 - i] {
            if (failed) failed();
            return Flow::skip(rest);
        };
    return part;
}

ChainStep endingWhen(ChainStep row, std::shared_ptr<bool> end) {
    row.answered = [answered = row.answered, end](const QByteArray& a) {
        const Flow flow = answered(a);
        // The wrapped branch must run first, since it may be what sets `end`. An unusable answer
        // keeps its flow even when `end` holds, so that it still counts as a miss.
        return *end && flow.kind != Flow::Unusable ? Flow::fail() : flow;
    };
    return row;
}
