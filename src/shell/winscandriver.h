#pragma once

#include "device.h"

#include <QDialog>
#include <functional>
#include <memory>

class SerialPort;
struct Flow;
class Ui_DialogScanForDrivers;

// The detection dialog: finds the tool among the serial ports, identifies the driver behind it
// (or finds it in its bootloader) and lets the user choose the model by hand or go broadcast.
// Every step is logged with its time of day. It comes back, reset, whenever the tool is lost;
// closing it ends the program.
//
// The tool scan and the loss handling block the user-interface thread for their short pauses
// (0.1 s per port, 0.5 s before a new scan); the detection runs as a chain of exchanges.
class WinScanDriver : public QDialog {
    Q_OBJECT
public:
    explicit WinScanDriver(SerialPort& port, QWidget* parent = nullptr);
    ~WinScanDriver() override;

    // Back to the start: everything disabled, log cleared, nothing detected. The Broadcast box
    // and the chosen model keep their values.
    void InitUI();
    // Appends one time-stamped line to the log.
    void DisplayInfo(const QString& msg);
    // Walks the watcher's port list for the tool; the port it answers on stays open.
    void ScanToolConnected();
    // Starts a detection: the product index read, then the bootloader check if that fails.
    void ScanDriverState();

    // What ends the program once the dialog has closed. Default: leave the event loop with 0.
    void setEndOfRun(std::function<void()> end) { endOfRun = std::move(end); }

    std::unique_ptr<Ui_DialogScanForDrivers> uiScanDriverType;
    int DriverType;  // a DetectedDriver
    QString CMDType; // the detection step in flight

signals:
    // Emitted with true when the dialog closes.
    void SigCloseWin(bool state);

public slots:
    void slot_DetectDriverState();
    void slot_checkboxCommway(int state);
    void slotToolDisconnect(bool state);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the dialog like its title bar does, rather than leaving a hidden program.
    void reject() override;

private:
    void logPort(const QString& name, const QString& text);
    // Tells the user, once a run, how an account gets access to the serial ports.
    void adviseSerialAccess(const QString& port, const OpenFailure& failure);
    // The wire log: Ctrl+L and an entry in the log view's menu.
    void addWireLogEntry();
    // The driver model as the wire log's header names it.
    QString detectedModel() const;
    // The detection's outcome (slot_ScanDriverState), one handler per step and state.
    void logRetry(int state);
    Flow productIndexRead(const QByteArray& ack);
    Flow productIndexFailed();
    Flow bootloaderFound();
    Flow bootloaderCheckFailed();

    SerialPort& CurrentSerial;
    std::function<void()> endOfRun;
    bool accessAdviceGiven = false;
};
