#include "driverwindow.h"

#include "ack.h"
#include "addonfunctionswin.h"
#include "blwin.h"
#include "frames.h"
#include "productiondialog.h"
#include "resources.h"
#include "serialport.h"
#include "style.h"
#include "timing.h"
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

using Next = Operation::Next;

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

DriverWindow::DriverWindow(SerialPort& serialport, DialogCodes codes, QWidget* parent)
    : QMainWindow(parent)
    , CurrentSerial(serialport)
    , codes(codes) {
    // The model's form loads its images as it is built, right after this.
    initResources();
}

DriverWindow::~DriverWindow() = default;

void DriverWindow::begin(const FormWidgets& widgets, QVector<ParamOp> ops, bool state, int commway) {
    w = widgets;
    operations = std::move(ops);
    setStyleSheet(commonStyleSheet() + QLatin1String(IndicatorStyle));
    w.labelMsgStatus->setFont(QFont(QStringLiteral("Arial"), 10));
    InitReadState = state;
    if (commway == 0) {
        CommState = 0;
    } else {
        CommState = 1;
        InitReadState = true;
    }
    InitUI();
    SignalAndSlot();
    // The wire log joins the end of the tool bar, so nothing of the form moves.
    QAction* wireLog = addWireLogAction(this, CurrentSerial, [this] {
        static const char* const names[] = {"DRELVO-TX3", "DRELVO-TX2", "DRELVO-TX1"};
        return QString::fromLatin1(names[int(model())]) +
               (CommState == 1 ? QStringLiteral(", broadcast mode") : QString());
    });
    if (auto* bar = findChild<QToolBar*>()) bar->addAction(wireLog);
}

void DriverWindow::InitUI() {
    if (CommState == 1)
        enterBroadcastMode();
    else if (InitReadState)
        enterUndetectedMode();
    else
        enterDetectedMode();
}

void DriverWindow::SignalAndSlot() {
    for (const ParamOp& op : operations)
        connect(op.starter(), &QPushButton::released, this, [this, op] { runParameterOperation(op); });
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
    for (Operation* op : findChildren<Operation*>(QString(), Qt::FindDirectChildrenOnly))
        op->cancel();
    hide();
}

void DriverWindow::showStatus(const QString& text) {
    w.labelMsgStatus->setText(text);
}

void DriverWindow::setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

void DriverWindow::makeUsable(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets)
        if (!held.contains(widget)) widget->setEnabled(true);
}

bool DriverWindow::showIn(QSpinBox* box, std::optional<int> value) {
    if (!value) return false;
    box->setValue(*value); // the spin box keeps it within its range
    return true;
}

bool DriverWindow::showIn(QLineEdit* edit, std::optional<int> value) {
    if (!value) return false;
    edit->setText(QString::number(*value));
    return true;
}

void DriverWindow::holdButtons(const ParamOp& op) {
    QPushButton* button = op.starter();
    held.insert(button);
    button->setEnabled(false);
    button->setText(op.kind == ParamOp::Write ? QStringLiteral("Writing") : QStringLiteral("Reading"));
}

void DriverWindow::releaseButtons(const ParamOp& op) {
    QPushButton* button = op.starter();
    held.remove(button);
    button->setEnabled(true);
    button->setText(op.kind == ParamOp::Write ? QStringLiteral("Write") : QStringLiteral("Read"));
}

void DriverWindow::runParameterOperation(const ParamOp& op) {
    if (toolLost) return;
    holdButtons(op);
    showStatus(op.startText);
    const QByteArray frame = op.frame();
    // In broadcast mode many drivers answer at once or none does, so a write's outcome says
    // nothing: it reports the broadcast text either way.
    const bool broadcast = CommState == 1 && op.kind == ParamOp::Write;
    Operation::Step step;
    step.tag = op.tag;
    step.frame = [frame] { return frame; };
    step.wait = op.wait;
    step.onAcked = [this, op, broadcast](const QByteArray& answer) {
        if (broadcast) {
            showStatus(op.broadcastText);
            return Next::finish();
        }
        if (op.show && !op.show(answer)) return Next::fail();
        showStatus(op.successText);
        return Next::finish();
    };
    step.onFailed = [this, op, broadcast] {
        showStatus(broadcast ? op.broadcastText : op.failureText);
        return Next::finish();
    };
    auto* operation = new Operation(CurrentSerial, CMDType, {step}, this);
    connect(operation, &Operation::finished, this, [this, op] { releaseButtons(op); });
    operation->start();
}

void DriverWindow::runOperation(const Operation::Step& step) {
    if (toolLost) return;
    (new Operation(CurrentSerial, CMDType, {step}, this))->start();
}

void DriverWindow::startInitialRead(const QVector<ReadStep>& steps) {
    auto* operation = new Operation(CurrentSerial, CMDType, operationSteps(steps), this);
    connect(operation, &Operation::finished, this, &DriverWindow::finishInitialRead);
    ReadError = 0;
    operation->start(0, timing().stepPauseMs);
}

QVector<Operation::Step> DriverWindow::operationSteps(const QVector<ReadStep>& steps) {
    QVector<Operation::Step> chain;
    const int pauseMs = timing().stepPauseMs;
    for (int i = 0; i < steps.size(); ++i) {
        const ReadStep s = steps.at(i);
        const auto go = [count = steps.size(), pause = s.pause ? pauseMs : 0](int index) {
            return index < count ? Next::step(index, pause) : Next::finish(pause);
        };
        Operation::Step step;
        step.tag = s.tag;
        step.frame = [frame = s.frame] { return frame; };
        step.wait = s.wait;
        step.onRetry = [this, s](int state) {
            if (s.onEveryState) s.onEveryState();
            const QString& text = state == OPStateRetryPending ? s.pendingText : s.retryingText;
            if (!text.isEmpty()) showStatus(text);
        };
        step.onAcked = [s, go, i](const QByteArray& answer) {
            if (s.onEveryState) s.onEveryState();
            int next = i + 1;
            if (s.onBranch) {
                const std::optional<int> to = s.onBranch(answer);
                if (!to) return Next::fail();
                next = *to;
            } else if (s.onApply && !s.onApply(answer)) {
                return Next::fail();
            }
            if (s.onDone) s.onDone();
            return go(next);
        };
        step.onFailed = [this, s, go, i] {
            if (s.onEveryState) s.onEveryState();
            if (s.counts) ReadError = 1;
            if (s.onFallback) s.onFallback();
            if (s.onDone) s.onDone();
            return go(s.failureNext.value_or(i + 1));
        };
        chain << step;
    }
    return chain;
}

void DriverWindow::finishInitialRead() {
    makeUsable({w.btnDimming, w.btnAddonFunctions, w.btnConfig});
    showStatus(ReadError == 1 ? QStringLiteral("Part of the parameters read failed.")
                              : QStringLiteral("Read information successfully."));
}

ReadStep DriverWindow::ntcTypeStep() {
    return ReadStep(QStringLiteral("CMDReadNTCType"), frames::CMDReadNTCType(), 10)
        .retryTexts(QString::fromLatin1(RetryWaitText))
        .uncounted()
        .applies([this](const QByteArray& answer) {
            const std::optional<int> type = ack::u8(answer);
            if (!type) return false;
            w.cbNTCType->setCurrentIndex(*type == 0 ? 0 : 1);
            return true;
        })
        .fallsBack([this] {
            w.cbNTCType->setCurrentIndex(0);
            w.cbNTCType->setEnabled(false);
        });
}

void DriverWindow::slot_Dim() {
    showStatus(QStringLiteral("Send dimming command."));
    CurrentSerial.writeDirect(frames::CMDToolDimming(w.spinDimminglevel->value()));
}

void DriverWindow::slot_AddonFunction() {
    WinAddon.reset(); // a new dialog each time, from the form's defaults
    WinAddon = std::make_unique<AddonFunctionsWin>(CurrentSerial, codes.addon, CommState, this);
    WinAddon->exec();
}

void DriverWindow::addProductionAction() {
    auto* action = new QAction(QStringLiteral("Production"), this);
    action->setObjectName(QStringLiteral("actionProduction"));
    // A broadcast reaches every driver at once and is never read back: there is no one driver
    // to program and judge.
    action->setVisible(CommState == 0);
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
    WinBl = std::make_unique<BLWin>(CurrentSerial, codes.firmware, this);
    WinBl->exec();
}
