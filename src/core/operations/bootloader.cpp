/*
 * Builds the row lists for entering and leaving the bootloader and for a download, and runs them
 * in one of two ways. runPlainRows blocks its thread and watches a stop flag. BootSequence works
 * from callbacks and timers: runRow starts a row, afterRow takes its outcome and starts the next,
 * and finish reports the end once. Its `stopping` flag lets the current row end first, while
 * `over` makes every later callback return without effect.
 */
#include "bootloader.h"

#include "ack.h"
#include "blockplan.h"
#include "chain.h"
#include "frames.h"
#include "operation.h"
#include "serialport.h"
#include "stopflag.h"
#include "timing.h"

#include <QTimer>
#include <memory>

namespace {
// Wait counts of the bootloader's exchanges, in polls of 10 ms. Erasing the flash and programming
// a block may take the driver up to 3 s.
constexpr int EnterBLAppWait = 5;
constexpr int CheckMCUModeWait = 10;
constexpr int EnterBLWait = 5;
constexpr int ExitWait = 5;
constexpr int EraseWait = 300;
constexpr int BlockInfoWait = 10;
constexpr int BlockWait = 300;

// The fields not set here keep their defaults: no pauses, and a good answer is required. Builders
// relax that row by row.
BootRow row(BootWay way, const QString& tag, QByteArray frame, int wait) {
    BootRow r;
    r.way = way;
    r.tag = tag;
    r.frame = std::move(frame);
    r.wait = wait;
    return r;
}

BootRow prompt(const QString& what) {
    return row(BootWay::Prompt, what, {}, 0);
}

BootRow modeCheck() {
    return row(BootWay::Acknowledged, QStringLiteral("CheckMCUMode"), frames::CMDCheckMCUMode(), CheckMCUModeWait);
}

BootRow step(DownloadStep which, const QString& tag, QByteArray frame, int wait, int pauseBeforeMs) {
    BootRow r = row(BootWay::Synchronous, tag, std::move(frame), wait);
    r.step = which;
    r.pauseBeforeMs = pauseBeforeMs;
    return r;
}
} // namespace

// A missed enter command does not end the list, since mustAnswer is false; it only lets the prompt
// through, which is skipped after a good answer. The mode check keeps mustAnswer and so settles
// the result.
QVector<BootRow> enterFromApplication() {
    BootRow enter =
        row(BootWay::Acknowledged, QStringLiteral("EnterBLFromAPP"), frames::CMDEnterBLApp(), EnterBLAppWait);
    enter.mustAnswer = false;
    enter.stepPauseAfterMiss = true;
    BootRow told = prompt(PromptEnterFailed);
    told.afterMissOnly = true;
    return {enter, told, modeCheck()};
}

QVector<BootRow> enterAfterPowerCycle() {
    BootRow enter = row(BootWay::Direct, QStringLiteral("EnterBL"), frames::CMDEnterBL(), 0);
    enter.mustAnswer = false;
    BootRow check = modeCheck();
    // The pause belongs to the check and not to the enter row, because that row appears twice and
    // its first use is followed by a prompt.
    check.pauseBeforeMs = timing().enterBlPauseMs;
    return {prompt(PromptPowerOff), enter, prompt(PromptPowerOn), enter, check};
}

QVector<BootRow> exitUpdateMode() {
    BootRow exit = row(BootWay::Synchronous, QStringLiteral("Exit"), frames::CMDExit(), ExitWait);
    exit.mustAnswer = false;
    return {exit};
}

QVector<BootRow> enterBeforeDownload() {
    BootRow enter = row(BootWay::Synchronous, QStringLiteral("EnterBL"), frames::CMDEnterBL(), EnterBLWait);
    enter.mustAnswer = false;
    // Set on the row that is used twice, so the pause also separates the second enter frame from
    // whatever is sent next.
    enter.pauseAfterMs = timing().enterBlPauseMs;
    return {enter, enter};
}

QVector<BootRow> downloadRows(const QByteArray& image, const QByteArray& programInfo, FlashKind kind,
                              bool withBootFlag) {
    // One copy of the timing serves the whole list, so all its pauses come from the same settings.
    const Timing t = timing();
    QVector<BootRow> rows;
    rows << step(DownloadStep::Erase, QStringLiteral("EraseFlash"), frames::CMDEraseFlash(), EraseWait,
                 t.eraseLeadMs);
    // Each block adds two rows, so three blocks with the boot flag give 1 + 6 + 4 = 11 rows, and
    // 10 without it.
    const int count = flashBlockCount(image.size());
    for (int n = 0; n < count; ++n) {
        const QByteArray block = flashBlock(image, n);
        // The size and sum are taken from the very block sent next, so this row must stay directly
        // before its data row.
        BootRow info = step(DownloadStep::BlockInfo, QStringLiteral("DownloadInfo"),
                            frames::CMDDownlaodInfo(block.size(), flashBlockSum(block)), BlockInfoWait,
                            t.blockPauseMs);
        // Both rows of a pair carry the block number, so a failure in either can be traced to its
        // block.
        info.block = n;
        // The block goes out bare: no envelope, no checksum of its own.
        BootRow data = step(DownloadStep::Block, QStringLiteral("Block"), block, BlockWait, t.blockPauseMs);
        data.block = n;
        data.progress = flashBlockProgress(n, count);
        rows << info << data;
    }
    // The size, word and version written below come from `programInfo`, not from the length of
    // `image`, so the two arguments must belong together.
    const StoredImageInfo stored = storedImageInfo(programInfo, kind);
    if (withBootFlag)
        rows << step(DownloadStep::BootFlag, QStringLiteral("BootFlag"),
                     frames::CMDBootFlag(kind == FlashKind::Bootloader), 10, t.infoPauseMs);
    rows << step(DownloadStep::ImageSize, QStringLiteral("WriteInfoSize"),
                 frames::CMDWriteInfo(frames::InfoRecordImageSize, stored.size), 20, t.infoPauseMs)
         << step(DownloadStep::InfoWord, QStringLiteral("WriteInfoWord"),
                 frames::CMDWriteInfo(frames::InfoRecordInfoWord, stored.word), 20, t.infoPauseMs)
         << step(DownloadStep::Version, QStringLiteral("WriteVersion"), frames::CMDVersion(stored.version), 10,
                 t.infoPauseMs);
    return rows;
}

BootOutcome runPlainRows(SerialPort& link, const QVector<BootRow>& rows, StopFlag& stop,
                         const std::function<void(const BootRow& row)>& passed) {
    BootOutcome outcome;
    for (int i = 0; i < rows.size(); ++i) {
        const BootRow& r = rows.at(i);
        // Prompts and acknowledged exchanges belong to BootSequence; a list run here has none.
        Q_ASSERT((r.way == BootWay::Synchronous || r.way == BootWay::Direct) && !r.stepPauseAfterMiss);
        // A false return means that a stop cut the pause short. The result is then stopped with no
        // failed row, even if earlier rows missed.
        if (!stop.sleepFor(r.pauseBeforeMs)) return {true, -1};
        ExchangeFailure how = ExchangeFailure::None;
        if (r.way == BootWay::Direct) {
            // A direct row has no answer to judge, so a failed write counts as a vanished link and
            // ends the run even where mustAnswer is false.
            if (!link.writeDirect(r.frame)) how = ExchangeFailure::Vanished;
        } else {
            how = link.exchangeOnce(r.frame, r.wait).failure;
        }
        // A stop that came while the exchange ran: its answer no longer counts.
        if (stop.requested()) return {true, -1};
        // A lost tool ends the run whatever the row: nothing after it can reach the driver.
        if (how != ExchangeFailure::None && (r.mustAnswer || how == ExchangeFailure::Vanished)) {
            outcome.failedRow = i;
            outcome.failure = how;
            return outcome;
        }
        if (passed) passed(r);
        // Taken after `passed`, so a listener hears of the row before the pause rather than after
        // it.
        if (!stop.sleepFor(r.pauseAfterMs)) return {true, -1};
    }
    // The untouched defaults mean success, which is also the result for an empty list.
    return outcome;
}

// --- BootSequence ---

BootSequence* BootSequence::start(SerialPort& link, QString& tag, QVector<BootRow> rows, BootHooks hooks,
                                  QObject* owner) {
    auto* s = new BootSequence(link, tag, std::move(rows), std::move(hooks), owner);
    // With an empty list, or rows that need no waiting, the sequence can finish and call its hooks
    // before start() returns. The pointer is still valid then, as deletion is left to the event
    // loop.
    s->runRow(0);
    return s;
}

BootSequence::BootSequence(SerialPort& link, QString& tag, QVector<BootRow> rows, BootHooks hooks, QObject* owner)
    : QObject(owner)
    , link(link)
    , tag(tag)
    , rows(std::move(rows))
    , hooks(std::move(hooks)) {}

// Only marks the stop. A row waiting on a prompt or a timer ends the sequence when that wait is
// over, and an exchange under way is told as well.
void BootSequence::stopAfterCurrent() {
    stopping = true;
    if (exchange) exchange->stopAfterCurrent();
}

void BootSequence::runRow(int index) {
    if (over) return;
    if (stopping) return finish(false);
    if (index >= rows.size()) return finish(!anyMissed);
    const BootRow& r = rows.at(index);
    // lastAnswered starts as true, so such a prompt would also be skipped as the first row of a
    // list.
    if (r.afterMissOnly && lastAnswered) return runRow(index + 1);
    switch (r.way) {
    case BootWay::Acknowledged: {
        // Shared by the two callbacks below, which run after this function has returned. The
        // finishing callback reads it instead of its own argument, because a miss is also made to
        // go on and so must be told apart here.
        auto answered = std::make_shared<bool>(false);
        ChainStep s = chainRow(r.tag, [frame = r.frame] { return frame; }, r.wait, [answered](const QByteArray&) {
            *answered = true;
            return Flow::done(); // no pause after a good answer
        });
        // The step pause after a miss runs inside the exchange's operation, so that the
        // sequence is visibly under way until it is over.
        s.pauseAfter = r.stepPauseAfterMiss;
        // Going on instead of failing lets the chain take its pause after a miss; a good answer
        // ends it with done() and takes none.
        s.failed = [] { return Flow::next(); };
        Chain c;
        c.steps << s;
        c.leadMs = r.pauseBeforeMs;
        c.finished = [this, index, answered](bool) { afterRow(index, *answered); };
        exchange = runChain(link, tag, c, this);
        return;
    }
    case BootWay::Prompt: {
        // The user may answer after the sequence is deleted, and the guarded pointer then makes
        // the answer do nothing. If it was cancelled but not yet deleted, afterRow returns on
        // `over`.
        QPointer<BootSequence> self(this);
        hooks.prompt(r.tag, [self, index] {
            if (self) self->afterRow(index, true);
        });
        return;
    }
    case BootWay::Direct:
    case BootWay::Synchronous: {
        // Checks `over` and `stopping` again because a cancel or a stop can arrive while the timer
        // runs, and the frame must not go out then. A direct row counts as answered when its write
        // succeeds.
        const auto send = [this, index] {
            const BootRow& now = rows.at(index);
            if (over) return;
            if (stopping) return finish(false);
            afterRow(index, now.way == BootWay::Direct
                                ? link.writeDirect(now.frame)
                                : ack::succeeded(link.SerialWriteWithoutRetry(now.frame, now.wait)));
        };
        // The sequence is the timer's context object, so deleting it during the pause keeps the
        // callback from running.
        if (r.pauseBeforeMs > 0)
            QTimer::singleShot(r.pauseBeforeMs, this, send);
        else
            send();
        return;
    }
    }
}

void BootSequence::afterRow(int index, bool answered) {
    if (over) return;
    const BootRow& r = rows.at(index);
    // Prompts leave lastAnswered alone and are not reported to rowDone, so a later afterMissOnly
    // row still judges the last real exchange.
    if (r.way != BootWay::Prompt) {
        lastAnswered = answered;
        // The hook may cancel the sequence; `over` then makes finish() or runRow() below return at
        // once.
        if (hooks.rowDone) hooks.rowDone(r, answered);
    }
    if (!answered && r.mustAnswer) {
        anyMissed = true;
        return finish(false);
    }
    // Also reached after a miss that the row tolerates, so the pause is kept whatever the outcome.
    if (r.pauseAfterMs > 0)
        QTimer::singleShot(r.pauseAfterMs, this, [this, index] { runRow(index + 1); });
    else
        runRow(index + 1);
}

void BootSequence::finish(bool succeeded) {
    // Once: a finished sequence only waits for its deletion.
    if (over) return;
    // Set before the hook runs, so a call back into the sequence from `finished` cannot end it
    // twice.
    over = true;
    deleteLater();
    // A stop requested during the last row reports failure even if that row was answered.
    if (hooks.finished) hooks.finished(succeeded && !stopping);
}

void BootSequence::cancel() {
    // Deleted later: the sequence may be cancelled from one of its own hooks.
    over = true;
    // `over` is already set, so a callback that this triggers in afterRow does nothing. The
    // pointer is null when no acknowledged exchange was started or its operation is gone.
    if (exchange) exchange->cancel();
    deleteLater();
}

// Looks at direct children only, so sequences owned by the owner's own children go on. Deletion is
// deferred, so cancelling does not invalidate the pointers being looped over.
void cancelSequences(QObject* owner) {
    for (BootSequence* s : owner->findChildren<BootSequence*>(QString(), Qt::FindDirectChildrenOnly))
        s->cancel();
}
