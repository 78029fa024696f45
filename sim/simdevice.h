#pragma once

#include "device.h"

#include <QString>

class SimTool;

// A device on a port of the simulated tool, for the link: the host's side of the port.
class SimDevice : public SerialDevice {
public:
    explicit SimDevice(SimTool& tool)
        : tool(tool) {}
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
    explicit SimPortLister(SimTool& tool)
        : tool(tool) {}
    QStringList ports() override;

private:
    SimTool& tool;
};

// The link on the simulated tool, in-process.
LinkBackend simBackend(SimTool& tool);
