#include "main178DH.h"

#include "modelcodes.h"
#include "ui_mainwindow0x178D_ui.h"

MainWin178DH::MainWin178DH(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : MultiChannelWindow(serialport, {guitype::TwoChannel, guitype::SingleChannel}, parent)
    , ui(std::make_unique<Form178DH::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), channelFormWidgets(*ui), {{0, 2}, {{ui->checkBoxChannelMask2, 2, 4}}, {}}, state,
          commway);
}

MainWin178DH::~MainWin178DH() = default;

QVector<ReadStep> MainWin178DH::initialReadSteps() {
    const QString retry = QString::fromLatin1(RetryWaitText);
    return {
        // The box shows the driver's channel 2 by now; from here on a change is the user's.
        channelStateStep().retryTexts(retry).afterwards([this] { attachChannelHandlers(); }),
        addressModeStep(),
        defaultLevelStep(),
        addressStep(),
        currentStep().afterwards([this] { w.cbNTCType->setEnabled(true); }),
        ntcTypeStep(),
        otpStep(),
    };
}
