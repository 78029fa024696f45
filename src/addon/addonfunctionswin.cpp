#include "addonfunctionswin.h"

#include "addonvalues.h"
#include "commstate.h"
#include "models.h"
#include "resources.h"
#include "serialport.h"
#include "style.h"
#include "ui_ExtraFunctions.h"

AddonFunctionsWin::AddonFunctionsWin(SerialPort& serialport, int type, int commway, QWidget* parent)
    : QDialog(parent)
    , CurrentSerial(serialport)
    , GUIType(type)
    , CommState(commway)
    , ui(std::make_unique<Ui_Form>()) {
    initResources();
    ui->setupUi(this);
    setStyleSheet(commonStyleSheet());

    cloHour = {ui->spinBoxCLOHour1, ui->spinBoxCLOHour2, ui->spinBoxCLOHour3, ui->spinBoxCLOHour4,
               ui->spinBoxCLOHour5, ui->spinBoxCLOHour6, ui->spinBoxCLOHour7, ui->spinBoxCLOHour8};
    cloPercent = {ui->spinBoxCLOPercent1, ui->spinBoxCLOPercent2, ui->spinBoxCLOPercent3,
                  ui->spinBoxCLOPercent4, ui->spinBoxCLOPercent5, ui->spinBoxCLOPercent6,
                  ui->spinBoxCLOPercent7, ui->spinBoxCLOPercent8};
    counterField = {ui->lineEditCLOCurrentTimes1, ui->lineEditCLOCurrentTimes2, ui->lineEditCLOCurrentTimes3};
    stdTime = {ui->timeEditSTDTime1, ui->timeEditSTDTime2, ui->timeEditSTDTime3, ui->timeEditSTDTime4,
               ui->timeEditSTDTime5};
    stdPercent = {ui->spinBoxSTDPercent1, ui->spinBoxSTDPercent2, ui->spinBoxSTDPercent3,
                  ui->spinBoxSTDPercent4, ui->spinBoxSTDPercent5};
    stdFade = {ui->spinBoxSTDFadeTime1, ui->spinBoxSTDFadeTime2, ui->spinBoxSTDFadeTime3,
               ui->spinBoxSTDFadeTime4, ui->spinBoxSTDFadeTime5};
    readButtons = {ui->btnReadCLO, ui->btnReadCLOCurrentTime_2, ui->btnReadSTDMode, ui->btnReadSTD};

    InitUI();
    CreatCLOChart();
    CreatSTDChart();
    SignalAndSlot();
    setStatus(QStringLiteral("Add-on functions"));
}

AddonFunctionsWin::~AddonFunctionsWin() {
    stopOperations(); // before the operations go with the children: their retries go too
}

void AddonFunctionsWin::InitUI() {
    for (QLineEdit* field : counterField)
        field->setReadOnly(false);
    for (QSpinBox* box : cloPercent)
        box->setMinimum(50);
    // An hour box gives its time when the user has finished with it (Enter, leaving the box, a
    // step of the arrows), not at every keystroke: the minimum chain would hold each digit
    // typed to the time before it. A time typed below that one ends at it, as stepping does.
    for (QSpinBox* box : cloHour) {
        box->setKeyboardTracking(false);
        box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }
    // Enter ends the editing of a field; it presses no button (a dialog would press its
    // default one, and a read would overwrite what was just typed).
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    // Row n + 1 shows the counter of channel number n, where the model has that channel, under
    // the name the model gives the channel: the two-channel driver's second channel is channel
    // number 2, shown in the third row as "CH2".
    const std::array<QVector<QWidget*>, 3> rows{QVector<QWidget*>{ui->label_69, ui->lineEditCLOCurrentTimes1, ui->label_51},
                                                QVector<QWidget*>{ui->label_71, ui->lineEditCLOCurrentTimes2, ui->label_75},
                                                QVector<QWidget*>{ui->label_73, ui->lineEditCLOCurrentTimes3, ui->label_78}};
    const QVector<int> channels = counterChannels(GUIType);
    for (int n = 0; n < int(rows.size()); ++n) {
        const int k = channels.indexOf(n);
        if (k < 0) {
            for (QWidget* w : rows[size_t(n)])
                w->hide();
        } else if (k != n) {
            static_cast<QLabel*>(rows[size_t(n)].first())->setText(QStringLiteral("CH%1 current time").arg(k + 1));
        }
    }

    // Broadcast mode reads nothing: its Read buttons are disabled here and stay so.
    for (QWidget* button : readButtons)
        setUsable(button, true);
}

void AddonFunctionsWin::SignalAndSlot() {
    ui->spinBoxCLOHour1->setEnabled(false);

    connect(&CurrentSerial, &SerialPort::SigConnectedState, this, &AddonFunctionsWin::ToolDisconnected);
    // However the dialog is closed, what it started stops with it.
    connect(this, &QDialog::finished, this, &AddonFunctionsWin::stopOperations);

    for (int i = 1; i < int(cloHour.size()); ++i)
        connect(cloHour[i], qOverload<int>(&QSpinBox::valueChanged), this,
                &AddonFunctionsWin::Slot_CLOParameterValueChanged);
    for (QSpinBox* box : cloPercent)
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this,
                &AddonFunctionsWin::Slot_CLOParameterValueChanged);
    connect(ui->btnReadCLO, &QPushButton::released, this, &AddonFunctionsWin::slot_ReadCLO);
    connect(ui->btnWriteCLO, &QPushButton::released, this, &AddonFunctionsWin::slot_WriteCLO);
    connect(ui->btnReadCLOCurrentTime_2, &QPushButton::released, this,
            &AddonFunctionsWin::slot_ReadCurrentTime);
    connect(ui->btnWriteCLOCurrentTime, &QPushButton::released, this,
            &AddonFunctionsWin::slot_WriteCLOCurrentTime);
    connect(ui->btnCLOEnable, &QPushButton::released, this, &AddonFunctionsWin::slot_EnableCLO);
    connect(ui->btnCLODisable, &QPushButton::released, this, &AddonFunctionsWin::slot_DisableCLO);

    for (QTimeEdit* edit : stdTime)
        connect(edit, &QTimeEdit::timeChanged, this, &AddonFunctionsWin::Slot_STDTimeChange);
    for (QSpinBox* box : stdPercent)
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &AddonFunctionsWin::Slot_STDTimeChange);
    connect(ui->ComBoxSTDMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &AddonFunctionsWin::SetSTDCurve);
    connect(ui->btnReadSTDMode, &QPushButton::released, this, &AddonFunctionsWin::slot_ReadSTDMode);
    connect(ui->btnWriteSTDMode, &QPushButton::released, this, &AddonFunctionsWin::slot_WriteSTDMode);
    connect(ui->btnReadSTD, &QPushButton::released, this, &AddonFunctionsWin::slot_ReadSTDData);
    connect(ui->btnWriteSTD, &QPushButton::released, this, &AddonFunctionsWin::slot_WriteSTDPara);
}

void AddonFunctionsWin::ToolDisconnected(bool state) {
    if (state) return;
    stopOperations();
    close();
}

void AddonFunctionsWin::stopOperations() {
    closing = true;
    cancelChains(this);
}

void AddonFunctionsWin::setStatus(const QString& text) {
    ui->LabelStatus->setText(text);
}

void AddonFunctionsWin::setUsable(QWidget* w, bool on) {
    w->setEnabled(on && !(CommState == commstate::Broadcast && readButtons.contains(w)));
}

void AddonFunctionsWin::run(const QString& startText, const QVector<QWidget*>& group, Chain chain) {
    if (closing) return;
    setStatus(startText);
    for (QWidget* w : group)
        w->setEnabled(false);
    runChain(CurrentSerial, CMDType, std::move(chain), this);
}

DriverModel AddonFunctionsWin::addonModel() const {
    return modelByAddonCode(GUIType).value_or(DriverModel::TX3);
}

int AddonFunctionsWin::stdModeIndex() const {
    return ui->ComBoxSTDMode->currentIndex();
}
