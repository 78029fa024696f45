#pragma once

#include "driverwindow.h"

#include <memory>

namespace Form170::Ui {
class MainWindow;
}

// The window of the single-channel driver (DRELVO-TX1). Unlike the other two, an operation
// holds both buttons of its group (their texts stay), and its initial read shows a fallback
// value for every parameter it could not read.
class MainWin170 : public DriverWindow {
    Q_OBJECT
public:
    // `state` true: the driver was not recognised, so nothing is read on opening; `commway`
    // other than 0: broadcast mode.
    MainWin170(SerialPort& serialport, bool state, int commway, QWidget* parent = nullptr);
    ~MainWin170() override;

private:
    DriverModel model() const override { return DriverModel::TX1; }
    void enterBroadcastMode() override;
    void enterUndetectedMode() override;
    void enterDetectedMode() override;
    void holdButtons(ParameterButtons buttons, bool writing) override;
    void releaseButtons(ParameterButtons buttons, bool writing) override;
    void showStartupValue(const Item& item, int value) override;
    void startupFallback(const Item& item) override;
    void startupRowOver(const Item& item) override;
    QString startupRetryText(const Item& item, int state) const override;

    void slot_WriteDefaultLevel() override;
    void slot_ReadDefaultLevel() override;
    void slot_WriteRDMAddr() override;
    void slot_ReadRDMAddr() override;
    void slot_CurrentProgram() override;
    void slot_CurrentProgramRead() override;

    std::unique_ptr<Form170::Ui::MainWindow> ui;
};
