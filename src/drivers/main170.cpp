#include "main170.h"

#include "ack.h"
#include "currententry.h"
#include "frames.h"
#include "ui_mainwindow170.h"

using namespace frames;

MainWin170::MainWin170(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : DriverWindow(serialport, {170, 170}, parent)
    , ui(std::make_unique<Form170::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), parameterOperations(), state, commway);
}

MainWin170::~MainWin170() = default;

QVector<ParamOp> MainWin170::parameterOperations() {
    return {
        {ParamOp::Write, QStringLiteral("WriteDefaultLevel"), ui->btnWriteRDMFeature, ui->btnReadRDMFeature, 10,
         QStringLiteral("Write DMX512 default level."), QStringLiteral("Write DMX512 default level successfully."),
         QStringLiteral("Write DMX512 default level failed."), QStringLiteral("Write default level in broadcast way."),
         [this] { return CMDWritePowerOnLevel(0, ui->spinDefaultlevel->value()); }},
        {ParamOp::Read, QStringLiteral("ReadDefaultLevel"), ui->btnWriteRDMFeature, ui->btnReadRDMFeature, 10,
         QStringLiteral("Read DMX512 default level."), QStringLiteral("Read DMX512 default level successfully."),
         QStringLiteral("Read DMX512 default level failed."), {}, [] { return CMDReadPowerOnLevel(); },
         [this](const QByteArray& answer) { return showIn(ui->spinDefaultlevel, ack::u8(answer)); }},
        {ParamOp::Write, QStringLiteral("WriteRDMAddr"), ui->btnWriteRDMAddr, ui->btnReadRDMAddr, 10,
         QStringLiteral("Write DMX512 address."), QStringLiteral("Write DMX512 address successfully."),
         QStringLiteral("Write DMX512 address failed."), QStringLiteral("Write DMX512 address in broadcast way."),
         [this] { return CMDWriteAddr(0, ui->spinBoxAddress->value()); }},
        {ParamOp::Read, QStringLiteral("ReadRDMAddr"), ui->btnWriteRDMAddr, ui->btnReadRDMAddr, 5,
         QStringLiteral("Read DMX512 address."), QStringLiteral("Read DMX512 address successfully."),
         QStringLiteral("Read DMX512 address failed."), {}, [] { return CMDReadDMXAddr(); },
         [this](const QByteArray& answer) { return showIn(ui->spinBoxAddress, ack::u16(answer)); }},
        {ParamOp::Write, QStringLiteral("CurrentProgram"), ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead, 5,
         QStringLiteral("Program output current."), QStringLiteral("Current programming successfully."),
         QStringLiteral("Current programming failed."), QStringLiteral("Current program in broadcast way."),
         [this] { return CMDCurrentProgramming(0, takeCurrent(ui->lineEditCurrent)); }},
        {ParamOp::Read, QStringLiteral("ReadCurrentProgram"), ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead,
         5, QStringLiteral("Read programmed current."), QStringLiteral("Read programmed current successfully."),
         QStringLiteral("Read programmed current failed."), {}, [] { return CMDReadCurrentProgramming(); },
         [this](const QByteArray& answer) { return showIn(ui->lineEditCurrent, ack::u16(answer)); }},
    };
}

void MainWin170::holdButtons(const ParamOp& op) {
    for (QPushButton* button : {op.writeButton, op.readButton}) {
        held.insert(button);
        button->setEnabled(false);
    }
}

void MainWin170::releaseButtons(const ParamOp& op) {
    held.remove(op.writeButton);
    held.remove(op.readButton);
    op.writeButton->setEnabled(true);
    op.readButton->setEnabled(CommState == 0); // broadcast mode reads nothing
}

void MainWin170::enterBroadcastMode() {
    setEnabled({ui->btnReadRDMFeature, ui->btnReadRDMAddr, ui->btnCurrentPrgrammingRead, ui->btnOTPRead}, false);
}

void MainWin170::enterUndetectedMode() { showStatus(QStringLiteral("Tool connected. Driver disconnected.")); }

void MainWin170::enterDetectedMode() {
    showStatus(QStringLiteral("Set the GUI as default state."));
    setEnabled({ui->btnReadRDMFeature, ui->btnWriteRDMFeature, ui->btnReadRDMAddr, ui->btnWriteRDMAddr,
                ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead, ui->btnOTP, ui->btnOTPRead, ui->btnDimming,
                ui->btnAddonFunctions, ui->btnConfig},
               false);
    showStatus(QStringLiteral("Reading basic information from driver..."));
    startInitialRead(initialReadSteps());
}

QVector<ReadStep> MainWin170::initialReadSteps() {
    return {
        ReadStep(QStringLiteral("CMDReadPowerOnLevel"), CMDReadPowerOnLevel(), 10)
            .retryTexts(QStringLiteral("Read default level failed. and Wait 3s to try again."),
                        QStringLiteral("Try reading default level again."))
            .applies([this](const QByteArray& answer) { return showIn(ui->spinDefaultlevel, ack::u8(answer)); })
            .fallsBack([this] { ui->spinDefaultlevel->setValue(255); })
            .afterwards([this] { makeUsable({ui->btnReadRDMFeature, ui->btnWriteRDMFeature}); })
            .pauseAfter(),
        ReadStep(QStringLiteral("CMDReadDMXAddr"), CMDReadDMXAddr(), 10)
            .retryTexts(QStringLiteral("Read DMX address failed. and Wait 3s to try again."),
                        QStringLiteral("Try reading DMX address again."))
            .applies([this](const QByteArray& answer) { return showIn(ui->spinBoxAddress, ack::u16(answer)); })
            .fallsBack([this] { ui->spinBoxAddress->setValue(1); })
            .afterwards([this] { makeUsable({ui->btnReadRDMAddr, ui->btnWriteRDMAddr}); })
            .pauseAfter(),
        ReadStep(QStringLiteral("CMDReadCurrentProgramming"), CMDReadCurrentProgramming(), 10)
            .retryTexts(QStringLiteral("Read programmed current failed. and Wait 3s to try again."),
                        QStringLiteral("Try reading programmed current again."))
            .applies([this](const QByteArray& answer) { return showIn(ui->lineEditCurrent, ack::u16(answer)); })
            .fallsBack([this] { ui->lineEditCurrent->setText(QStringLiteral("1200")); })
            .afterwards([this] {
                makeUsable({ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead, ui->cbNTCType});
            })
            .pauseAfter(),
        ntcTypeStep(),
        // The start-up read takes the trigger point from byte 2 alone.
        ReadStep(QStringLiteral("CMDReadOTP"), CMDReadOTP(), 10)
            .retryTexts(QStringLiteral("Read OTP failed. and Wait 3s to try again."),
                        QStringLiteral("Try reading OTP again."))
            .applies([this](const QByteArray& answer) { return showIn(ui->lineEditHighOTP, ack::byteAt(answer, 2)); })
            .fallsBack([this] { ui->lineEditHighOTP->setText(QStringLiteral("100")); })
            .afterwards([this] { makeUsable({ui->btnOTP, ui->btnOTPRead}); }),
    };
}
