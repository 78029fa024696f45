#include "driverwindow.h"

#include "aboutbox.h"
#include "addonfunctionswin.h"
#include "blwin.h"
#include "frames.h"
#include "models.h"
#include "parameterops.h"
#include "startupread.h"
#include "productiondialog.h"
#include "resources.h"
#include "serialport.h"
#include "style.h"
#include "wirelogwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>

namespace {
// The connection indicator: a round light, green while enabled, red while disabled.
const char* const IndicatorStyle = R"(
QPushButton#btnConnectState {
    background-color: rgb(0, 190, 0);
    border: 1px solid #32414B;
    border-radius: 10px;
    padding: 0;
}
QPushButton#btnConnectState:disabled { background-color: rgb(220, 0, 0); }
)";
} // namespace

DriverWindow::DriverWindow(SerialPort& serialport, QWidget* parent)
    : QMainWindow(parent)
    , CurrentSerial(serialport) {
    // The model's form loads its images as it is built, right after this.
    initResources();
}

DriverWindow::~DriverWindow() = default;

void DriverWindow::begin(const FormWidgets& widgets, bool state, int commway) {
    w = widgets;
    setStyleSheet(commonStyleSheet() + QLatin1String(IndicatorStyle));
    w.labelMsgStatus->setFont(QFont(QStringLiteral("Arial"), 10));
    InitReadState = state;
    if (commway == commstate::Addressed) {
        CommState = commstate::Addressed;
    } else {
        CommState = commstate::Broadcast;
        InitReadState = true;
    }
    InitUI();
    SignalAndSlot();
    // The wire log and About join the end of the tool bar, so nothing of the form moves.
    QAction* wireLog = addWireLogAction(this, CurrentSerial, [this] {
        return modelInfo(model()).name + (isBroadcast() ? QStringLiteral(", broadcast mode") : QString());
    });
    QAction* about = addAboutAction(this);
    if (auto* bar = findChild<QToolBar*>()) bar->addActions({wireLog, about});
}

void DriverWindow::InitUI() {
    if (isBroadcast())
        enterBroadcastMode();
    else if (InitReadState)
        enterUndetectedMode();
    else
        enterDetectedMode();
}

void DriverWindow::SignalAndSlot() {
    connect(w.btnWriteRDMFeature, &QPushButton::released, this, &DriverWindow::slot_WriteDefaultLevel);
    connect(w.btnReadRDMFeature, &QPushButton::released, this, &DriverWindow::slot_ReadDefaultLevel);
    connect(w.btnWriteRDMAddr, &QPushButton::released, this, &DriverWindow::slot_WriteRDMAddr);
    connect(w.btnReadRDMAddr, &QPushButton::released, this, &DriverWindow::slot_ReadRDMAddr);
    connect(w.btnCurrentPrgramming, &QPushButton::released, this, &DriverWindow::slot_CurrentProgram);
    connect(w.btnCurrentPrgrammingRead, &QPushButton::released, this, &DriverWindow::slot_CurrentProgramRead);
    connect(w.btnOTP, &QPushButton::released, this, &DriverWindow::slot_WriteOTP);
    connect(w.btnOTPRead, &QPushButton::released, this, &DriverWindow::slot_ReadOTP);
    connect(w.actionSaveprofile, &QAction::triggered, this, &DriverWindow::slot_actionsavedConfig);
    connect(w.actionLoad, &QAction::triggered, this, &DriverWindow::slot_actionloadconfig);
    addProductionAction();
    // The slider and the spin box show one level; each follows the other only when they differ,
    // so the two never echo each other.
    connect(w.horizontalSliderLevel, &QSlider::valueChanged, this, [this](int v) {
        if (w.spinDimminglevel->value() != v) w.spinDimminglevel->setValue(v);
    });
    connect(w.spinDimminglevel, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (w.horizontalSliderLevel->value() != v) w.horizontalSliderLevel->setValue(v);
    });
    connect(w.btnDimming, &QPushButton::released, this, &DriverWindow::slot_Dim);
    connect(w.btnAddonFunctions, &QPushButton::released, this, &DriverWindow::slot_AddonFunction);
    connect(w.btnConfig, &QPushButton::released, this, &DriverWindow::slot_BL);
    connectModelWidgets();
}

void DriverWindow::closeEvent(QCloseEvent* event) {
    emit SigClose(true);
    QMainWindow::closeEvent(event);
}

void DriverWindow::ToolDisconnected(bool state) {
    if (state) return;
    // A hidden window is never shown again. What its operations still had to send (a retry,
    // the rest of the start-up read), or what a box still open on it starts, would reach
    // whichever driver is plugged in next.
    toolLost = true;
    cancelChains(this);
    hide();
}

void DriverWindow::showStatus(const QString& text) {
    w.labelMsgStatus->setText(text);
}

void DriverWindow::setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

void DriverWindow::makeUsable(const QVector<QWidget*>& widgets) {
    for (QWidget* widget : widgets)
        if (!held.contains(widget)) widget->setEnabled(true);
}

void DriverWindow::showIn(QSpinBox* box, int value) {
    box->setValue(value); // the spin box keeps it within its range
}

void DriverWindow::showIn(QLineEdit* edit, int value) {
    edit->setText(QString::number(value));
}

void DriverWindow::holdButtons(ParameterButtons buttons, bool writing) {
    QPushButton* button = writing ? buttons.write : buttons.read;
    held.insert(button);
    button->setEnabled(false);
    button->setText(writing ? QStringLiteral("Writing") : QStringLiteral("Reading"));
}

void DriverWindow::releaseButtons(ParameterButtons buttons, bool writing) {
    QPushButton* button = writing ? buttons.write : buttons.read;
    held.remove(button);
    button->setEnabled(true);
    button->setText(writing ? QStringLiteral("Write") : QStringLiteral("Read"));
}

void DriverWindow::writeParameter(ParameterButtons buttons, const QString& name, int channel, int value,
                                  const ParameterTexts& texts) {
    // In broadcast mode many drivers answer at once or none does, so a write's outcome says
    // nothing: it reports the broadcast text either way.
    const bool broadcast = isBroadcast();
    OpHooks hooks;
    hooks.done = [this, text = broadcast ? texts.broadcast : texts.success](const Item&, qint64) {
        showStatus(text);
    };
    hooks.missed = [this, text = broadcast ? texts.broadcast : texts.failure](const Item&) { showStatus(text); };
    runParameter(buttons, true, texts.start,
                 parameterWrite(model(), *findParameter(model(), name), channel, value, broadcast, hooks));
}

void DriverWindow::readParameter(ParameterButtons buttons, const QString& name, int channel,
                                 const ParameterTexts& texts, std::function<void(int value)> show) {
    OpHooks hooks;
    hooks.done = [this, show, text = texts.success](const Item&, qint64 value) {
        show(int(value));
        showStatus(text);
    };
    hooks.missed = [this, text = texts.failure](const Item&) { showStatus(text); };
    runParameter(buttons, false, texts.start, parameterRead(model(), *findParameter(model(), name), channel, hooks));
}

void DriverWindow::runParameter(ParameterButtons buttons, bool writing, const QString& startText, Chain chain) {
    if (toolLost) return;
    holdButtons(buttons, writing);
    showStatus(startText);
    chain.finished = [this, buttons, writing](bool) { releaseButtons(buttons, writing); };
    run(std::move(chain));
}

void DriverWindow::run(Chain chain) {
    runChain(CurrentSerial, CMDType, std::move(chain), this);
}

QString DriverWindow::startupRetryText(const Item& item, int state) const {
    return item.announced && state == OPStateRetryPending ? QString::fromLatin1(RetryWaitText) : QString();
}

void DriverWindow::startInitialRead() {
    ReadError = 0;
    OpHooks hooks;
    hooks.retrying = [this](const Item& item, int state) {
        startupRowTouched(item);
        const QString text = startupRetryText(item, state);
        if (!text.isEmpty()) showStatus(text);
    };
    hooks.done = [this](const Item& item, qint64 value) {
        startupRowTouched(item);
        showStartupValue(item, int(value));
        startupRowOver(item);
    };
    hooks.missed = [this](const Item& item) {
        startupRowTouched(item);
        if (item.counted) ReadError = 1;
        startupFallback(item);
        startupRowOver(item);
    };
    Chain chain = startupRead(model(), hooks);
    chain.finished = [this](bool) { finishInitialRead(); };
    run(std::move(chain));
}

void DriverWindow::finishInitialRead() {
    makeUsable({w.btnDimming, w.btnAddonFunctions, w.btnConfig});
    showStatus(ReadError == 1 ? QStringLiteral("Part of the parameters read failed.")
                              : QStringLiteral("Read information successfully."));
}

void DriverWindow::showNtcType(int type) {
    w.cbNTCType->setCurrentIndex(type == 0 ? 0 : 1);
}

void DriverWindow::ntcTypeUnknown() {
    w.cbNTCType->setCurrentIndex(0);
    w.cbNTCType->setEnabled(false);
}

void DriverWindow::slot_Dim() {
    showStatus(QStringLiteral("Send dimming command."));
    CurrentSerial.writeDirect(frames::CMDToolDimming(w.spinDimminglevel->value()));
}

void DriverWindow::slot_AddonFunction() {
    WinAddon.reset(); // a new dialog each time, from the form's defaults
    WinAddon =
        std::make_unique<AddonFunctionsWin>(CurrentSerial, modelInfo(model()).addonCode, CommState, this);
    WinAddon->exec();
}

void DriverWindow::addProductionAction() {
    auto* action = new QAction(QStringLiteral("Production"), this);
    action->setObjectName(QStringLiteral("actionProduction"));
    // A broadcast reaches every driver at once and is never read back: there is no one driver
    // to program and judge.
    action->setVisible(!isBroadcast());
    for (QToolBar* bar : findChildren<QToolBar*>())
        if (bar->actions().contains(w.actionLoad)) bar->addAction(action);
    connect(action, &QAction::triggered, this, &DriverWindow::slot_Production);
}

void DriverWindow::slot_Production() {
    // The dialog is modal to this window, so a running one is never replaced under its run.
    if (WinProduction && WinProduction->running()) return;
    WinProduction = std::make_unique<ProductionDialog>(
        CurrentSerial, model(), [this](const QString& name) { return profileValueOf(name); }, this);
    WinProduction->show();
}

void DriverWindow::slot_BL() {
    WinBl.reset();
    WinBl = std::make_unique<BLWin>(CurrentSerial, modelInfo(model()).firmwareCode, this);
    WinBl->exec();
}
