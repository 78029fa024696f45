#include "mainwin.h"

#include "driverwindow.h"
#include "modelwindows.h"
#include "resources.h"
#include "routing.h"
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
    const Ui_DialogScanForDrivers& dialog = *ScanWin->uiScanDriverType;
    // A press of "Detect" has just become "Detecting..." in the dialog's own handler.
    if (dialog.ButtonDriverType->text() != QLatin1String("OK")) return;
    ScanWin->hide();
    const int commway = dialog.checkBoxCommWay->checkState();
    const Route route = routeFor(ScanWin->DriverType, dialog.ComBoxDriverType->currentIndex());
    std::unique_ptr<DriverWindow>& slot = windows[route.window];
    slot = makeModelWindow(route.window, *ToolSerial, route.skipRead, commway);
    current = slot.get();
    connect(ToolSerial.get(), &SerialPort::SigConnectedState, current, &DriverWindow::ToolDisconnected);
    connect(current, &DriverWindow::SigClose, ScanWin.get(), &QWidget::close);
    current->show();
}

void MainWin::CloseMainBack(bool) {
    ToolSerial->StopScanSerialDetect();
    ToolSerial->closePort();
    close();
}
