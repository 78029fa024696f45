#include "mainwin.h"

#include "resources.h"
#include "serialport.h"
#include "timing.h"
#include "ui_ScanForDrivers_ui.h"
#include "ui_mainwindowback.h"
#include "winscandriver.h"

#include <QThread>

MainWin::MainWin(LinkBackend backend, QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui_MainWindowBack>()) {
    initResources();
    ui->setupUi(this);
    ToolSerial = std::make_unique<SerialPort>(std::move(backend));
    ToolSerial->StartScanSerialDetect();
    // The watcher's first list arrives one period after its start; the scan walks that list.
    QThread::msleep(timing().startupPauseMs);
    Scandriver();
}

MainWin::~MainWin() = default;

void MainWin::Scandriver() {
    ScanWin = std::make_unique<WinScanDriver>(*ToolSerial);
    ScanWin->show();
    connect(ScanWin.get(), &WinScanDriver::SigCloseWin, this, &MainWin::CloseMainBack);
    connect(ToolSerial.get(), &SerialPort::SigConnectedState, ScanWin.get(),
            &WinScanDriver::slotToolDisconnect);
    ScanWin->ScanToolConnected();
    connect(ScanWin->uiScanDriverType->ButtonDriverType, &QPushButton::released, this, &MainWin::ShowMain);
}

void MainWin::ShowMain() {
    if (ScanWin->uiScanDriverType->ButtonDriverType->text() != QLatin1String("OK")) return;
    ScanWin->hide();
    // The model window for the detected or chosen driver opens from here.
}

void MainWin::CloseMainBack(bool) {
    ToolSerial->StopScanSerialDetect();
    ToolSerial->closePort();
    close();
}
