#pragma once

#include "multichannelwindow.h"

#include <memory>

namespace Form178DH::Ui {
class MainWindow;
}

// The window of the two-channel driver (DRELVO-TX2): channel 2 switches, and it is channel
// number 2 in every frame (bit value 4 in the channel state), as the driver's second output.
class MainWin178DH : public MultiChannelWindow {
    Q_OBJECT
public:
    // `state` true: the driver was not recognised, so nothing is read on opening; `commway`
    // other than 0: broadcast mode.
    MainWin178DH(SerialPort& serialport, bool state, int commway, QWidget* parent = nullptr);
    ~MainWin178DH() override;

private:
    DriverModel model() const override { return DriverModel::TX2; }
    void startupRowOver(const Item& item) override;

    std::unique_ptr<Form178DH::Ui::MainWindow> ui;
};
