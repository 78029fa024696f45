/*
 * Puts a logging wrapper around the devices a backend makes. Received bytes are logged once the
 * inner device has returned them, and sent bytes just before they are handed on. The devices made
 * through one wrapped backend share one log, whose mutex keeps lines from different threads whole.
 */
#include "wirelog.h"

namespace {
// A device that passes every call on and logs the bytes that cross.
class LoggedDevice : public SerialDevice {
public:
    LoggedDevice(std::unique_ptr<SerialDevice> inner, std::shared_ptr<WireLog> log)
        : inner(std::move(inner))
        , log(std::move(log)) {
        // The outer callback is looked up when the inner device closes, so it may be set after
        // construction or left empty.
        this->inner->closedByItself = [this] {
            if (closedByItself) closedByItself();
        };
    }
    bool open(const QString& name) override { return inner->open(name); }
    bool isOpen() const override { return inner->isOpen(); }
    void close() override { inner->close(); }
    bool drain() override { return inner->drain(); }
    QByteArray readAvailable() override {
        const QByteArray bytes = inner->readAvailable();
        if (!bytes.isEmpty()) log->add(false, bytes);
        return bytes;
    }
    void waitForInput(int ms) override { inner->waitForInput(ms); }
    bool write(const QByteArray& bytes) override {
        // Logging first puts the request ahead of its answer, and records it even when the write
        // fails.
        log->add(true, bytes);
        return inner->write(bytes);
    }

private:
    std::unique_ptr<SerialDevice> inner;
    std::shared_ptr<WireLog> log;
};
} // namespace

bool WireLog::open(const QString& path) {
    file.setFileName(path);
    clock.start();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void WireLog::add(bool fromHost, const QByteArray& bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    // Taken under the lock, so times never run backwards in the file; 1500000 ns prints as "1.500
    // ms".
    const QByteArray line = QByteArray::number(double(clock.nsecsElapsed()) / 1e6, 'f', 3) + " ms " +
                            (fromHost ? "> " : "< ") + bytes.toHex(' ') + '\n';
    file.write(line);
    file.flush();
}

LinkBackend loggedBackend(LinkBackend backend, std::shared_ptr<WireLog> log) {
    auto make = backend.makeDevice;
    return {[make, log] { return std::make_unique<LoggedDevice>(make(), log); }, backend.lister};
}
