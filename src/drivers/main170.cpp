#include "main170.h"

#include "ack.h"
#include "entries.h"
#include "frames.h"
#include "ui_mainwindow170.h"

using namespace frames;

MainWin170::MainWin170(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : DriverWindow(serialport, parent)
    , ui(std::make_unique<Form170::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), state, commway);
}

MainWin170::~MainWin170() = default;

void MainWin170::slot_WriteDefaultLevel() {
    writeParameter({ui->btnWriteRDMFeature, ui->btnReadRDMFeature}, QStringLiteral("WriteDefaultLevel"), 10,
                   {QStringLiteral("Write DMX512 default level."),
                    QStringLiteral("Write DMX512 default level successfully."),
                    QStringLiteral("Write DMX512 default level failed."),
                    QStringLiteral("Write default level in broadcast way.")},
                   [this] { return CMDWritePowerOnLevel(0, ui->spinDefaultlevel->value()); });
}

void MainWin170::slot_ReadDefaultLevel() {
    readParameter(
        {ui->btnWriteRDMFeature, ui->btnReadRDMFeature}, QStringLiteral("ReadDefaultLevel"), 10,
        {QStringLiteral("Read DMX512 default level."),
         QStringLiteral("Read DMX512 default level successfully."),
         QStringLiteral("Read DMX512 default level failed.")},
        [] { return CMDReadPowerOnLevel(); },
        [this](const QByteArray& answer) { return showIn(ui->spinDefaultlevel, ack::u8(answer)); });
}

void MainWin170::slot_WriteRDMAddr() {
    writeParameter({ui->btnWriteRDMAddr, ui->btnReadRDMAddr}, QStringLiteral("WriteRDMAddr"), 10,
                   {QStringLiteral("Write DMX512 address."),
                    QStringLiteral("Write DMX512 address successfully."),
                    QStringLiteral("Write DMX512 address failed."),
                    QStringLiteral("Write DMX512 address in broadcast way.")},
                   [this] { return CMDWriteAddr(0, ui->spinBoxAddress->value()); });
}

void MainWin170::slot_ReadRDMAddr() {
    readParameter(
        {ui->btnWriteRDMAddr, ui->btnReadRDMAddr}, QStringLiteral("ReadRDMAddr"), 5,
        {QStringLiteral("Read DMX512 address."), QStringLiteral("Read DMX512 address successfully."),
         QStringLiteral("Read DMX512 address failed.")},
        [] { return CMDReadDMXAddr(); },
        [this](const QByteArray& answer) { return showIn(ui->spinBoxAddress, ack::u16(answer)); });
}

void MainWin170::slot_CurrentProgram() {
    writeParameter(
        {ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead}, QStringLiteral("CurrentProgram"), 5,
        {QStringLiteral("Program output current."), QStringLiteral("Current programming successfully."),
         QStringLiteral("Current programming failed."), QStringLiteral("Current program in broadcast way.")},
        [this] { return CMDCurrentProgramming(0, takeCurrent(ui->lineEditCurrent)); });
}

void MainWin170::slot_CurrentProgramRead() {
    readParameter(
        {ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead}, QStringLiteral("ReadCurrentProgram"), 5,
        {QStringLiteral("Read programmed current."), QStringLiteral("Read programmed current successfully."),
         QStringLiteral("Read programmed current failed.")},
        [] { return CMDReadCurrentProgramming(); },
        [this](const QByteArray& answer) { return showIn(ui->lineEditCurrent, ack::u16(answer)); });
}

// Both buttons of the group are held; their texts stay.
void MainWin170::holdButtons(ParameterButtons buttons, bool) {
    for (QPushButton* button : {buttons.write, buttons.read}) {
        held.insert(button);
        button->setEnabled(false);
    }
}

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
    setAllEnabled({ui->btnReadRDMFeature, ui->btnWriteRDMFeature, ui->btnReadRDMAddr, ui->btnWriteRDMAddr,
                   ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead, ui->btnOTP, ui->btnOTPRead,
                   ui->btnDimming, ui->btnAddonFunctions, ui->btnConfig},
                  false);
    showStatus(QStringLiteral("Reading basic information from driver..."));
    startInitialRead(initialReadRows());
}

// Every read shows a fallback value when it fails and then makes its widgets usable; the step
// pause follows each but the last.
QVector<ChainStep> MainWin170::initialReadRows() {
    const auto startupRead = [this](ChainStep read, const QString& pending, const QString& retrying,
                                    std::function<void()> then) {
        read = afterwards(withRetryTexts(read, pending, retrying), std::move(then));
        read.pauseAfter = true;
        return read;
    };
    QVector<ChainStep> rows{
        startupRead(
            readRow(
                QStringLiteral("CMDReadPowerOnLevel"), [] { return CMDReadPowerOnLevel(); }, 10,
                [this](const QByteArray& answer) { return showIn(ui->spinDefaultlevel, ack::u8(answer)); },
                [this] { ui->spinDefaultlevel->setValue(255); }),
            QStringLiteral("Read default level failed. and Wait 3s to try again."),
            QStringLiteral("Try reading default level again."),
            [this] {
                makeUsable({ui->btnReadRDMFeature, ui->btnWriteRDMFeature});
            }),
        startupRead(
            readRow(
                QStringLiteral("CMDReadDMXAddr"), [] { return CMDReadDMXAddr(); }, 10,
                [this](const QByteArray& answer) { return showIn(ui->spinBoxAddress, ack::u16(answer)); },
                [this] { ui->spinBoxAddress->setValue(1); }),
            QStringLiteral("Read DMX address failed. and Wait 3s to try again."),
            QStringLiteral("Try reading DMX address again."),
            [this] {
                makeUsable({ui->btnReadRDMAddr, ui->btnWriteRDMAddr});
            }),
        startupRead(
            readRow(
                QStringLiteral("CMDReadCurrentProgramming"), [] { return CMDReadCurrentProgramming(); }, 10,
                [this](const QByteArray& answer) { return showIn(ui->lineEditCurrent, ack::u16(answer)); },
                [this] { ui->lineEditCurrent->setText(QStringLiteral("1200")); }),
            QStringLiteral("Read programmed current failed. and Wait 3s to try again."),
            QStringLiteral("Try reading programmed current again."),
            [this] {
                makeUsable({ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead, ui->cbNTCType});
            }),
        ntcTypeRow(),
        // The start-up read takes the trigger point from byte 2 alone.
        startupRead(readRow(
                        QStringLiteral("CMDReadOTP"), [] { return CMDReadOTP(); }, 10,
                        [this](const QByteArray& answer) {
                            return showIn(ui->lineEditHighOTP, ack::byteAt(answer, 2));
                        },
                        [this] { ui->lineEditHighOTP->setText(QStringLiteral("100")); }),
                    QStringLiteral("Read OTP failed. and Wait 3s to try again."),
                    QStringLiteral("Try reading OTP again."),
                    [this] {
                        makeUsable({ui->btnOTP, ui->btnOTPRead});
                    }),
    };
    rows.last().pauseAfter = false;
    return rows;
}
