#pragma once

#include "multichannelwindow.h"

#include <memory>

namespace Form166::Ui {
class MainWindow;
}

// The window of the three-channel driver (DRELVO-TX3): channels 2 and 3 switch, CH01 to CH03
// are channel numbers 0 to 2, and the initial read checks whether the driver takes the NTC type.
class MainWin166 : public MultiChannelWindow {
    Q_OBJECT
public:
    // `state` true: the driver was not recognised, so nothing is read on opening; `commway`
    // other than 0: broadcast mode.
    MainWin166(SerialPort& serialport, bool state, int commway, QWidget* parent = nullptr);
    ~MainWin166() override;

private:
    DriverModel model() const override { return DriverModel::TX3; }
    void startupRowOver(const Item& item) override;

    std::unique_ptr<Form166::Ui::MainWindow> ui;
};
