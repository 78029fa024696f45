#include "main178DH.h"

#include "ui_mainwindow0x178D_ui.h"

#include <QComboBox>

MainWin178DH::MainWin178DH(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : MultiChannelWindow(serialport, parent)
    , ui(std::make_unique<Form178DH::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), channelFormWidgets(*ui), {ui->checkBoxChannelMask2}, {}, state, commway);
}

MainWin178DH::~MainWin178DH() = default;

void MainWin178DH::startupRowOver(const Item& item) {
    MultiChannelWindow::startupRowOver(item);
    // The box shows the driver's channel 2 by now; from here on a change is the user's.
    if (item.is(QStringLiteral("channels"))) attachChannelHandlers();
    if (item.is(QStringLiteral("current"), 0)) w.cbNTCType->setEnabled(true);
}
