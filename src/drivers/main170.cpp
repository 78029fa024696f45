#include "main170.h"

#include "ack.h"
#include "entries.h"
#include "frames.h"
#include "modelcodes.h"
#include "ui_mainwindow170.h"

using namespace frames;

MainWin170::MainWin170(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : DriverWindow(serialport, {guitype::SingleChannel, guitype::SingleChannel}, parent)
    , ui(std::make_unique<Form170::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), parameterOperations(), state, commway);
}

MainWin170::~MainWin170() = default;

QVector<ParamOp> MainWin170::parameterOperations() {
    return {
        ParamOp::write("WriteDefaultLevel", ui->btnWriteRDMFeature, ui->btnReadRDMFeature, 10,
                       "Write DMX512 default level.", "Write DMX512 default level successfully.",
                       "Write DMX512 default level failed.", "Write default level in broadcast way.",
                       [this] { return CMDWritePowerOnLevel(0, ui->spinDefaultlevel->value()); }),
        ParamOp::read(
            "ReadDefaultLevel", ui->btnWriteRDMFeature, ui->btnReadRDMFeature, 10,
            "Read DMX512 default level.", "Read DMX512 default level successfully.",
            "Read DMX512 default level failed.", [] { return CMDReadPowerOnLevel(); },
            [this](const QByteArray& answer) { return showIn(ui->spinDefaultlevel, ack::u8(answer)); }),
        ParamOp::write("WriteRDMAddr", ui->btnWriteRDMAddr, ui->btnReadRDMAddr, 10, "Write DMX512 address.",
                       "Write DMX512 address successfully.", "Write DMX512 address failed.",
                       "Write DMX512 address in broadcast way.",
                       [this] { return CMDWriteAddr(0, ui->spinBoxAddress->value()); }),
        ParamOp::read(
            "ReadRDMAddr", ui->btnWriteRDMAddr, ui->btnReadRDMAddr, 5, "Read DMX512 address.",
            "Read DMX512 address successfully.", "Read DMX512 address failed.",
            [] { return CMDReadDMXAddr(); },
            [this](const QByteArray& answer) { return showIn(ui->spinBoxAddress, ack::u16(answer)); }),
        ParamOp::write("CurrentProgram", ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead, 5,
                       "Program output current.", "Current programming successfully.",
                       "Current programming failed.", "Current program in broadcast way.",
                       [this] { return CMDCurrentProgramming(0, takeCurrent(ui->lineEditCurrent)); }),
        ParamOp::read(
            "ReadCurrentProgram", ui->btnCurrentPrgramming, ui->btnCurrentPrgrammingRead, 5,
            "Read programmed current.", "Read programmed current successfully.",
            "Read programmed current failed.", [] { return CMDReadCurrentProgramming(); },
            [this](const QByteArray& answer) { return showIn(ui->lineEditCurrent, ack::u16(answer)); }),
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
    startInitialRead(initialReadSteps());
}

QVector<ReadStep> MainWin170::initialReadSteps() {
    return {
        ReadStep(QStringLiteral("CMDReadPowerOnLevel"), CMDReadPowerOnLevel(), 10)
            .retryTexts(QStringLiteral("Read default level failed. and Wait 3s to try again."),
                        QStringLiteral("Try reading default level again."))
            .applies(
                [this](const QByteArray& answer) { return showIn(ui->spinDefaultlevel, ack::u8(answer)); })
            .fallsBack([this] { ui->spinDefaultlevel->setValue(255); })
            .afterwards([this] {
                makeUsable({ui->btnReadRDMFeature, ui->btnWriteRDMFeature});
            })
            .pauseAfter(),
        ReadStep(QStringLiteral("CMDReadDMXAddr"), CMDReadDMXAddr(), 10)
            .retryTexts(QStringLiteral("Read DMX address failed. and Wait 3s to try again."),
                        QStringLiteral("Try reading DMX address again."))
            .applies(
                [this](const QByteArray& answer) { return showIn(ui->spinBoxAddress, ack::u16(answer)); })
            .fallsBack([this] { ui->spinBoxAddress->setValue(1); })
            .afterwards([this] {
                makeUsable({ui->btnReadRDMAddr, ui->btnWriteRDMAddr});
            })
            .pauseAfter(),
        ReadStep(QStringLiteral("CMDReadCurrentProgramming"), CMDReadCurrentProgramming(), 10)
            .retryTexts(QStringLiteral("Read programmed current failed. and Wait 3s to try again."),
                        QStringLiteral("Try reading programmed current again."))
            .applies(
                [this](const QByteArray& answer) { return showIn(ui->lineEditCurrent, ack::u16(answer)); })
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
            .applies([this](const QByteArray& answer) {
                return showIn(ui->lineEditHighOTP, ack::byteAt(answer, 2));
            })
            .fallsBack([this] { ui->lineEditHighOTP->setText(QStringLiteral("100")); })
            .afterwards([this] {
                makeUsable({ui->btnOTP, ui->btnOTPRead});
            }),
    };
}
