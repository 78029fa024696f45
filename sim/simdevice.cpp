/*
 * Passes the link's serial calls on to one named port of a SimTool. Transfers go through alive
 * first, which closes the device once the tool reports the port gone. The caller then sees false
 * or empty input.
 */
#include "simdevice.h"

#include "simtool.h"

bool SimDevice::open(const QString& portName) {
    close();
    refusal = {};
    if (!tool.open(portName)) {
        refusal = tool.openFailure(portName);
        return false;
    }
    name = portName;
    opened = true;
    return true;
}

bool SimDevice::isOpen() const {
    return opened;
}

// Tells the tool only while open, so open and alive may call it in either state.
void SimDevice::close() {
    if (opened) tool.close(name);
    opened = false;
}

bool SimDevice::alive() {
    if (opened && !tool.isAlive(name)) close();
    return opened;
}

bool SimDevice::drain() {
    if (!alive()) return false;
    tool.waitUntilSent();
    return true;
}

QByteArray SimDevice::readAvailable() {
    return alive() ? tool.takeInput(name) : QByteArray();
}

void SimDevice::waitForInput(int ms) {
    if (alive()) tool.waitForInput(name, ms);
}

bool SimDevice::write(const QByteArray& bytes) {
    if (!alive()) return false;
    if (!tool.write(name, bytes)) {
        close();
        return false;
    }
    return true;
}

QStringList SimPortLister::ports() {
    return tool.listPorts();
}

// The factory keeps a reference, so the tool must outlive the backend and its devices.
LinkBackend simBackend(SimTool& tool) {
    return {[&tool] { return std::make_unique<SimDevice>(tool); }, std::make_shared<SimPortLister>(tool)};
}
