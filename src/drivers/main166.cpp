#include "main166.h"

#include "ntcsupport.h"
#include "ui_mainwindow166_ui.h"

MainWin166::MainWin166(SerialPort& serialport, bool state, int commway, QWidget* parent)
    : MultiChannelWindow(serialport, parent)
    , ui(std::make_unique<Form166::Ui::MainWindow>()) {
    ui->setupUi(this);
    begin(formWidgets(*ui), channelFormWidgets(*ui), {ui->checkBoxChannelMask2, ui->checkBoxChannelMask3},
          QStringLiteral("Configure GUI in broadcast way."), state, commway);
}

MainWin166::~MainWin166() = default;

QVector<ChainStep> MainWin166::initialReadRows() {
    enum { ProductIndex = 5, FirmwareVersion, NtcType };
    const QString retry = QString::fromLatin1(RetryWaitText);
    QVector<ChainStep> rows{
        withRetryTexts(channelStateRow(), retry),
        withRetryTexts(addressModeRow(), retry),
        withRetryTexts(defaultLevelRow(), retry),
        withRetryTexts(addressRow(), retry),
        // The boxes show the driver's channels by now; from here on a change is the user's.
        afterwards(withRetryTexts(currentRow(), retry), [this] { attachChannelHandlers(); }),
    };
    // Some products take the NTC type only from a firmware version on; without it the NTC type
    // read is left out. A check that fails counts, and the NTC type is read all the same.
    rows << ntcSupportRows(QStringLiteral("CMDNTCPI"), QStringLiteral("CMDReadNTCVersion"), NtcType);
    rows[ProductIndex].failed = [this] {
        countFailure();
        return Flow::to(NtcType);
    };
    rows[FirmwareVersion].failed = [this] {
        countFailure();
        return Flow::next();
    };
    rows << ntcTypeRow() << otpRow();
    return rows;
}
