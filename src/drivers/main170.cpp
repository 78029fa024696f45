/*
 * Binds the single-channel form to the shared window logic: button presses become parameter
 * operations, and the start-up read fills the form row by row. A press passes its button pair, a
 * parameter name, channel 0 and the status texts to writeParameter() or readParameter(), and the
 * pair stays held while the operation runs. During the start-up read a row either shows its value
 * or leaves a fallback, and its buttons become usable once it is over. The held set, shared with
 * the base class, keeps the two paths from enabling each other's buttons.
 */
#include "main170.h"

#include "entries.h"
#include "parameters.h"
#include "serialport.h"
#include "ui_mainwindow170.h"

#include <QHash>


// setupUi() has to come first, because formWidgets() copies the widget pointers it creates.
// begin() runs from this constructor's body and not from the base constructor: only here do
// virtual calls such as model() and the start modes reach this class's overrides.
MainWin170::MainWin170(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : DriverWindow(serialport, parent)
    , ui(std::make_unique<Form170::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), state, commway);
}

// Defined here, where the form class is complete; the header only declares it, and unique_ptr
// needs the full type to delete it. The widgets themselves are children of the window and go with
// it.
MainWin170::~MainWin170() = default;

void MainWin170::slot_WriteDefaultLevel() {
    writeParameter({ui->btnWriteRDMFeature, ui->btnReadRDMFeature}, QStringLiteral("level"), 0,
                   ui->spinDefaultlevel->value(),
                   {QStringLiteral("Write DMX512 default level."),
                    QStringLiteral("Write DMX512 default level successfully."),
                    QStringLiteral("Write DMX512 default level failed."),
                    QStringLiteral("Write default level in broadcast way.")});
}

void MainWin170::slot_ReadDefaultLevel() {
    // Read texts leave the broadcast entry empty, as the read buttons are off in that mode.
    readParameter({ui->btnWriteRDMFeature, ui->btnReadRDMFeature}, QStringLiteral("level"), 0,
                  {QStringLiteral("Read DMX512 default level."),
                   QStringLiteral("Read DMX512 default level successfully."),
                   QStringLiteral("Read DMX512 default level failed.")},
                  [this](int level) { showIn(ui->spinDefaultlevel, level); });
}

void MainWin170::slot_WriteRDMAddr() {
    writeParameter({ui->btnWriteRDMAddr, ui->btnReadRDMAddr}, QStringLiteral("address"), 0,
                   ui->spinBoxAddress->value(),
                   {QStringLiteral("Write DMX512 address."), QStringLiteral("Write DMX512 address successfully."),
                    QStringLiteral("Write DMX512 address failed."),
                    QStringLiteral("Write DMX512 address in broadcast way.")});
}

void MainWin170::slot_ReadRDMAddr() {
    readParameter({ui->btnWriteRDMAddr, ui->btnReadRDMAddr}, QStringLiteral("address"), 0,
                  {QStringLiteral("Read DMX512 address."), QStringLiteral("Read DMX512 address successfully."),
                   QStringLiteral("Read DMX512 address failed.")},
                  [this](int address) { showIn(ui->spinBoxAddress, address); });
}

void MainWin170::slot_CurrentProgram() {
    // takeCurrent() runs while the arguments are built, so the field already shows the corrected
    // current before the operation starts. A typed 2500, for example, is replaced by 2000 in the
    // field and in the value passed on.
    writeParameter(
        {ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead}, QStringLiteral("current"), 0,
        takeCurrent(ui->lineEditCurrent),
        {QStringLiteral("Program output current."), QStringLiteral("Current programming successfully."),
         QStringLiteral("Current programming failed."), QStringLiteral("Current program in broadcast way.")});
}

void MainWin170::slot_CurrentProgramRead() {
    readParameter({ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead}, QStringLiteral("current"), 0,
                  {QStringLiteral("Read programmed current."),
                   QStringLiteral("Read programmed current successfully."),
                   QStringLiteral("Read programmed current failed.")},
                  [this](int mA) { showIn(ui->lineEditCurrent, mA); });
}

// Both buttons of the group are held; their texts stay.
void MainWin170::holdButtons(ParameterButtons buttons, bool) {
    // Entering the buttons in held matters as much as disabling them: a start-up row that ends
    // meanwhile calls makeUsable(), which would otherwise enable a button whose operation is still
    // running.
    for (QPushButton* button : {buttons.write, buttons.read}) {
        held.insert(button);
        button->setEnabled(false);
    }
}

// Undoes holdButtons() for the same pair. The buttons leave held first, so that later makeUsable()
// calls can reach them again.
void MainWin170::releaseButtons(ParameterButtons buttons, bool) {
    held.remove(buttons.write);
    held.remove(buttons.read);
    buttons.write->setEnabled(true);
    buttons.read->setEnabled(!isBroadcast()); // broadcast mode reads nothing
}

void MainWin170::enterBroadcastMode() {
    setAllEnabled({ui->btnReadRDMFeature, ui->btnReadRDMAddr, ui->btnCurrentPrgrammingRead, ui->btnOTPRead},
                  false);
}

void MainWin170::enterUndetectedMode() {
    showStatus(QStringLiteral("Tool connected. Driver disconnected."));
}

void MainWin170::enterDetectedMode() {
    showStatus(QStringLiteral("Set the GUI as default state."));
    // Everything that could start an operation is off before the first frame of the read.
    // startupRowOver() gives the parameter buttons back group by group; the dimming, add-on and
    // configuration buttons belong to no row there.
    setAllEnabled({ui->btnReadRDMFeature, ui->btnWriteRDMFeature, ui->btnReadRDMAddr, ui->btnWriteRDMAddr,
                   ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead, ui->btnOTP, ui->btnOTPRead,
                   ui->btnDimming, ui->btnAddonFunctions, ui->btnConfig},
                  false);
    showStatus(QStringLiteral("Reading basic information from driver..."));
    startInitialRead();
}

// Every read of the start-up read shows a fallback value when it fails, announces its retry in
// words of its own and then makes its widgets usable.

void MainWin170::showStartupValue(const Item& item, int value) {
    // The names must match the parameter table's items exactly; an item without a branch is
    // ignored and changes nothing on the form. The 0 restricts a match to the first channel, while
    // the NTC type and the trigger point are matched by name alone.
    if (item.is(QStringLiteral("level"), 0))
        showIn(ui->spinDefaultlevel, value);
    else if (item.is(QStringLiteral("address"), 0))
        showIn(ui->spinBoxAddress, value);
    else if (item.is(QStringLiteral("current"), 0))
        showIn(ui->lineEditCurrent, value);
    else if (item.is(QStringLiteral("ntc-type")))
        showNtcType(value);
    else if (item.is(QStringLiteral("otp-trigger")))
        showIn(ui->lineEditHighOTP, value);
}

void MainWin170::startupFallback(const Item& item) {
    // Fallbacks come from this model's own table row, so each name passed in must exist there. For
    // the current the form then shows 1200, the same value takeCurrent() uses for unusable text.
    const auto fallback = [this](const char* name) { return findParameter(model(), QLatin1String(name))->fallback; };
    if (item.is(QStringLiteral("level"), 0))
        showIn(ui->spinDefaultlevel, fallback("level"));
    else if (item.is(QStringLiteral("address"), 0))
        showIn(ui->spinBoxAddress, fallback("address"));
    else if (item.is(QStringLiteral("current"), 0))
        showIn(ui->lineEditCurrent, fallback("current"));
    else if (item.is(QStringLiteral("ntc-type")))
        ntcTypeUnknown();
    else if (item.is(QStringLiteral("otp-trigger")))
        showIn(ui->lineEditHighOTP, fallback("otp-trigger"));
}

// Runs when a row has ended, with a value or with its fallback, so a failed read still leaves its
// buttons usable for another try. The NTC type has no branch: its selector is enabled with the
// current row, and ntcTypeUnknown() disables it when its read fails.
void MainWin170::startupRowOver(const Item& item) {
    if (item.is(QStringLiteral("level"), 0))
        makeUsable({ui->btnReadRDMFeature, ui->btnWriteRDMFeature});
    else if (item.is(QStringLiteral("address"), 0))
        makeUsable({ui->btnReadRDMAddr, ui->btnWriteRDMAddr});
    else if (item.is(QStringLiteral("current"), 0))
        makeUsable({ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead, ui->cbNTCType});
    else if (item.is(QStringLiteral("otp-trigger")))
        makeUsable({ui->btnOTP, ui->btnOTPRead});
}

QString MainWin170::startupRetryText(const Item& item, int state) const {
    // What each read says while the link waits 3 s (state 1) and as it tries again (state 2).
    static const QHash<QString, QPair<QString, QString>> texts{
        {"level", {"Read default level failed. and Wait 3s to try again.", "Try reading default level again."}},
        {"address", {"Read DMX address failed. and Wait 3s to try again.", "Try reading DMX address again."}},
        {"current",
         {"Read programmed current failed. and Wait 3s to try again.", "Try reading programmed current again."}},
        {"ntc-type", {RetryWaitText, {}}},
        {"otp-trigger", {"Read OTP failed. and Wait 3s to try again.", "Try reading OTP again."}},
    };
    // An item that is not in the table yields two empty strings, and an empty text leaves the
    // status line as it is. The NTC type uses this for its second text, so its new attempt is not
    // announced.
    const QPair<QString, QString> pair = texts.value(item.name);
    return state == OPStateRetryPending ? pair.first : pair.second;
}
