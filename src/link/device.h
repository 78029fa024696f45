#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Why a port could not be opened, as far as the system said.
struct OpenFailure {
    enum Kind {
        None,     // it opened, or nothing was tried
        NoAccess, // the account may not use the port
        Busy,     // another program holds the port
        Missing,  // no such device
        Other,    // see `detail`
    };
    Kind kind = None;
    QString group;  // NoAccess: the group that grants access to the port
    QString detail; // the system's own words
};

// The device seam: what the link needs of a serial port. The program uses the QSerialPort
// implementation; tests and the demo put the simulated tool behind it.
//
// A device is created in the link thread and used only there.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens the named port at 19200 baud, 8 data bits, no parity, 1 stop bit, no flow control.
    virtual bool open(const QString& name) = 0;
    // Why the last open() failed (kind None after one that succeeded).
    virtual OpenFailure openFailure() const { return {}; }
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Waits until pending output has been transmitted. False when the port failed.
    virtual bool drain() = 0;
    // Every byte that has arrived so far, without waiting.
    virtual QByteArray readAvailable() = 0;
    // Waits at most `ms` for input to arrive; returns at once when some is there.
    virtual void waitForInput(int ms) = 0;
    virtual bool write(const QByteArray& bytes) = 0;

    // Called in the link thread when the device closed itself between calls (it failed while
    // no call was under way), so that the link's record of the port stays true.
    std::function<void()> closedByItself;
};

// Lists the serial ports of the system by device name, in the system's order.
// Called from the port watcher's thread.
class PortLister {
public:
    virtual ~PortLister() = default;
    virtual QStringList ports() = 0;
    // The directories in which the ports come and go as entries, when listing is dear enough to
    // be worth doing only after such an entry came or went. Empty: list at every tick.
    virtual QStringList watchedDirectories() const { return {}; }
};

// What the link is built on: how to make its device, and how to list ports.
struct LinkBackend {
    std::function<std::unique_ptr<SerialDevice>()> makeDevice;
    std::shared_ptr<PortLister> lister;
};
