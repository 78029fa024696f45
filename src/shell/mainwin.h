#pragma once

#include "device.h"
#include "drivermodel.h"

#include <QMainWindow>
#include <map>
#include <memory>

class DriverWindow;
class SerialPort;
class Ui_MainWindowBack;
class WinScanDriver;

// The back window: never shown, alive for the whole run. It owns the link and the detection
// dialog, and opens the model window the user confirms in that dialog.
//
// Construction is the program's start-up: the link on `backend`, the port watcher started, a
// pause for the watcher's first poll, then the detection dialog shown with one tool scan made,
// all before the event loop runs.
class MainWin : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWin(LinkBackend backend, QWidget* parent = nullptr);
    ~MainWin() override;

    SerialPort& serialPort() const { return *ToolSerial; }
    WinScanDriver& scanWin() const { return *ScanWin; }
    // The model window opened last, or null.
    DriverWindow* modelWindow() const { return current; }

public slots:
    // The detection dialog's button was released (after the dialog's own handler).
    void ShowMain();
    // The detection dialog closed: the run is over.
    void CloseMainBack(bool state);

private:
    void Scandriver();

    std::unique_ptr<Ui_MainWindowBack> ui;
    std::unique_ptr<SerialPort> ToolSerial;
    std::unique_ptr<WinScanDriver> ScanWin; // after ToolSerial: it goes first
    // The model window of each kind opened last; a new one of a kind replaces the one before.
    std::map<DriverModel, std::unique_ptr<DriverWindow>> windows;
    DriverWindow* current = nullptr;
};
