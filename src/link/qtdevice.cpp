#include "qtdevice.h"

#include "openfailure.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <unistd.h>

namespace {
// What the system said about a port that did not open.
OpenFailure refusalOf(const QSerialPort& port) {
    const QString path = devicePath(port.portName());
    const bool mayReadWrite = ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
    OpenFailure failure;
    failure.kind = openFailureKind(port.error(), mayReadWrite);
    failure.detail = port.errorString();
    if (failure.kind == OpenFailure::NoAccess) failure.group = serialAccessGroup(path);
    return failure;
}
} // namespace

QtSerialDevice::QtSerialDevice() {
    // Direct connection: the flag is set inside the failing call, which then returns, and the
    // port is closed right after it, never from inside QSerialPort's own signal. An error that
    // comes while no call is under way (the device vanished between exchanges) would repeat
    // for as long as the port stays open, so the close is also queued to the link thread's
    // loop, which runs it next.
    QObject::connect(&port, &QSerialPort::errorOccurred, &port, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ReadError && e != QSerialPort::WriteError && e != QSerialPort::ResourceError)
            return;
        if (!failed)
            QMetaObject::invokeMethod(
                &port,
                [this] {
                    if (closeIfFailed() && closedByItself) closedByItself();
                },
                Qt::QueuedConnection);
        failed = true;
    });
}

bool QtSerialDevice::open(const QString& name) {
    if (port.isOpen())
        port.close();
    failed = false;
    refusal = {};
    // Pseudo-terminals are not listed by QSerialPortInfo; the name may be a full path.
    port.setPortName(name);
    if (!port.open(QIODevice::ReadWrite)) {
        refusal = refusalOf(port);
        return false;
    }
    bool ok = port.setBaudRate(QSerialPort::Baud19200) && port.setDataBits(QSerialPort::Data8) &&
              port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
              port.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        refusal = {OpenFailure::Other, {}, port.errorString()};
        port.close();
        return false;
    }
    return true;
}

bool QtSerialDevice::isOpen() const { return port.isOpen(); }

void QtSerialDevice::close() {
    if (port.isOpen())
        port.close();
    failed = false;
}

bool QtSerialDevice::closeIfFailed() {
    if (!failed)
        return false;
    close();
    return true;
}

bool QtSerialDevice::drain() {
    if (!port.isOpen())
        return false;
    while (port.bytesToWrite() > 0 && !failed) {
        if (!port.waitForBytesWritten(1000))
            break;
    }
    return !closeIfFailed() && port.isOpen();
}

QByteArray QtSerialDevice::readAvailable() {
    if (!port.isOpen())
        return {};
    // Let QSerialPort move what the driver holds into its buffer without blocking.
    port.waitForReadyRead(0);
    QByteArray bytes = port.readAll();
    closeIfFailed();
    return bytes;
}

void QtSerialDevice::waitForInput(int ms) {
    if (!port.isOpen() || port.bytesAvailable() > 0)
        return;
    port.waitForReadyRead(ms);
    closeIfFailed();
}

bool QtSerialDevice::write(const QByteArray& bytes) {
    if (!port.isOpen())
        return false;
    bool ok = port.write(bytes) == bytes.size();
    if (ok)
        ok = port.waitForBytesWritten(1000) || port.bytesToWrite() == 0;
    return !closeIfFailed() && ok;
}

QStringList SystemPortLister::ports() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

QStringList SystemPortLister::watchedDirectories() const {
#if defined(Q_OS_LINUX)
    return {QStringLiteral("/dev")};
#else
    return {};
#endif
}

QStringList PathPortLister::ports() {
    if (QFileInfo(path).exists())
        return {path};
    return {};
}

LinkBackend systemBackend() {
    return {[] { return std::make_unique<QtSerialDevice>(); }, std::make_shared<SystemPortLister>()};
}

LinkBackend pathBackend(const QString& path) {
    return {[] { return std::make_unique<QtSerialDevice>(); }, std::make_shared<PathPortLister>(path)};
}
