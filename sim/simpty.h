#pragma once

#include "simtool.h"

#include <QString>
#include <atomic>
#include <thread>

// Serves the simulated tool behind a pseudo-terminal, so that the program's real serial
// device talks to it. The terminal's device is reached through a symlink at `linkPath`;
// unplugging closes the terminal, which leaves the symlink dangling.
class SimPtyBridge {
public:
    // `portName` is the name of a tool port of `tool` that the bridge serves.
    SimPtyBridge(SimTool& tool, QString portName, QString linkPath);
    ~SimPtyBridge();

    bool isRunning() const { return masterFd >= 0; }
    QString slavePath() const { return slave; }
    QString linkPath() const { return link; }
    // Closes the terminal (the tool is pulled out).
    void unplug();

private:
    void serve();

    SimTool& tool;
    QString port;
    QString link;
    QString slave;
    int masterFd = -1;
    int slaveHold = -1;
    std::atomic<bool> stop{false};
    std::thread worker;
};
