#include "main178DH.h"

#include "ui_mainwindow0x178D_ui.h"

MainWin178DH::MainWin178DH(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : MultiChannelWindow(serialport, parent)
    , ui(std::make_unique<Form178DH::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), channelFormWidgets(*ui), {ui->checkBoxChannelMask2}, {}, state, commway);
}

MainWin178DH::~MainWin178DH() = default;

QVector<ChainStep> MainWin178DH::initialReadRows() {
    return {
        // The box shows the driver's channel 2 by now; from here on a change is the user's.
        afterwards(withRetryTexts(channelStateRow(), QString::fromLatin1(RetryWaitText)),
                   [this] { attachChannelHandlers(); }),
        addressModeRow(),
        defaultLevelRow(),
        addressRow(),
        afterwards(currentRow(), [this] { w.cbNTCType->setEnabled(true); }),
        ntcTypeRow(),
        otpRow(),
    };
}
