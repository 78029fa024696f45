#pragma once

#include "device.h"
#include "driverresponder.h"
#include "simdevice.h" // the host's side of the ports, for the link
#include "simdriver.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// The simulated tool: the PC's serial ports, the tool on one of them and the line behind it.
// This part is the line: which ports are listed and open, the bytes on their way both ways and
// their timing, the faults it is told to make, and the record of every frame, with its time.
// What the tool and the drivers answer is the DriverResponder's; the line cuts the host's bytes
// into frames for it and delivers its answers. Thread-safe: devices call it from the link
// thread, tests and the demo's control window from theirs; one mutex guards the line and the
// responder together, so an answer always belongs to the state its frame met.

// What answers on a port that is not the tool.
enum class SimPortKind {
    Tool,        // the tool
    Silent,      // opens, never answers
    AnswersZero, // answers every frame with 0
    Garbage,     // answers every frame with bytes that make no sense
    Unopenable,  // listed, but cannot be opened
    NoAccess,    // listed, but the account may not open it (its group is "dialout")
    RootOnly,    // listed, but owned by root with no group that may use it
    Busy,        // listed, but another program holds it
};

// Ways the tool can misbehave, each for a number of frames (or for ever). A frame meets one of
// them, the first that applies; an answer in pieces (split, byte by byte) may meet another
// besides.
enum class SimFault {
    Silent,         // no answer
    WrongFirstByte, // the answer with byte 0 set to 0
    Late,           // the answer, after `delayMs`
    Split,          // in pieces: the first `pieceBytes` at once, the rest `delayMs` later
    ByteByByte,     // every byte of the answer alone, `delayMs` apart
    Garbage,        // 0xA5, 0x5A, 0xFF instead of the answer
    Short,          // only the first byte of the answer
    Unplug,         // the tool is pulled out on this frame: no answer, its port leaves the list
};

// The fault's name as logs and test rows print it ("wrong first byte").
const char* simFaultName(SimFault fault);

struct SimRecord {
    qint64 atUs = 0; // since the tool was created
    QString port;
    bool fromHost = true; // false: an answer the tool sent
    QByteArray bytes;
};

class SimTool {
public:
    struct Port {
        QString name;
        SimPortKind kind = SimPortKind::Tool;
    };

    SimTool();

    // --- Set-up (any thread) ---

    // The PC's serial ports, in the order the system lists them. Default: one tool on "ttyUSB0".
    void setPorts(const QList<Port>& ports);
    // Plugs the tool in or pulls it out: its port joins or leaves the list; I/O on it fails.
    void setToolPlugged(bool plugged);
    bool toolPlugged() const;
    // The drivers on the line, all of one model, factory defaults.
    void setDrivers(SimModel model, int count = 1, bool inBootloader = false);
    void setDriver(int i, const SimDriver& d);
    SimDriver driver(int i = 0) const;
    int driverCount() const;
    // Sets a parameter of every driver on the line.
    void setParam(quint8 param, int channel, int index, quint32 value);
    quint32 param(quint8 param, int channel = 0, int index = 0, int driverIndex = 0) const;
    // Power of every driver: off makes them silent; on opens the enter-bootloader window.
    void setPower(bool on);

    // Faults. `match` picks the frames the fault applies to (all frames when empty); `times`
    // counts the frames it hits, -1 for ever. `delayMs` and `pieceBytes` shape a late answer
    // and one in pieces.
    void injectFault(SimFault fault, int times = -1, std::function<bool(const QByteArray&)> match = {},
                     int delayMs = 150, int pieceBytes = 1);
    void clearFaults();

    // Delays: a fixed answer latency, the erase and block programming times, and the wire time
    // of 19200 baud (about 0.52 ms a byte, both ways).
    void setAnswerLatencyMs(int ms);
    void setFlashTimesMs(int eraseMs, int blockMs);
    void setWireTime(bool on);

    // --- Observation ---
    QList<SimRecord> records() const;
    // The frames the tool received from the host, in order (flash blocks included, whole).
    QList<QByteArray> hostFrames() const;
    // The bytes the host wrote to a port that is not the tool's.
    QList<QByteArray> writesTo(const QString& port) const;
    void clearRecords();
    // Called (from the thread that caused it) for every record as it is made.
    void setObserver(std::function<void(const SimRecord&)> observer);
    // The last dimming level the tool was told, or -1.
    int dimmingLevel() const;
    qint64 nowUs() const;

    // --- Device side (the link thread, or the pseudo-terminal bridge) ---
    QStringList listPorts() const;
    bool open(const QString& port);
    // Why open() refuses `port` (kind None when it would open).
    OpenFailure openFailure(const QString& port) const;
    void close(const QString& port);
    bool isAlive(const QString& port) const; // listed and not unplugged
    bool write(const QString& port, const QByteArray& bytes);
    QByteArray takeInput(const QString& port);
    void waitForInput(const QString& port, int ms);
    // How long until the next scheduled input of `port` is due (-1: none scheduled).
    int msUntilInput(const QString& port) const;
    // Whether bytes of an answer to `port` are still on their way (scheduled, not yet due).
    bool inputOnTheWay(const QString& port) const;
    // Blocks until the bytes written so far have left the host (wire-time model).
    void waitUntilSent();

private:
    struct Pending {
        qint64 dueUs;
        QByteArray bytes;
    };
    struct PortState {
        explicit PortState(Port p)
            : port(std::move(p)) {}
        Port port;
        bool open = false;
        QList<Pending> input;
        QByteArray rx; // host bytes not yet parsed into a frame
    };
    struct FaultRule {
        SimFault fault;
        int remaining;
        std::function<bool(const QByteArray&)> match;
        int delayMs;
        int pieceBytes;
    };

    PortState* findPort(const QString& name);
    const PortState* findPort(const QString& name) const;
    void record(const QString& port, bool fromHost, const QByteArray& bytes);
    void parseToolInput(PortState& p, qint64 arrivedUs);
    // The tool pulled out; the mutex is held.
    void unplugLocked();
    void schedule(PortState& p, const QByteArray& frame, std::optional<QByteArray> answer, qint64 readyUs);
    qint64 byteUs() const;

    mutable std::mutex mutex;
    std::condition_variable inputArrived;
    QElapsedTimer clock;
    QList<PortState> ports;
    bool plugged = true;
    DriverResponder responder;
    QList<FaultRule> faults;
    QList<SimRecord> log;
    std::function<void(const SimRecord&)> observer;
    int latencyMs = 0;
    bool wireTime = false;
    qint64 lineFreeUs = 0; // wire-time model: when the host's last byte has left
};
