#pragma once

#include "device.h"

#include <memory>

class WireLog;

// A device that writes what passes through it into the wire log: the bytes both ways, and the
// port opening, failing to open and closing. Reads that find nothing are not logged, so the
// polls of a wait cost nothing. Lives in the link thread like the device it wraps.
class TracedDevice : public SerialDevice {
public:
    TracedDevice(std::unique_ptr<SerialDevice> inner, std::shared_ptr<WireLog> log);

    bool open(const QString& name) override;
    OpenFailure openFailure() const override { return inner->openFailure(); }
    bool isOpen() const override { return inner->isOpen(); }
    void close() override;
    bool drain() override { return inner->drain(); }
    QByteArray readAvailable() override;
    void waitForInput(int ms) override { inner->waitForInput(ms); }
    bool write(const QByteArray& bytes) override;

private:
    std::unique_ptr<SerialDevice> inner;
    std::shared_ptr<WireLog> log;
    QString name;
};
