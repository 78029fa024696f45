#pragma once

#include "exchangefailure.h"
#include "firmwareinfo.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class Operation;
class SerialPort;
class StopFlag;

// The driver's bootloader ("update mode"): entering it from the application or by a power
// cycle, leaving it, and the download of an image with its firmware information. Each is a list
// of rows, and every front end (the firmware dialog and its download worker, the driver session)
// runs these lists as they are, so the frames, their order, the wait counts and the pauses exist
// here only.

// How a row goes to the driver.
enum class BootWay {
    Acknowledged, // the acknowledged exchange, with its retry
    Synchronous,  // one attempt; the answer collected within the wait count
    Direct,       // written after the pending output has drained; no answer awaited
    Prompt,       // no frame: the user is asked (`tag` names what), and the row waits for the answer
};

struct BootRow {
    BootWay way = BootWay::Synchronous;
    QString tag; // the owner's record of the exchange in flight; for a prompt, what is asked
    DownloadStep step = DownloadStep::Erase; // a download row: which exchange it is
    QByteArray frame;
    int wait = 0;             // polls of 10 ms
    int pauseBeforeMs = 0;    // before the frame
    int pauseAfterMs = 0;     // after the outcome, good or bad
    bool stepPauseAfterMiss = false; // an acknowledged row: the step pause follows an outcome
                                     // without a good answer (none after a good one)
    bool mustAnswer = true;   // false: the answer is not looked at and the list goes on
    bool afterMissOnly = false; // a prompt made only when the row before got no good answer
    int block = -1;             // a block or its information frame: the block, from 0
    int progress = -1;          // a block: the progress in percent once it is acknowledged
};

// What is asked by the prompt rows.
inline const QString PromptEnterFailed = QStringLiteral("enter-failed"); // the enter command went unanswered
inline const QString PromptPowerOff = QStringLiteral("power-off");
inline const QString PromptPowerOn = QStringLiteral("power-on");

// Entering from the application: the enter command (an unanswered one is told a step pause
// later, and does not end the entry), then the mode check, which decides.
QVector<BootRow> enterFromApplication();
// Entering by a power cycle: the enter frame written after the user switched the power off, and
// again after switching it on, then the mode check after its pause.
QVector<BootRow> enterAfterPowerCycle();
// Leaving update mode; the answer is not looked at.
QVector<BootRow> exitUpdateMode();
// What precedes every download: the enter frame twice, each followed by its pause, answers not
// looked at.
QVector<BootRow> enterBeforeDownload();
// The download of `image` (of `kind`): the erase after its lead pause, each block announced by its
// information frame, then the firmware information from `programInfo` (the boot flag first when
// `withBootFlag`).
QVector<BootRow> downloadRows(const QByteArray& image, const QByteArray& programInfo, FlashKind kind,
                              bool withBootFlag);

// How a run of rows ended.
struct BootOutcome {
    bool stopped = false; // a stop ended it; nothing was sent after the exchange in flight
    int failedRow = -1;   // the row that needed a good answer and got none; -1 for none
    ExchangeFailure failure = ExchangeFailure::None; // how that row's exchange failed
    bool succeeded() const { return !stopped && failedRow < 0; }
};

// Runs synchronous and direct rows in the calling thread (any thread but the link's), their
// pauses included; `stop` cuts a pause short and ends the run after the exchange in flight.
// `passed` hears of each row whose exchange was good (or not looked at).
BootOutcome runPlainRows(SerialPort& link, const QVector<BootRow>& rows, StopFlag& stop,
                         const std::function<void(const BootRow& row)>& passed = {});

// What a front end hears of a sequence run by BootSequence; any hook may be left empty but
// `prompt`, which a list with prompt rows needs.
struct BootHooks {
    // Ask the user what the prompt row's tag names; call `go` once answered. A prompt never
    // answered (the owner closed meanwhile) leaves the sequence waiting until it is deleted.
    std::function<void(const QString& what, std::function<void()> go)> prompt;
    // A row's exchange is over: whether it got a good answer.
    std::function<void(const BootRow& row, bool answered)> rowDone;
    // The sequence is over (not after cancel()): whether every row that must be answered was.
    std::function<void(bool succeeded)> finished;
};

// Runs a list of acknowledged, direct and prompt rows in the user-interface thread, without
// blocking it: acknowledged rows on the operation engine, pauses as timers. It is a child of its
// owner and deletes itself once finished; destroying the owner, or cancelSequences(), ends it
// with no further frame sent.
class BootSequence : public QObject {
    Q_OBJECT
public:
    // `tag` is the owner's record of the exchange in flight; it must outlive the sequence.
    static BootSequence* start(SerialPort& link, QString& tag, QVector<BootRow> rows, BootHooks hooks,
                               QObject* owner);
    // Ends the sequence once the exchange in flight is over; `finished` then reports a failure.
    void stopAfterCurrent();
    // Ends it at once, for good: no further frame is sent and no hook runs.
    void cancel();

private:
    BootSequence(SerialPort& link, QString& tag, QVector<BootRow> rows, BootHooks hooks, QObject* owner);
    void runRow(int index);
    void afterRow(int index, bool answered);
    void finish(bool succeeded);

    SerialPort& link;
    QString& tag;
    const QVector<BootRow> rows;
    const BootHooks hooks;
    QPointer<Operation> exchange;
    bool lastAnswered = true;
    bool anyMissed = false;
    bool stopping = false;
    bool over = false; // finished or cancelled
};

// Ends every sequence `owner` runs, for good.
void cancelSequences(QObject* owner);
