#include "main166.h"

#include "frames.h"
#include "modelcodes.h"
#include "ui_mainwindow166_ui.h"

MainWin166::MainWin166(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : MultiChannelWindow(serialport, {guitype::ThreeChannel, guitype::ThreeChannel}, parent)
    , ui(std::make_unique<Form166::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), channelFormWidgets(*ui),
          {{0, 1, 2},
           {{ui->checkBoxChannelMask2, 2, 2}, {ui->checkBoxChannelMask3, 3, 4}},
           QStringLiteral("Configure GUI in broadcast way.")},
          state, commway);
}

MainWin166::~MainWin166() = default;

QVector<ReadStep> MainWin166::initialReadSteps() {
    enum {
        ChannelState,
        AddressMode,
        DefaultLevel,
        Address,
        Current,
        ProductIndex,
        FirmwareVersion,
        NtcType,
        Otp
    };
    const QString retry = QString::fromLatin1(RetryWaitText);
    return {
        channelStateStep().retryTexts(retry),
        addressModeStep().retryTexts(retry),
        defaultLevelStep().retryTexts(retry),
        addressStep().retryTexts(retry),
        // The boxes show the driver's channels by now; from here on a change is the user's.
        currentStep().retryTexts(retry).afterwards([this] { attachChannelHandlers(); }),
        // Some products take the NTC type only from a firmware version on; without it the NTC
        // type read is left out.
        ReadStep(QStringLiteral("CMDNTCPI"), frames::CMDReadProductIndex(), 10)
            .branches([](const QByteArray& answer) -> std::optional<int> {
                const std::optional<bool> check = answerNeedsVersionCheck(answer);
                if (!check) return std::nullopt;
                return *check ? FirmwareVersion : NtcType;
            })
            .onFailureGoTo(NtcType),
        ReadStep(QStringLiteral("CMDReadNTCVersion"), frames::CMDReadFwVersion(), 10)
            .branches([](const QByteArray& answer) -> std::optional<int> {
                const std::optional<bool> takes = answerTakesNtcType(answer);
                if (!takes) return std::nullopt;
                return *takes ? NtcType : Otp;
            }),
        ntcTypeStep(),
        otpStep(),
    };
}
