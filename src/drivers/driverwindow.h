#pragma once

#include "chain.h"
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
// line, parameter operations and the initial read (both chains of rows, see chain.h), the OTP
// write and read, test dimming, the dialog buttons, hiding when the tool is lost and closing.
// A model window builds its form, hands its widgets to begin() and describes its start modes,
// its parameter operations and its initial read; its row in the model table says the rest.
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
    // Writes or reads one value as a one-row chain. `frame` is built as it starts and may correct
    // the inputs it takes; `show` puts a read's answer on the form, false when the answer lacks
    // the value (the read fails).
    void writeParameter(ParameterButtons buttons, const QString& tag, int wait, const ParameterTexts& texts,
                        std::function<QByteArray()> frame);
    void readParameter(ParameterButtons buttons, const QString& tag, int wait, const ParameterTexts& texts,
                       std::function<QByteArray()> frame, std::function<bool(const QByteArray&)> show);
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
    // Starts the initial read after the step pause; when its last row is over it shows the
    // final text.
    void startInitialRead(QVector<ChainStep> rows);

    // Rows of the initial read. readRow shows the answer with `show` (false: the answer lacks
    // the value, and the row fails); a failed row counts towards "Part of the parameters read
    // failed." unless `counted` is false, and shows `fallback`.
    ChainStep readRow(const QString& tag, std::function<QByteArray()> frame, int wait,
                      std::function<bool(const QByteArray&)> show, std::function<void()> fallback = {},
                      bool counted = true);
    // What a row also does: show texts while the link retries it (state 1, state 2; empty:
    // none), run `f` on every state it receives, retries included, or once it is over, after
    // its answer was shown or its fallback.
    ChainStep withRetryTexts(ChainStep row, const QString& pending, const QString& retrying = {});
    static ChainStep onEveryState(ChainStep row, std::function<void()> f);
    static ChainStep afterwards(ChainStep row, std::function<void()> f);
    // A failed row counts towards "Part of the parameters read failed.".
    void countFailure() { ReadError = 1; }

    static void setAllEnabled(std::initializer_list<QWidget*> widgets, bool enabled);
    // Enables widgets, except buttons that an operation in flight holds.
    void makeUsable(const QVector<QWidget*>& widgets);

    // An answer's value into a widget; false when the answer lacks it.
    static bool showIn(QSpinBox* box, std::optional<int> value);
    static bool showIn(QLineEdit* edit, std::optional<int> value);
    // The NTC type row of the initial reads: 0 is "33K", anything else "10K"; when it fails,
    // "33K" with the selector disabled, without counting as a failed read.
    ChainStep ntcTypeRow();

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
    // The chains of the OTP write (of trigger point `trigger`) and read, as the window's model
    // takes them.
    Chain otpWriteChain(int trigger);
    Chain otpReadChain();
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
    void runParameter(ParameterButtons buttons, bool writing, const QString& startText, ChainStep row);

    bool toolLost = false; // hidden for good: nothing more is sent
    // The dialogs opened last, kept until the next press of their button.
    std::unique_ptr<AddonFunctionsWin> WinAddon;
    std::unique_ptr<BLWin> WinBl;
    std::unique_ptr<ProductionDialog> WinProduction;
};
