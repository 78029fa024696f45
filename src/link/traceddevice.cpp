/*
 * Wraps another device and passes calls on to it, noting the traffic in the log under the name of
 * the port last asked for.
 */
#include "traceddevice.h"

#include "openfailure.h"
#include "wirelog.h"

TracedDevice::TracedDevice(std::unique_ptr<SerialDevice> device, std::shared_ptr<WireLog> wireLog)
    : inner(std::move(device))
    , log(std::move(wireLog)) {
    // The link sees only the wrapper, so the inner device's report is logged and then passed on.
    inner->closedByItself = [this] {
        log->note(name, QStringLiteral("closed: the port failed"));
        if (closedByItself) closedByItself();
    };
}

bool TracedDevice::open(const QString& portName) {
    // Closed under the old name, before `name` changes.
    close();
    const bool ok = inner->open(portName);
    name = portName;
    log->note(name, ok ? QStringLiteral("opened")
                       : QStringLiteral("open failed: ") + describeOpenFailure(inner->openFailure()));
    return ok;
}

void TracedDevice::close() {
    if (!inner->isOpen()) return;
    inner->close();
    log->note(name, QStringLiteral("closed"));
}

QByteArray TracedDevice::readAvailable() {
    QByteArray bytes = inner->readAvailable();
    if (!bytes.isEmpty()) log->received(name, bytes);
    return bytes;
}

bool TracedDevice::write(const QByteArray& bytes) {
    // Logged before the attempt, so a failed frame still appears, followed by its failure note.
    log->sent(name, bytes);
    const bool ok = inner->write(bytes);
    if (!ok) log->note(name, QStringLiteral("write failed"));
    return ok;
}
