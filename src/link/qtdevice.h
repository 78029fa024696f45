#pragma once

#include "device.h"

#include <QSerialPort>

// The real serial port. On the first read, write or resource error the port is closed, so
// that a vanished device fails the attempt in flight instead of raising errors by the
// thousand while still claiming to be open; the port watcher then reports the loss.
class QtSerialDevice : public SerialDevice {
public:
    QtSerialDevice();
    bool open(const QString& name) override;
    OpenFailure openFailure() const override { return refusal; }
    bool isOpen() const override;
    void close() override;
    bool drain() override;
    QByteArray readAvailable() override;
    void waitForInput(int ms) override;
    bool write(const QByteArray& bytes) override;

private:
    bool closeIfFailed();

    QSerialPort port;
    bool failed = false;
    OpenFailure refusal;
};

// The system's serial ports, as QSerialPortInfo lists them. On Linux a serial device's node
// comes and goes in /dev with the device.
class SystemPortLister : public PortLister {
public:
    QStringList ports() override;
    QStringList watchedDirectories() const override;
};

// One port given by its path: listed while the path exists. A dangling symlink counts as gone,
// so that closing a pseudo-terminal behind a symlink looks like unplugging the tool.
class PathPortLister : public PortLister {
public:
    explicit PathPortLister(QString path) : path(std::move(path)) {}
    QStringList ports() override;

private:
    QString path;
};

// The backend of the program proper.
LinkBackend systemBackend();
// The real device with the single port at `path`.
LinkBackend pathBackend(const QString& path);
