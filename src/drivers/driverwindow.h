#pragma once

#include "drivermodel.h"
#include "formwidgets.h"
#include "operation.h"
#include "otpplan.h"
#include "paramop.h"
#include "profile.h"
#include "readstep.h"

#include <QMainWindow>
#include <memory>
#include <QSet>
#include <QVector>
#include <initializer_list>
#include <optional>

class AddonFunctionsWin;
class BLWin;
class ProductionDialog;
class SerialPort;

// What the three- and two-channel windows show while the link waits to retry a start-up read.
inline const char* const RetryWaitText = "Wait for 3s to retry.";

// What the three model windows share: construction and the three start modes, the status
// line, parameter operations and the initial read (both described as data and run on the
// operation engine), test dimming, the dialog buttons, hiding when the tool is lost and
// closing. A model window builds its form, hands its widgets to begin() and describes its
// start modes, its parameter operations and its initial read.
class DriverWindow : public QMainWindow {
    Q_OBJECT
public:
    ~DriverWindow() override;

signals:
    // Emitted with true when the window is closed; the program ends with it.
    void SigClose(bool state);

public slots:
    // The link's loss report: false hides the window for good and ends its operations; true
    // changes nothing.
    void ToolDisconnected(bool state);

protected:
    // The model codes the window hands to the dialogs it opens.
    struct DialogCodes {
        int addon;    // GUIType of the add-on functions dialog
        int firmware; // GUIType of the firmware update dialog
    };

    DriverWindow(SerialPort& serialport, DialogCodes codes, QWidget* parent);

    // The rest of construction, once the model's form is built: the look, the start mode
    // (`state` true skips the initial read; `commway` other than 0 is broadcast mode, which
    // skips it too) and the connections.
    void begin(const FormWidgets& widgets, QVector<ParamOp> operations, bool state, int commway);

    void closeEvent(QCloseEvent* event) override;

    // The start modes. No frame is sent in the first two.
    virtual void enterBroadcastMode() = 0;
    virtual void enterUndetectedMode() = 0;
    virtual void enterDetectedMode() = 0;
    // Connections of the widgets only the model has.
    virtual void connectModelWidgets() {}
    // Which model the window serves: its profile keys and its OTP sequences.
    virtual DriverModel model() const = 0;

    // Buttons while a parameter operation runs: by default the starting button is disabled
    // and shows "Writing" or "Reading" until the operation is over.
    virtual void holdButtons(const ParamOp& op);
    virtual void releaseButtons(const ParamOp& op);

    void showStatus(const QString& text);
    // True once the tool was lost: the window is hidden for good and asks and sends nothing.
    bool isToolLost() const { return toolLost; }
    void runParameterOperation(const ParamOp& op);
    // Runs a one-step operation of the window's own (the channel switches).
    void runOperation(const Operation::Step& step);
    // Starts the initial read after the step pause; the last step ends it with the final text.
    void startInitialRead(const QVector<ReadStep>& steps);

    static void setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled);
    // Enables widgets, except buttons that an operation in flight holds.
    void makeUsable(std::initializer_list<QWidget*> widgets);

    // An answer's value into a widget; false when the answer lacks it.
    static bool showIn(QSpinBox* box, std::optional<int> value);
    static bool showIn(QLineEdit* edit, std::optional<int> value);
    // The NTC type step of the initial reads: 0 is "33K", anything else "10K"; when it fails,
    // "33K" with the selector disabled, without counting as a failed read.
    ReadStep ntcTypeStep();

    SerialPort& CurrentSerial;
    int CommState = 0;          // 0 addressed mode, 1 broadcast mode
    bool InitReadState = false; // true: no initial read
    QString CMDType;            // tag of the step in flight
    int ReadError = 0;          // a counted initial-read step failed
    FormWidgets w;
    QSet<QWidget*> held; // buttons that an operation in flight keeps disabled

private slots:
    // Over-temperature protection (driverwindow_otp.cpp).
    void slot_WriteOTP();
    void slot_ReadOTP();
    // Profiles (driverwindow_profile.cpp).
    void slot_actionsavedConfig();
    void slot_actionloadconfig();

private:
    // What each state of an OTP step does; `answer` is empty when the exchange failed.
    Operation::Next slot_SlotWriteOTP(int step, const std::optional<QByteArray>& answer);
    Operation::Next slot_SlotReadOTP(int step, const std::optional<QByteArray>& answer);
    void runOtp(const QVector<OtpPlan::Step>& plan, bool write);
    QByteArray otpFrame(OtpPlan::Kind kind, bool write) const;
    std::optional<int> afterSupportCheck(const QVector<OtpPlan::Step>& plan, int step,
                                         const QByteArray& answer, bool write);
    Operation::Next endOtpWrite(const QString& text);
    Operation::Next endOtpRead(const QString& text);
    void showOtpButtons();

    QWidget* formWidget(const QString& name) const;
    QVariant profileValueOf(const QString& name) const;
    void showFromProfile(const ProfileSetting& setting);

    int TempOTPInt = 100; // the trigger point of the write in flight, for its maximum point
    QVector<OtpPlan::Step> otpWriteSteps;
    QVector<OtpPlan::Step> otpReadSteps;
    bool otpWriting = false;
    bool otpReading = false;

private slots:
    void slot_Dim();
    void slot_AddonFunction();
    void slot_BL();
    void slot_Production();

private:
    void InitUI();
    void addProductionAction();
    void SignalAndSlot();
    void finishInitialRead();
    QVector<Operation::Step> operationSteps(const QVector<ReadStep>& steps);

    DialogCodes codes;
    QVector<ParamOp> operations;
    bool toolLost = false; // hidden for good: nothing more is sent
    // The dialogs opened last, kept until the next press of their button.
    std::unique_ptr<AddonFunctionsWin> WinAddon;
    std::unique_ptr<BLWin> WinBl;
    std::unique_ptr<ProductionDialog> WinProduction;
};
