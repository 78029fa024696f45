#pragma once

#include "firmwareinfo.h"

#include <QByteArray>
#include <QDialog>

class HexFileLoader;
class ImagePanel;
class SerialPort;
struct HexLayout;
class ThreadDownLoadFlash;
namespace Ui {
class dlgFirmwareupdate;
}

// The firmware update dialog: brings the driver into its bootloader ("update mode") and out
// again, loads a HEX file, shows the size and checksum of the image it will send and runs the
// download. `GUIType` is the model code of the window that opened it: 170 for the single- and
// two-channel drivers, 166 for the three-channel driver; it chooses the file layout and whether
// a boot flag is written after a download.
//
// Closing the dialog, or losing the tool, stops whatever it has running (an entry sequence, a
// download) before it goes: no frame is sent for it afterwards.
class BLWin : public QDialog {
    Q_OBJECT
public:
    BLWin(SerialPort& serialport, int GUIType, QWidget* parent = nullptr);
    ~BLWin() override;

    void done(int result) override;

public slots:
    void ToolDisconnected(bool state);

private slots:
    void slot_EnterBootloader();
    void slot_ExitFirmwareUpdate();
    void slot_ChooseHexFile();
    void slot_ChooseHexFile166();
    void slot_ChooseHexFileResult(bool ok);
    void slot_ChooseHexFileResult166(bool ok);
    void slot_ChooseUpdatedHexFile(int index);
    void slot_FirmwareUpdate();
    void FirmwareUpdateProcess(int ratio);
    void FirmwareUpdateResult(bool ok);

private:
    void SignalAndSlot();
    void InitUI();

    // Entering update mode.
    void EnterBLFromApp();
    void EnterBLFromPowerOFF();
    // The outcome of the mode check that ends both ways in.
    void slot_SlotCheckMCUMode(bool inBootloader);

    // Loading a file.
    QString askHexFile();
    void startLoader(HexFileLoader* loader, void (BLWin::*onResult)(bool));
    void takeLoadResult(bool ok, const HexLayout& layout);
    void showImage(const QByteArray& image);
    void clearImageFields();

    // Every widget in the form's font, Arial 12 pt.
    void useFormFont();
    // Grows the dialog by the image panel's height, so that the form's own widgets keep their
    // places whatever the panel shows.
    void fitImagePanel();

    // The download.
    bool confirmBootloaderUpdate();
    void FirmwareUpdateAPP();
    void FirmwareUpdateBL();
    void startDownload(FlashKind kind, const QByteArray& image);
    // Whether the models that open the dialog with its model code end a download with the boot flag.
    bool writesBootFlag() const;
    QString transferFailureText() const;
    void restoreUpdateButton();
    void stopRunningWork();

    Ui::dlgFirmwareupdate* ui;
    ImagePanel* imagePanel;
    int formHeight = 0; // the dialog's height without the panel
    SerialPort& CurrentSerial;
    const int GUIType;

    QByteArray AppFlash;
    QByteArray BLFlash;
    QByteArray ProgramInfo;
    QString CMDType;

    HexFileLoader* ThreadReadFile = nullptr;
    bool loading = false;
    ThreadDownLoadFlash* ThreadUpdate = nullptr;
    bool downloading = false;
};
