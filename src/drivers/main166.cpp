#include "main166.h"

#include "ui_mainwindow166_ui.h"

MainWin166::MainWin166(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : MultiChannelWindow(serialport, parent)
    , ui(std::make_unique<Form166::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), channelFormWidgets(*ui), {ui->checkBoxChannelMask2, ui->checkBoxChannelMask3},
          QStringLiteral("Configure GUI in broadcast way."), state, commway);
}

MainWin166::~MainWin166() = default;

void MainWin166::startupRowOver(const Item& item) {
    MultiChannelWindow::startupRowOver(item);
    // The boxes show the driver's channels by now; from here on a change is the user's.
    if (item.is(QStringLiteral("current"), 0)) attachChannelHandlers();
}
