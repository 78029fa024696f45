#include "winscandriver.h"

#include "aboutbox.h"
#include "chain.h"
#include "frames.h"
#include "logline.h"
#include "openfailure.h"
#include "productindex.h"
#include "prompts.h"
#include "resources.h"
#include "serialport.h"
#include "style.h"
#include "timing.h"
#include "ui_ScanForDrivers_ui.h"
#include "wirelogwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>

namespace {
const QString ButtonDetect = QStringLiteral("Detect");
const QString ButtonDetecting = QStringLiteral("Detecting...");
const QString ButtonOK = QStringLiteral("OK");
const QString TagProductIndex = QStringLiteral("ReadProductIndex");
const QString TagBootloaderCheck = QStringLiteral("CheckBootloaderMode");
} // namespace

WinScanDriver::WinScanDriver(SerialPort& port, QWidget* parent)
    : QDialog(parent)
    , uiScanDriverType(std::make_unique<Ui_DialogScanForDrivers>())
    , DriverType(DriverNotDetected)
    , CurrentSerial(port)
    , endOfRun([] { QCoreApplication::exit(0); }) {
    initResources();
    uiScanDriverType->setupUi(this);
    setStyleSheet(commonStyleSheet());
    InitUI();
    connect(uiScanDriverType->checkBoxCommWay, &QCheckBox::stateChanged, this,
            &WinScanDriver::slot_checkboxCommway);
    connect(uiScanDriverType->ButtonDriverType, &QPushButton::released, this,
            &WinScanDriver::slot_DetectDriverState);
    addWireLogEntry();
}

void WinScanDriver::addWireLogEntry() {
    QAction* wireLog = addWireLogAction(this, CurrentSerial, [this] { return detectedModel(); });
    QAction* about = addAboutAction(this);
    // The form is full: the wire log and About are offered in the log view's own menu, and by
    // Ctrl+L and F1.
    QTextBrowser* log = uiScanDriverType->textBrowserLog;
    log->setToolTip(QStringLiteral("Right-click or Ctrl+L: the wire log; F1: About"));
    log->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(log, &QWidget::customContextMenuRequested, this, [log, wireLog, about](const QPoint& at) {
        std::unique_ptr<QMenu> menu(log->createStandardContextMenu(at));
        menu->addSeparator();
        menu->addAction(wireLog);
        menu->addAction(about);
        menu->exec(log->viewport()->mapToGlobal(at));
    });
}

QString WinScanDriver::detectedModel() const {
    const QString chosen = uiScanDriverType->ComBoxDriverType->currentText();
    switch (DriverType) {
    case DriverTX3:
    case DriverTX2:
    case DriverTX1:
        return chosen + QStringLiteral(" (detected)");
    case DriverInBootloader:
        return QStringLiteral("a driver in update mode");
    case DriverNotRecognised:
        return QStringLiteral("not recognised; chosen: ") + chosen;
    default:
        return QStringLiteral("not detected");
    }
}

WinScanDriver::~WinScanDriver() = default;

void WinScanDriver::InitUI() {
    Ui_DialogScanForDrivers& ui = *uiScanDriverType;
    ui.ComBoxDriverType->setEnabled(false);
    ui.btnStateToolConnected->setEnabled(false);
    ui.btnStateDriverConnected->setEnabled(false);
    ui.btnStateDriverType->setEnabled(false);
    ui.ButtonDriverType->setEnabled(false);
    ui.textBrowserLog->clear();
    DriverType = DriverNotDetected;
    ui.ButtonDriverType->setText(ui.checkBoxCommWay->isChecked() ? ButtonOK : ButtonDetect);
}

void WinScanDriver::DisplayInfo(const QString& msg) {
    // Inserted as plain text: a port name is never taken for markup.
    QTextBrowser* log = uiScanDriverType->textBrowserLog;
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    if (!log->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(logLine(QTime::currentTime(), msg));
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}

void WinScanDriver::logPort(const QString& name, const QString& text) {
    DisplayInfo(QStringLiteral("Port: ") + name + QLatin1Char(' ') + text);
}

void WinScanDriver::ScanToolConnected() {
    if (!CurrentSerial.isWatcherRunning()) {
        DisplayInfo(QStringLiteral("Serial scan thread has been closed."));
        return;
    }
    DisplayInfo(QStringLiteral("Start scan all connected ports."));
    const QStringList names = CurrentSerial.listedPorts();
    // A port that refused the account, and why: what the user is told to do about it.
    QString deniedPort;
    OpenFailure denial;
    for (const QString& name : names) {
        DisplayInfo(QStringLiteral("Start detect port: ") + name);
        // A port that will not open says why, in the system's terms; one that fails after
        // opening is passed over without another line.
        if (!CurrentSerial.openPort(name)) {
            const OpenFailure failure = CurrentSerial.openFailure();
            logPort(name,
                    QStringLiteral("can not be opened: ") + describeOpenFailure(failure) + QLatin1Char('.'));
            if (failure.kind == OpenFailure::NoAccess) {
                deniedPort = name;
                denial = failure;
            }
            continue;
        }
        if (!CurrentSerial.discardInput() || !CurrentSerial.writeDirect(frames::CMDCheckTool())) continue;
        QThread::msleep(timing().toolAnswerWaitMs);
        const QByteArray answer = CurrentSerial.readArrived();
        if (answer.isEmpty()) {
            logPort(name, QStringLiteral("response time out."));
            CurrentSerial.closePort();
        } else if (quint8(answer.at(0)) == 1) {
            logPort(name, QStringLiteral("has been detected successfully"));
            uiScanDriverType->btnStateToolConnected->setEnabled(true);
            uiScanDriverType->ButtonDriverType->setEnabled(true);
            DisplayInfo(QStringLiteral("Please detect the driver state firstly."));
            return;
        } else {
            logPort(name, QStringLiteral("response error."));
            CurrentSerial.closePort();
        }
    }
    DisplayInfo(QStringLiteral("Can not find the tool."));
    if (!deniedPort.isEmpty()) adviseSerialAccess(deniedPort, denial);
}

void WinScanDriver::adviseSerialAccess(const QString& port, const OpenFailure& failure) {
    // Once a run: the scan comes again on every change of the port list, and the advice
    // changes nothing until the user has logged in again.
    if (accessAdviceGiven) return;
    accessAdviceGiven = true;
    tip(this, serialAccessAdvice(devicePath(port), failure, loginName()));
}

void WinScanDriver::slot_DetectDriverState() {
    if (uiScanDriverType->ButtonDriverType->text() != ButtonDetect) return;
    uiScanDriverType->ButtonDriverType->setText(ButtonDetecting);
    uiScanDriverType->ButtonDriverType->setEnabled(false);
    ScanDriverState();
}

void WinScanDriver::ScanDriverState() {
    DisplayInfo(QStringLiteral("Start check if the driver has been connected."));
    uiScanDriverType->btnStateDriverConnected->setEnabled(false);
    uiScanDriverType->btnStateDriverType->setEnabled(false);
    DriverType = DriverNotDetected;

    // One detection at a time: a new one replaces whatever is left of the one before.
    cancelChains(this);
    ChainStep productIndex = chainRow(TagProductIndex, frames::CMDReadProductIndex, 10,
                                      [this](const QByteArray& ack) { return productIndexRead(ack); });
    productIndex.retrying = [this](int state) { logRetry(state); };
    productIndex.failed = [this] { return productIndexFailed(); };
    ChainStep bootloaderCheck = chainRow(TagBootloaderCheck, frames::CMDCheckBootloaderMode, 10,
                                         [this](const QByteArray&) { return bootloaderFound(); });
    bootloaderCheck.retrying = productIndex.retrying;
    bootloaderCheck.failed = [this] { return bootloaderCheckFailed(); };
    Chain detection;
    detection.steps << productIndex << bootloaderCheck;
    runChain(CurrentSerial, CMDType, detection, this);
}

void WinScanDriver::logRetry(int state) {
    if (state == OPStateRetryPending)
        DisplayInfo(QStringLiteral("First reading failed. And wait 3s to try again."));
    else if (state == OPStateRetrying)
        DisplayInfo(QStringLiteral("Try reading again."));
}

Flow WinScanDriver::productIndexRead(const QByteArray& ack) {
    const std::optional<ProductDecoding> decoded = decodeProductIndex(ack);
    if (!decoded) return Flow::unusable();
    Ui_DialogScanForDrivers& ui = *uiScanDriverType;
    ui.ButtonDriverType->setText(ButtonOK);
    DriverType = decoded->driverType;
    for (const QString& line : decoded->log)
        DisplayInfo(line);
    ui.ComBoxDriverType->setCurrentIndex(decoded->comboIndex);
    ui.btnStateDriverConnected->setEnabled(true);
    ui.btnStateDriverType->setEnabled(true);
    ui.ComBoxDriverType->setEnabled(true);
    ui.ButtonDriverType->setEnabled(true);
    return Flow::done();
}

Flow WinScanDriver::productIndexFailed() {
    DisplayInfo(QStringLiteral("All drivers are not in normal mode."));
    DisplayInfo(QStringLiteral("Start to check if the driver is in updating mode."));
    return Flow::next();
}

Flow WinScanDriver::bootloaderFound() {
    Ui_DialogScanForDrivers& ui = *uiScanDriverType;
    DriverType = DriverInBootloader;
    DisplayInfo(QStringLiteral("The driver is in update mode."));
    ui.btnStateDriverConnected->setEnabled(true);
    ui.ComBoxDriverType->setCurrentIndex(ModelIndexTX3);
    ui.ComBoxDriverType->setEnabled(true);
    ui.ButtonDriverType->setEnabled(true);
    ui.ButtonDriverType->setText(ButtonOK);
    return Flow::done();
}

Flow WinScanDriver::bootloaderCheckFailed() {
    Ui_DialogScanForDrivers& ui = *uiScanDriverType;
    DisplayInfo(QStringLiteral("Can not check the driver type."));
    DisplayInfo(QStringLiteral("Please choose the driver manually."));
    ui.ComBoxDriverType->setEnabled(true);
    ui.ButtonDriverType->setEnabled(true);
    ui.ButtonDriverType->setText(ButtonOK);
    return Flow::fail();
}

void WinScanDriver::slot_checkboxCommway(int state) {
    Ui_DialogScanForDrivers& ui = *uiScanDriverType;
    if (state == Qt::Unchecked) {
        ui.ButtonDriverType->setText(ButtonDetect);
        ui.ComBoxDriverType->setEnabled(false);
        DisplayInfo(QStringLiteral("Please detect the driver state firstly."));
    } else {
        ui.ButtonDriverType->setText(ButtonOK);
        ui.ComBoxDriverType->setEnabled(true);
        DisplayInfo(QStringLiteral("Configure the GUI into broadcast way."));
        DisplayInfo(QStringLiteral("Please choose the driver type manually."));
    }
}

void WinScanDriver::slotToolDisconnect(bool) {
    show();
    // A detection still waiting on the lost tool must not touch the fresh dialog.
    cancelChains(this);
    InitUI();
    logPort(CurrentSerial.portName(), QStringLiteral("has been removed."));
    CurrentSerial.closePort();
    QThread::msleep(timing().rescanPauseMs);
    ScanToolConnected();
}

void WinScanDriver::closeEvent(QCloseEvent* event) {
    event->accept();
    emit SigCloseWin(true);
    endOfRun();
}

void WinScanDriver::reject() {
    close();
}
