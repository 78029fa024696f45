#pragma once

// What the fault tests share: the whole program on the simulated tool (SimProgram), the faults
// a read can meet and what each makes of it, and the user's view of the result: texts shown
// over time, buttons left disabled, modal dialogs, and whether the event loop kept running.

#include "detectionlog.h"
#include "driverwindow.h"
#include "frames.h"
#include "simtool.h"
#include "testsupport.h"
#include "timing.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>

class QLabel;
class QPushButton;

// The protocol's figures shortened twenty-fold, except the report delay: it stays well above
// the gap inside a split answer (as the real 100 ms is), so that the rest of a split answer is
// discarded before the next frame goes out, as it is in the field.
Timing faultTiming();

// The gap inside a split answer: its first byte comes at once, the rest this much later. Well
// over the link's quiet time (20 ms), so that the link takes the first byte alone as the whole
// answer, even when a loaded machine holds its thread up for a while.
constexpr int SplitGapMs = 60;

// What a fault makes of one read.
enum class ReadOutcome {
    FailsAfterRetry, // no good answer on either attempt: states 1, 2 and 4
    FailsAtOnce,     // acknowledged without the value: the read's failure branch, no retry
    Recovers,        // nothing in time on the first attempt; the retry gets the answer
    Unaffected,      // the answer is byte 0 alone, which the fault leaves whole
};

struct ReadFault {
    const char* name;
    SimFault fault;
};

// The faults every read of the program is put through.
const QVector<ReadFault>& readFaults();

// What `fault` makes of a read whose answer carries `valueBytes` bytes after byte 0.
ReadOutcome outcomeOf(SimFault fault, int valueBytes);
// Frames the read sends under that outcome (the first attempt and any retry).
int attemptsOf(ReadOutcome outcome);

// Strikes every frame equal to `frame` with `fault`. A late answer comes once, after the wait
// window of `wait` polls and before the retry, which gets a timely answer.
void injectReadFault(SimTool& tool, SimFault fault, const QByteArray& frame, int wait);

// --- The program as the user drives it ---

// Presses "Detect" and waits until the button reads "OK" and is usable.
void detect(SimProgram& p);
// Presses "OK"; the model window it opens (null if none).
DriverWindow* confirm(SimProgram& p);
// Detects the driver, confirms and waits (at most 10 s) for the end of the start-up read; the
// caller checks its final text.
DriverWindow* openReadWindow(SimProgram& p);

// The status line of a model window or of the add-on dialog.
QString statusOf(const QWidget* window);
// What a widget shows: a spin box's value, a line edit's or a combo box's text, a time edit's
// time as h:mm, a check box as "checked" or "unchecked".
QString shown(const QWidget* window, const QString& name);
// Puts "name=text" entries into the widgets as the user would: a spin box's value, a line
// edit's text, the combo box item of that text.
void enter(const QWidget* window, const QStringList& entries);
// Checks "name=text" entries against what the widgets show; the first mismatch, or empty.
QString mismatch(const QWidget* window, const QStringList& entries);
// The push buttons of `window` that are disabled.
QStringList disabledButtons(const QWidget* window);
// Of `names`, the widgets whose enabled state is not `!disabled.contains(name)`.
QStringList wrongEnabledState(const QWidget* window, const QStringList& names, const QStringList& disabled);

QPushButton* buttonOf(const QWidget* window, const char* name);
void press(const QWidget* window, const char* name);

// Presses `opener`, which runs a modal dialog, and hands the dialog to `body` while it runs.
// The dialog is closed after `body` if it is still open, so that a failed check never leaves
// the test inside it.
void withModal(QPushButton* opener, const std::function<void(QDialog*)>& body);

// Every text a label shows, in order: looked at every 2 ms, and right after the handlers of the
// operations started before the trail have taken each state the link reports (a text shown on
// one state may be replaced by the next state's within the same millisecond).
class TextTrail : public QObject {
public:
    TextTrail(QLabel* label, SerialPort& link);
    QStringList texts();

private:
    void poll();
    QPointer<QLabel> label;
    QStringList seen;
};

// The longest time the user-interface thread went without running a 5 ms timer.
class Responsiveness : public QObject {
public:
    Responsiveness();
    int worstGapMs() const { return worst; }

private:
    QElapsedTimer clock;
    qint64 last = 0;
    int worst = 0;
};

// A gap longer than this would show as a frozen window. The program's own blocking pauses on
// the shortened table are a few tens of milliseconds; the bound leaves room for a loaded
// machine and the sanitizers.
constexpr int FrozenMs = 1500;
