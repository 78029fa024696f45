#pragma once

#include "chain.h"
#include "steps.h"
#include "commstate.h"
#include "drivermodel.h"
#include "formwidgets.h"
#include "profile.h"

#include <QMainWindow>
#include <QSet>
#include <QVector>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class AddonFunctionsWin;
class BLWin;
class ProductionDialog;
class QPushButton;
class SerialPort;

// What the three- and two-channel windows show while the link waits to retry a start-up read.
inline const char* const RetryWaitText = "Wait for 3s to retry.";

// What the three model windows share: construction and the three start modes, the status
// line, the parameter operations, the start-up read, the OTP write and read, test dimming, the
// dialog buttons, hiding when the tool is lost and closing. The driver operations themselves
// (frames, waits, pauses, order, branches) are the core's (src/core/operations); a window binds
// its widgets and texts to what they report. A model window builds its form, hands its widgets
// to begin() and says what each value shows; its row in the model table says the rest.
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
    DriverWindow(SerialPort& serialport, QWidget* parent);

    // The rest of construction, once the model's form is built: the look, the start mode
    // (`state` true skips the initial read; `commway` other than 0 is broadcast mode, which
    // skips it too) and the connections.
    void begin(const FormWidgets& widgets, bool state, int commway);

    void closeEvent(QCloseEvent* event) override;

    // The start modes. No frame is sent in the first two.
    virtual void enterBroadcastMode() = 0;
    virtual void enterUndetectedMode() = 0;
    virtual void enterDetectedMode() = 0;
    // Connections of the widgets only the model has.
    virtual void connectModelWidgets() {}
    // Which model the window serves: its row in the model table, its profile keys.
    virtual DriverModel model() const = 0;

    // A parameter's two buttons on the form.
    struct ParameterButtons {
        QPushButton* write;
        QPushButton* read;
    };
    // What the status line shows for a parameter's write or read: on starting, on success, on
    // failure and, for a write in broadcast mode, whatever the outcome.
    struct ParameterTexts {
        QString start;
        QString success;
        QString failure;
        QString broadcast = {};
    };
    // Runs the Write or Read button's operation of the parameter `name` (of the parameter table)
    // on channel `channel` (CH01: 0). `show` puts a read's value on the form.
    void writeParameter(ParameterButtons buttons, const QString& name, int channel, int value,
                        const ParameterTexts& texts);
    void readParameter(ParameterButtons buttons, const QString& name, int channel, const ParameterTexts& texts,
                       std::function<void(int value)> show);
    // Buttons while a parameter's chain runs: by default the starting button is disabled and
    // shows "Writing" or "Reading" until the chain is over.
    virtual void holdButtons(ParameterButtons buttons, bool writing);
    virtual void releaseButtons(ParameterButtons buttons, bool writing);

    void showStatus(const QString& text);
    // True once the tool was lost: the window is hidden for good and asks and sends nothing.
    bool isToolLost() const { return toolLost; }
    bool isBroadcast() const { return CommState == commstate::Broadcast; }
    // Plays `chain` on the window's link; closing the window or losing the tool ends it.
    void run(Chain chain);
    // Starts the model's start-up read; when its last row is over it shows the final text.
    void startInitialRead();

    // The start-up read bound to the form, row by row (items as the parameter table names them):
    // what a value shows, what a failed row leaves, what a row makes usable on every state it
    // receives (the retries included) and once it is over, and what the status line shows while
    // the link retries (empty: nothing).
    virtual void showStartupValue(const Item& item, int value) = 0;
    virtual void startupFallback(const Item& item) = 0;
    virtual void startupRowTouched(const Item&) {}
    virtual void startupRowOver(const Item&) {}
    virtual QString startupRetryText(const Item& item, int state) const;

    static void setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled);
    // Enables widgets, except buttons that an operation in flight holds.
    void makeUsable(const QVector<QWidget*>& widgets);

    // A value into a widget.
    static void showIn(QSpinBox* box, int value);
    static void showIn(QLineEdit* edit, int value);
    // The NTC type read at start-up: "33K" or "10K"; when its read fails, "33K" with the selector
    // disabled.
    void showNtcType(int type);
    void ntcTypeUnknown();

    SerialPort& CurrentSerial;
    int CommState = commstate::Addressed;
    bool InitReadState = false; // true: no initial read
    QString CMDType;            // tag of the step in flight
    int ReadError = 0;          // a counted initial-read step failed
    FormWidgets w;
    QSet<QWidget*> held; // buttons that an operation in flight keeps disabled

private:
    // The buttons of the parameters every form has start their one-row chains; each model
    // says what its chain sends and shows.
    virtual void slot_WriteDefaultLevel() = 0;
    virtual void slot_ReadDefaultLevel() = 0;
    virtual void slot_WriteRDMAddr() = 0;
    virtual void slot_ReadRDMAddr() = 0;
    virtual void slot_CurrentProgram() = 0;
    virtual void slot_CurrentProgramRead() = 0;

private slots:
    // Over-temperature protection (driverwindow_otp.cpp).
    void slot_WriteOTP();
    void slot_ReadOTP();
    // Profiles (driverwindow_profile.cpp).
    void slot_actionsavedConfig();
    void slot_actionloadconfig();

private:
    void showOtpButtons();

    QWidget* formWidget(const QString& name) const;
    QVariant profileValueOf(const QString& name) const;
    void showFromProfile(const ProfileSetting& setting);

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
    void runParameter(ParameterButtons buttons, bool writing, const QString& startText, Chain chain);

    bool toolLost = false; // hidden for good: nothing more is sent
    // The dialogs opened last, kept until the next press of their button.
    std::unique_ptr<AddonFunctionsWin> WinAddon;
    std::unique_ptr<BLWin> WinBl;
    std::unique_ptr<ProductionDialog> WinProduction;
};
