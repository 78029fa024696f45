#pragma once

#include "bootloader.h"
#include "chain.h"
#include "firmwareinfo.h"
#include "models.h"
#include "parameters.h"
#include "valueops.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QVector>
#include <optional>

class Operation;
class QEventLoop;
class SerialPort;

// How an operation of the session ended.
enum class Outcome {
    Done,
    Failed,  // the tool or the driver did not answer as it should
    Stopped, // requestStop(): ended after the exchange in flight
    Differs, // a written value read back different
};

// What detection found on the line.
struct Detection {
    enum Mode { NoDriver, Normal, Update } mode = NoDriver;
    int detectedType = 255; // a DetectedDriver
    std::optional<DriverModel> model;
    std::optional<int> productIndex; // high byte x 256 + low byte
    std::optional<int> firmwareVersion;
    ExchangeFailure cause = ExchangeFailure::None; // NoDriver: how the line failed to answer
};

// Every report below carries `cause`: how the exchange that made the call fail went wrong (a
// port that went away wins over any failure before it, since it ended the call).
struct ReadReport {
    Outcome outcome = Outcome::Done;
    ExchangeFailure cause = ExchangeFailure::None;
    QVector<ParameterValue> values;
};

struct WriteReport {
    // What became of each value of the write, in its order.
    enum class State {
        NotWritten,    // not sent, or sent without an acknowledgement
        Written,       // acknowledged (and not read back, or read back different)
        Verified,      // acknowledged and read back the same
        NotApplicable, // the driver does not take it (an older driver's NTC type)
    };
    Outcome outcome = Outcome::Done;
    ExchangeFailure cause = ExchangeFailure::None;
    QVector<State> states;
    int written = 0;                  // values done (or not applicable) before the end
    std::optional<ParameterValue> at; // the value where it failed, stopped or differed
    std::optional<int> readBack;      // a difference: what the driver gave back
    bool atWritten = false;           // a stop: the value at `at` was written but not read back
};

// The add-on settings of a driver.
struct AddonSettings {
    std::optional<bool> cloOn;
    QVector<std::optional<int>> cloHours;   // thousands of hours, per point
    QVector<std::optional<int>> cloPercent; // per point
    QVector<int> counterChannels;
    QVector<std::optional<quint32>> counterSeconds;
    std::optional<int> stdModeIndex; // an StdModeIndex
    std::optional<int> midnightShift;
    QVector<std::optional<QTime>> stdTimes;
    QVector<std::optional<int>> stdPercent;
    QVector<std::optional<int>> stdFadeSeconds;
};

struct AddonReport {
    Outcome outcome = Outcome::Done;
    ExchangeFailure cause = ExchangeFailure::None;
    AddonSettings settings;
};

// One add-on value: its item and its value in the units of the add-on operations (addonops.h),
// except a schedule's time, which is the time of day in minutes past midnight.
struct AddonValue {
    Item item;
    qint64 value = 0;
};

// The add-on values that a write of `values` sends without being given them: the other values of
// each operation it runs, and the mode whose grid given schedule times are on. The driver session
// reads them first; a broadcast, which cannot, needs them given.
QVector<Item> addonItemsLacking(const QVector<AddonValue>& values);

struct AddonWriteReport {
    using State = WriteReport::State;
    Outcome outcome = Outcome::Done;
    // The values as the write sends them, in the order given: held to the curve's rules, the
    // schedule's times snapped to their grid.
    QVector<AddonValue> values;
    QVector<State> states;
    int written = 0; // values done before the end
    // Where it failed, stopped or differed, with the value sent there (a value not given that was
    // read first and written back too).
    std::optional<AddonValue> at;
    std::optional<qint64> readBack; // a difference: what the driver gave back
    ExchangeFailure cause = ExchangeFailure::None;
};

struct FlashReport {
    enum Failure { None, EnterFailed, NotInUpdateMode, SizeMismatch, Download } failure = None;
    Outcome outcome = Outcome::Done;
    ExchangeFailure cause = ExchangeFailure::None;
    DownloadStep step = DownloadStep::Erase; // a Download failure: the exchange that failed
    int block = -1;                          // and the block (from 0), for a block step
    int blockCount = 0;
    int percent = 0; // progress reached
};

// The driver on the tool's line, without any window: detect it, read and write its parameters
// with read-back, apply and save profiles, read the add-on settings, update its firmware. Every
// exchange runs on the operation engine with the frames, wait counts, pauses and order the
// windows use.
//
// Each call runs the event loop until it is over, so it is made from the thread the link lives
// in, with nothing else of the session running. requestStop() (from a slot that loop runs)
// ends the current call after the exchange in flight.
class DriverSession : public QObject {
    Q_OBJECT
public:
    explicit DriverSession(SerialPort& link, QObject* parent = nullptr);
    ~DriverSession() override;

    // The tool check on the open port, as the detection dialog's scan makes it: None when the
    // tool answered it; Vanished when the frame could not even be written.
    ExchangeFailure checkTool();
    Detection detect();
    // `which` empty: every parameter of the model, on every channel, read as the model window
    // reads them when it opens, then the channels it does not read there. The values come in the
    // parameter table's order.
    ReadReport read(DriverModel model, const QVector<const Parameter*>& which = {});
    // The values in `which` (each parameter on its channel), as their Read buttons read them.
    ReadReport read(DriverModel model, const QVector<ParameterValue>& which);
    // Writes in order; each is read back and compared when `verify`. The values must be ones the
    // parameter accepts. The values of the OTP group go together, as the window's OTP write sends
    // them, and one of them not given is read from the driver first. A broadcast cannot be judged:
    // its writes go on whatever the answers, and it needs every value of the OTP group it writes.
    WriteReport write(DriverModel model, const QVector<ParameterValue>& values, bool broadcast, bool verify);
    // The writes a profile file gives `model`, with the windows' tests, fallbacks and clamps;
    // nothing when the file cannot be read.
    static std::optional<QVector<ParameterValue>> profileValues(const QString& path, DriverModel model);
    // Writes and verifies what the profile file at `path` gives `model`; nothing when the file
    // cannot be read (nothing is sent then).
    std::optional<WriteReport> apply(DriverModel model, const QString& path);
    // Reads every parameter and writes them to a profile file at `path`. Failed when a read
    // failed (nothing is written) or the file could not be written.
    ReadReport save(DriverModel model, const QString& path);
    // Reads every add-on setting with the add-on dialog's operations (the switch of the constant
    // lumen output too, which the dialog leaves unread), the step pause between them; a failed
    // operation leaves its values unknown and the next one goes on. The schedule's times count
    // from the base of the driver's mode.
    AddonReport readAddon(DriverModel model);
    // Writes add-on values with the add-on dialog's operations, in the order of the first value of
    // each; each operation is read back and compared when `verify`. An operation writes all its
    // values (the curve's sixteen, the schedule's fifteen, the mode with the midnight shift): one
    // not given is the driver's own, read first, so a broadcast, which cannot read, needs them
    // all. The values are held as the dialog holds them (the curve's times, its levels at 50 % at
    // least) and the times snapped to the grid of the mode written, or else the driver's. A counter
    // takes only 0, and the counters are cleared together.
    AddonWriteReport writeAddon(DriverModel model, const QVector<AddonValue>& values, bool broadcast, bool verify);
    // Brings the driver into update mode (unless it is there), sends `image` and the firmware
    // information from `programInfo`, and leaves update mode.
    FlashReport flash(DriverModel model, const QByteArray& image, const QByteArray& programInfo,
                      FlashKind kind, bool inUpdateMode);
    // The tool dimming frame. The tool's answer is awaited for the tool's usual time (or the line
    // found quiet), so that it is not left on the line for whatever comes next. None when the
    // tool took it or stayed silent; how it failed otherwise.
    ExchangeFailure dim(int level);

    // The pace of the calls from now on: the windows' unless set. At the fast pace every write is
    // read back. A first attempt that goes unanswered, or a write whose read-back differs, brings
    // the session back to the windows' pace for the rest of its calls (a write that differed is
    // written again at that pace), and paceFellBack() says why, once; setPace() starts afresh.
    void setPace(Pace pace);
    Pace pace() const { return fallenBack ? Pace::Windows : wanted; }
    // Why the session left the fast pace; empty while it has not.
    QString fallbackReason() const { return fallback; }

    // The port went away during this session: every call after that ends at once.
    bool portLost() const { return lost; }

    // Ends the running call after the exchange in flight. Safe to call at any time.
    void requestStop();
    bool stopRequested() const { return stopping; }

signals:
    // A step of the running call begins: `done` of `total` are over.
    void progress(int done, int total, const QString& step);
    // The session left the fast pace for the windows', and why ("no answer at the fast pace").
    void paceFellBack(const QString& why);

private:
    // A call begins: nothing has failed in it yet. Its writes are to a driver of `model`.
    void begin(std::optional<DriverModel> model = std::nullopt);
    // Leaves the fast pace, saying why; nothing at the windows' pace or once it has left.
    void fallBack(const QString& why);
    WriteReport writePass(DriverModel model, const QVector<ParameterValue>& values, bool broadcast, bool verify);
    AddonWriteReport addonWritePass(DriverModel model, const QVector<AddonValue>& values, bool broadcast,
                                    bool verify);
    // How the exchanges of the current call failed, the first failure or the port's loss.
    ExchangeFailure cause() const;
    // The session's own conditions on a chain: each failure noted, and the port's loss ending it.
    void watchFailures(Chain& chain);
    // Plays `chain` until it is over, a stop ends it after the exchange in flight, or the tool
    // is lost. Emits progress as its steps end. True when the chain succeeded.
    bool run(Chain chain);
    // Reads `plan` with `chain` (made with the hooks that fill the plan's values).
    ReadReport readInto(QVector<ParameterValue> plan, const std::function<Chain(const OpHooks&, const QVector<ParameterValue>&)>& chain);

    // Plays a sequence of the bootloader's rows until it is over, as run() plays a chain; prompts
    // are answered at once. True when every row that must be answered was.
    bool runSequence(const QVector<BootRow>& rows, BootHooks hooks);

    SerialPort& link;
    QString tag; // the step in flight
    QPointer<Operation> running;
    QEventLoop* waiting = nullptr;
    bool stopping = false;
    bool lost = false;
    Pace wanted = Pace::Windows;
    bool fallenBack = false;
    QString fallback;
    int settleMs = 0; // the settle time of the driver the current call writes to
    QVector<std::pair<Item, ExchangeFailure>> failures; // of the current call, in order
    QPointer<QObject> download;
    QPointer<BootSequence> sequence;
};
