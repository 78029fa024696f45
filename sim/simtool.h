#pragma once

#include "device.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// The simulated tool: the PC's serial ports, the tool on one of them and the drivers on its
// line, answering the frame catalogue as the real devices do. It records every frame it
// receives, with its time, keeps what was written (parameters, the flash image received) and
// can be told to misbehave. Thread-safe: devices call it from the link thread, tests and the
// demo's control window from theirs.

enum class SimModel { TX3, TX2, TX1 };

// What answers on a port that is not the tool.
enum class SimPortKind {
    Tool,        // the tool
    Silent,      // opens, never answers
    AnswersZero, // answers every frame with 0
    Garbage,     // answers every frame with bytes that make no sense
    Unopenable,  // listed, but cannot be opened
    NoAccess,    // listed, but the account may not open it (its group is "dialout")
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

struct SimDriver {
    SimModel model = SimModel::TX3;
    bool bootloader = false;
    bool powered = true;
    quint8 productHigh = 0;
    quint8 productLow = 166;
    quint8 firmwareVersion = 3;
    // Parameters by key(param, channel, index).
    QMap<quint32, quint32> params;
    // Parameters whose writes the driver acknowledges but does not keep (a read-back difference).
    QList<quint8> ignoresWrites;

    // Bootloader side.
    bool erased = false;
    QByteArray flash;          // the blocks received since the last erase, in order
    QList<QByteArray> blocks;  // the same, block by block
    QMap<int, quint32> infoRecords;
    int version = -1;
    int bootFlag = -1;         // 0 after the application flag, 1 after the bootloader flag
    qint64 bootWindowEndMs = -1; // after power-on, an enter-bootloader frame is taken until then

    static quint32 key(quint8 param, int channel, int index) {
        return (quint32(param) << 16) | (quint32(channel & 0xFF) << 8) | quint32(index & 0xFF);
    }
    // The driver's own value, or its factory default.
    quint32 value(quint8 param, int channel = 0, int index = 0) const;
    // Whether the driver knows the parameter (an older three-channel driver lacks the NTC type).
    bool supports(quint8 param) const;
};

struct SimRecord {
    qint64 atUs = 0;      // since the tool was created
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
        explicit PortState(Port p) : port(std::move(p)) {}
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
    // The answer to one frame and the time the device takes before it answers.
    std::optional<QByteArray> respond(const QByteArray& frame, int& deviceMs);
    std::optional<QByteArray> respondParameter(const QByteArray& f);
    std::optional<QByteArray> respondBootloader(const QByteArray& f, int& deviceMs);
    std::optional<QByteArray> finishBlock(const QByteArray& block);
    // The tool pulled out; the mutex is held.
    void unplugLocked();
    void schedule(PortState& p, const QByteArray& frame, std::optional<QByteArray> answer, qint64 readyUs);
    qint64 byteUs() const;

    mutable std::mutex mutex;
    std::condition_variable inputArrived;
    QElapsedTimer clock;
    QList<PortState> ports;
    bool plugged = true;
    QList<SimDriver> drivers;
    QList<FaultRule> faults;
    QList<SimRecord> log;
    std::function<void(const SimRecord&)> observer;
    int latencyMs = 0;
    int eraseMs = 0;
    int blockMs = 0;
    bool wireTime = false;
    qint64 lineFreeUs = 0; // wire-time model: when the host's last byte has left
    int expectBlock = 0;   // bytes of an announced flash block still to come
    quint16 expectSum = 0;
    int dimLevel = -1;
};

// A device on the simulated tool, for the link.
class SimDevice : public SerialDevice {
public:
    explicit SimDevice(SimTool& tool) : tool(tool) {}
    bool open(const QString& name) override;
    OpenFailure openFailure() const override { return refusal; }
    bool isOpen() const override;
    void close() override;
    bool drain() override;
    QByteArray readAvailable() override;
    void waitForInput(int ms) override;
    bool write(const QByteArray& bytes) override;

private:
    // A port that has vanished under an open device closes the device, as the real one does.
    bool alive();

    SimTool& tool;
    QString name;
    bool opened = false;
    OpenFailure refusal;
};

class SimPortLister : public PortLister {
public:
    explicit SimPortLister(SimTool& tool) : tool(tool) {}
    QStringList ports() override { return tool.listPorts(); }

private:
    SimTool& tool;
};

// The link on the simulated tool, in-process.
LinkBackend simBackend(SimTool& tool);
