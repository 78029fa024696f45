#include "blwin.h"

#include "bootloader.h"
#include "handover.h"
#include "imagepanel.h"
#include "imagesummary.h"
#include "modelcodes.h"
#include "models.h"
#include "prompts.h"
#include "resources.h"
#include "serialport.h"
#include "stopflag.h"
#include "style.h"
#include "threaddownloadflash.h"
#include "threadreadhexfile.h"
#include "ui_dlgfirmwareupdate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>

namespace {
const QString UpdateText = QStringLiteral("Firmware update");
const QString BrowseText = QStringLiteral("Browse");
} // namespace

BLWin::BLWin(SerialPort& serialport, int GUIType, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::dlgFirmwareupdate)
    , imagePanel(new ImagePanel(this))
    , CurrentSerial(serialport)
    , GUIType(GUIType) {
    initResources();
    ui->setupUi(this);
    InitUI();
    SignalAndSlot();
}

BLWin::~BLWin() {
    stopRunningWork();
    delete ui;
}

void BLWin::InitUI() {
    setStyleSheet(commonStyleSheet());
    // Under the form's own widgets, so that none of them moves for it.
    formHeight = height();
    ui->verticalLayoutMain->addWidget(imagePanel);
    fitImagePanel();
    useFormFont();
    ui->cbBLType->setCurrentIndex(0);
    ui->progressBar->setValue(0);
}

void BLWin::useFormFont() {
    // A widget under a style sheet (the dialog's own, and the model window's above it) does not
    // take its parent's font, so each widget is given the form's font itself, keeping only
    // whether it is bold (the progress bar's percentage, the panel's headings). A combo box makes
    // its list when first asked for it; asked here, the list is among the widgets.
    for (QComboBox* box : findChildren<QComboBox*>())
        box->view();
    for (QWidget* w : findChildren<QWidget*>()) {
        QFont f = font();
        f.setBold(w->font().bold());
        w->setFont(f);
    }
}

void BLWin::fitImagePanel() {
    const QMargins m = ui->verticalLayoutMain->contentsMargins();
    const int panelWidth = width() - m.left() - m.right();
    const int panelHeight = imagePanel->hasHeightForWidth() ? imagePanel->heightForWidth(panelWidth)
                                                            : imagePanel->sizeHint().height();
    resize(width(), formHeight + ui->verticalLayoutMain->spacing() + panelHeight);
}

void BLWin::SignalAndSlot() {
    connect(ui->btnEnterBL, &QPushButton::released, this, &BLWin::slot_EnterBootloader);
    connect(ui->cbBLType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BLWin::slot_ChooseUpdatedHexFile);
    connect(ui->btnFirmwareUpdate, &QPushButton::released, this, &BLWin::slot_FirmwareUpdate);
    if (GUIType == guitype::SingleChannel)
        connect(ui->btnChooseFile, &QPushButton::released, this, &BLWin::slot_ChooseHexFile);
    else if (GUIType == guitype::ThreeChannel)
        connect(ui->btnChooseFile, &QPushButton::released, this, &BLWin::slot_ChooseHexFile166);
    connect(ui->btnExitBootloader, &QPushButton::released, this, &BLWin::slot_ExitFirmwareUpdate);
    connect(&CurrentSerial, &SerialPort::SigConnectedState, this, &BLWin::ToolDisconnected);
}

void BLWin::ToolDisconnected(bool state) {
    if (!state) reject();
}

void BLWin::done(int result) {
    stopRunningWork();
    QDialog::done(result);
}

void BLWin::stopRunningWork() {
    cancelSequences(this);
    if (ThreadUpdate) ThreadUpdate->stop();
    if (downloading) {
        downloading = false;
        ui->progressBar->setValue(0);
        restoreUpdateButton();
    }
    if (ThreadReadFile) ThreadReadFile->wait();
    if (loading) {
        loading = false;
        ui->btnChooseFile->setEnabled(true);
        ui->btnChooseFile->setText(BrowseText);
    }
}

// --- Entering and leaving update mode ---

void BLWin::slot_EnterBootloader() {
    QPointer<BLWin> self(this);
    const bool inApp = Prompts::current().question(this, TipTitle, QStringLiteral("Is driver in app mode?"));
    if (!self || !isVisible()) return;
    if (inApp)
        EnterBLFromApp();
    else
        EnterBLFromPowerOFF();
}

void BLWin::EnterBLFromApp() {
    // After an unanswered enter command the user is told so, and the mode check still goes out,
    // but its outcome is not shown.
    auto report = std::make_shared<bool>(true);
    BootHooks hooks;
    hooks.prompt = [this, report](const QString&, std::function<void()> go) {
        *report = false;
        tipLater(this, QStringLiteral("Send enter bootloader command failed. Please try again."), [this, go] {
            if (tip(this, QStringLiteral("Check MCU mode directrly."))) go();
        });
    };
    hooks.finished = [this, report](bool inBootloader) {
        if (*report) slot_SlotCheckMCUMode(inBootloader);
    };
    BootSequence::start(CurrentSerial, CMDType, enterFromApplication(), hooks, this);
}

void BLWin::EnterBLFromPowerOFF() {
    BootHooks hooks;
    // Both boxes are asked while the entry starts, one after the other, each enter frame written
    // once its box is closed; a dialog closed meanwhile ends the entry there.
    hooks.prompt = [this](const QString& what, std::function<void()> go) {
        if (tip(this, what == PromptPowerOff
                          ? QStringLiteral("Please turn off the AC power and wait the driver turn off completely.")
                          : QStringLiteral("Please turn on the AC power.")))
            go();
    };
    hooks.finished = [this](bool inBootloader) { slot_SlotCheckMCUMode(inBootloader); };
    BootSequence::start(CurrentSerial, CMDType, enterAfterPowerCycle(), hooks, this);
}

void BLWin::slot_SlotCheckMCUMode(bool inBootloader) {
    tipLater(this, inBootloader ? QStringLiteral("MCU is in updating mode.")
                                : QStringLiteral("Enter bootloader from app failed."));
}

void BLWin::slot_ExitFirmwareUpdate() {
    StopFlag never; // short and bounded: one wait of at most 50 ms
    runPlainRows(CurrentSerial, exitUpdateMode(), never);
    tip(this, QStringLiteral("Exit updating mode."));
}

// --- Loading a file ---

QString BLWin::askHexFile() {
    QPointer<BLWin> self(this);
    const QString path = Prompts::current().openFileName(this, QStringLiteral("Open file"), QString(),
                                                         QStringLiteral("Hex files(*.hex)"));
    if (!self || !isVisible()) return {};
    ui->lineEditFileAddr->setText(path);
    if (path.isEmpty())
        tip(this, QStringLiteral("Could not find firmware file. Please correct the file address."));
    return path;
}

void BLWin::slot_ChooseHexFile() {
    const QString path = askHexFile();
    if (!path.isEmpty()) startLoader(new ThreadReadHexFile(path, this), &BLWin::slot_ChooseHexFileResult);
}

void BLWin::slot_ChooseHexFile166() {
    const QString path = askHexFile();
    if (!path.isEmpty())
        startLoader(new ThreadReadHexFile166(path, this), &BLWin::slot_ChooseHexFileResult166);
}

void BLWin::startLoader(HexFileLoader* loader, void (BLWin::*onResult)(bool)) {
    // Browse stays disabled while a loader runs, so the one before has reported.
    if (ThreadReadFile) {
        ThreadReadFile->wait();
        delete ThreadReadFile;
    }
    ThreadReadFile = loader;
    ui->btnChooseFile->setEnabled(false);
    ui->btnChooseFile->setText(QStringLiteral("Reading"));
    connect(loader, &HexFileLoader::sigReadResult, this, onResult);
    loading = true;
    loader->start();
}

void BLWin::slot_ChooseHexFileResult(bool ok) {
    takeLoadResult(ok, HexLayout170);
}

void BLWin::slot_ChooseHexFileResult166(bool ok) {
    takeLoadResult(ok, HexLayout166);
}

void BLWin::takeLoadResult(bool ok, const HexLayout& layout) {
    if (!loading) return; // the dialog was closed meanwhile
    loading = false;
    ui->btnChooseFile->setEnabled(true);
    ui->btnChooseFile->setText(BrowseText);

    // A region holds an image when a data record fell into it, whatever the image's length.
    const bool hasApp = ok && ThreadReadFile->result().hasApp();
    const bool hasBL = ok && ThreadReadFile->result().hasBootloader();
    if (!hasApp && !hasBL) {
        AppFlash.clear();
        BLFlash.clear();
        clearImageFields();
        imagePanel->clear();
        fitImagePanel();
        if (ok)
            tip(this, QStringLiteral("The file is empty."));
        else if (ThreadReadFile->tooLarge())
            tip(this, QStringLiteral("The file is too large (more than %1 bytes).")
                          .arg(HexFileLoader::MaxFileSize));
        else
            tip(this, QStringLiteral("Could not load hex file.Pleaes check the format."));
        return;
    }
    AppFlash = hasApp ? ThreadReadFile->FlashApp() : QByteArray();
    BLFlash = hasBL ? ThreadReadFile->FlashBL() : QByteArray();
    ProgramInfo = ThreadReadFile->FlashData();
    ui->cbBLType->setCurrentIndex(hasApp ? 0 : 1);
    ui->cbBLType->setEnabled(hasApp && hasBL);
    slot_ChooseUpdatedHexFile(ui->cbBLType->currentIndex());
    imagePanel->showSummary(summarizeImages(ThreadReadFile->result(), layout));
    fitImagePanel();

    // A damaged file must not be flashed unnoticed.
    const int wrong = ThreadReadFile->wrongChecksums();
    if (wrong > 0)
        tip(this,
            (wrong == 1
                 ? QStringLiteral("Warning: 1 record of this hex file has a wrong checksum.")
                 : QStringLiteral("Warning: %1 records of this hex file have a wrong checksum.").arg(wrong)) +
                QStringLiteral(" The file may be damaged; please check it before updating."));
}

void BLWin::slot_ChooseUpdatedHexFile(int index) {
    showImage(index == 0 ? AppFlash : BLFlash);
}

void BLWin::showImage(const QByteArray& image) {
    quint32 sum = 0;
    for (char c : image)
        sum += quint8(c);
    ui->lineEditFileSize->setText(QString::number(image.size()) + QStringLiteral("bytes"));
    ui->lineEditCheckSum->setText(QStringLiteral("0x") + QString::number(sum, 16));
}

void BLWin::clearImageFields() {
    ui->lineEditFileSize->clear();
    ui->lineEditCheckSum->clear();
}

// --- The download ---

bool BLWin::confirmBootloaderUpdate() {
    QPointer<BLWin> self(this);
    const bool yes = Prompts::current().confirm(
        this, TipTitle,
        QStringLiteral("The bootloader is about to be replaced. If this update fails, the driver may no "
                       "longer start. Continue?"));
    return yes && self && isVisible();
}

void BLWin::slot_FirmwareUpdate() {
    // Replacing the bootloader is the one update that can leave a driver unable to start, so it
    // is asked for twice. Without a bootloader image there is nothing to confirm: the path below
    // says so.
    if (ui->cbBLType->currentIndex() != 0 && !BLFlash.isEmpty() && !confirmBootloaderUpdate()) return;
    ui->btnFirmwareUpdate->setEnabled(false);
    ui->cbBLType->setEnabled(false);
    ui->progressBar->setValue(0);
    if (ui->cbBLType->currentIndex() == 0)
        FirmwareUpdateAPP();
    else
        FirmwareUpdateBL();
}

void BLWin::FirmwareUpdateAPP() {
    startDownload(FlashKind::Application, AppFlash);
}

void BLWin::FirmwareUpdateBL() {
    startDownload(FlashKind::Bootloader, BLFlash);
}

void BLWin::startDownload(FlashKind kind, const QByteArray& image) {
    if (image.isEmpty()) {
        ui->btnFirmwareUpdate->setEnabled(true);
        ui->cbBLType->setEnabled(true);
        tip(this, QStringLiteral("Please load hex file first."));
        return;
    }
    // Short and bounded (two waits of at most 50 ms for an answer, each followed by a 0.1 s
    // pause), so made here as they are.
    StopFlag never;
    runPlainRows(CurrentSerial, enterBeforeDownload(), never);
    if (storedImageSize(ProgramInfo, kind) != quint32(image.size())) {
        ui->btnFirmwareUpdate->setEnabled(true);
        ui->cbBLType->setEnabled(true);
        tip(this, QStringLiteral("Flash size don't match. Please note."));
        return;
    }
    ui->btnFirmwareUpdate->setText(QStringLiteral("Updating"));
    delete ThreadUpdate; // the download before has ended
    ThreadUpdate =
        new ThreadDownLoadFlash(CurrentSerial, downloadRows(image, ProgramInfo, kind, writesBootFlag()), this);
    connect(ThreadUpdate, &ThreadDownLoadFlash::sigUpdateProcess, this, &BLWin::FirmwareUpdateProcess);
    connect(ThreadUpdate, &ThreadDownLoadFlash::sigUpdateState, this, &BLWin::FirmwareUpdateResult);
    downloading = true;
    ThreadUpdate->start();
}

bool BLWin::writesBootFlag() const {
    // The models that open the dialog with this code; they agree on it.
    bool flag = false;
    for (const ModelInfo& m : models())
        if (m.firmwareCode == GUIType) flag = m.writesBootFlag;
    return flag;
}

void BLWin::FirmwareUpdateProcess(int ratio) {
    if (downloading) ui->progressBar->setValue(ratio);
}

void BLWin::restoreUpdateButton() {
    ui->btnFirmwareUpdate->setEnabled(true);
    ui->btnFirmwareUpdate->setText(UpdateText);
}

void BLWin::FirmwareUpdateResult(bool ok) {
    if (!downloading) return; // stopped: a report that was already on its way
    downloading = false;
    takeOver(ThreadUpdate);
    restoreUpdateButton();
    if (ok) {
        ui->progressBar->setValue(100);
        tip(this, QStringLiteral("Firmware update successfully."));
        return;
    }
    if (!CurrentSerial.isPortOpen()) {
        // The tool has gone, not the driver failed: the loss closes the dialog and the detection
        // dialog tells of it, whichever of the two reports comes first.
        ui->progressBar->setValue(0);
        return;
    }
    if (isInformationStep(ThreadUpdate->failedStep())) {
        tip(this, QStringLiteral("Write firmware information failed."));
        return;
    }
    // The image did not get through: none of the progress counts.
    ui->progressBar->setValue(0);
    tip(this, transferFailureText());
}

QString BLWin::transferFailureText() const {
    const QString advice = QStringLiteral(" Please check that the driver is in update mode and try again.");
    const DownloadStep step = ThreadUpdate->failedStep();
    if (step == DownloadStep::Erase)
        return QStringLiteral("Firmware update failed: the driver did not acknowledge erasing its flash.") +
               advice;
    return QStringLiteral("Firmware update failed at block %1 of %2: the driver did not acknowledge the %3.")
               .arg(ThreadUpdate->failedBlock() + 1)
               .arg(ThreadUpdate->blockCount())
               .arg(step == DownloadStep::BlockInfo ? QStringLiteral("block information")
                                                    : QStringLiteral("block")) +
           advice;
}
