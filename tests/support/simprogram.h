#pragma once

// The third layer of the tests' fixtures: the whole program on the simulated tool, and the
// user's way through it to a model window.

#include "driverwindow.h"
#include "mainwin.h"
#include "serialport.h"
#include "simtool.h"
#include "testtiming.h"
#include "ui_ScanForDrivers_ui.h"
#include "winscandriver.h"

#include <functional>
#include <memory>

// The program on the simulated tool: the back window built as at start-up. The dialog's end of
// the run is recorded instead of ending the test.
struct SimProgram {
    // `setUp` prepares the tool further before the program starts.
    explicit SimProgram(const QList<SimTool::Port>& ports, bool plugged = true,
                        const std::function<void(SimTool&)>& setUp = {}) {
        tool.setPorts(ports);
        tool.setToolPlugged(plugged);
        if (setUp) setUp(tool);
        back = std::make_unique<MainWin>(simBackend(tool));
        dialog().setEndOfRun([this] { ++endsOfRun; });
    }
    WinScanDriver& dialog() { return back->scanWin(); }
    Ui_DialogScanForDrivers& ui() { return *back->scanWin().uiScanDriverType; }
    SerialPort& link() { return back->serialPort(); }

    SimTool tool; // outlives the link built on it
    std::unique_ptr<MainWin> back;
    int endsOfRun = 0;
};

// Presses "Detect" and waits until the button reads "OK" and is usable.
void detect(SimProgram& p);
// Presses "OK"; the model window it opens (null if none).
DriverWindow* confirm(SimProgram& p);
// Detects the driver, confirms and waits (at most 10 s) for the end of the start-up read; the
// caller checks its final text.
DriverWindow* openReadWindow(SimProgram& p);
