#pragma once

#include "operation.h"

#include <QDialog>
#include <QPointer>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

class QLineEdit;
class QSpinBox;
class QTimeEdit;
class SerialPort;
class Ui_Form;

// The add-on functions dialog: the constant lumen output curve and its switch, the operating-
// time counters, and the smart timer dim mode and schedule, each with its chart.
//
// Every exchange with the driver runs on the operation engine; the dialog describes its ten
// operations as chains of steps (run()). Closing the dialog stops whatever is running: no
// further frame is sent for it.
class AddonFunctionsWin : public QDialog {
    Q_OBJECT
public:
    // `type` is the model code (GUIType: 166, 6029 or 170), `commway` the CommState (1 broadcast).
    AddonFunctionsWin(SerialPort& serialport, int type, int commway, QWidget* parent = nullptr);
    ~AddonFunctionsWin() override;

    // The curves follow the boxes: drawn anew on every change that concerns them.
    void CLODrawChart();
    void STDDrawChart();

public slots:
    // The tool's port is gone (false): the dialog closes.
    void ToolDisconnected(bool state);

    // Constant lumen output curve and switch.
    void Slot_CLOParameterValueChanged(int data);
    void slot_ReadCLO();
    void slot_WriteCLO();
    void slot_EnableCLO();
    void slot_DisableCLO();

    // Operating-time counters.
    void slot_ReadCurrentTime();
    void slot_WriteCLOCurrentTime();

    // Smart timer dim.
    void Slot_STDTimeChange();
    void SetSTDCurve();
    void slot_ReadSTDMode();
    void slot_WriteSTDMode();
    void slot_ReadSTDData();
    void slot_WriteSTDPara();

private:
    // What a step made of its acknowledgement.
    enum class Applied {
        Continue, // go on with the next step (the chain's last: the operation succeeded)
        Done,     // the operation succeeded here; skip the remaining steps
        Unusable, // the answer lacks the value: the step failed
    };

    // What a step does with its acknowledgement.
    using Apply = std::function<Applied(const QByteArray& ack)>;

    // One exchange of an operation.
    struct Exchange {
        QString tag;
        std::function<QByteArray()> frame;
        int wait = 10;
        Apply apply; // none: byte 0 alone decides
    };

    // One operation of the dialog: its status text, the widgets it disables while it runs, its
    // exchanges in order with the step pause between them, and how it ends.
    struct Chain {
        QString startText;
        QVector<QWidget*> group;
        QVector<Exchange> steps;
        bool pauseBeforeFirst = false;
        bool pauseAfterLast = false;
        std::function<void()> succeeded;
        std::function<void()> failed;
    };

    // The acknowledgement handlers most steps share: show byte 1 of the answer (a short
    // answer fails the step), or enable the widget whose value was written.
    static Apply readsByte(std::function<void(int value)> show);
    static Apply enables(QWidget* w);

    void InitUI();
    void SignalAndSlot();
    void run(Chain chain);
    // Ends every running operation, for good: the dialog is closing.
    void stopOperations();
    void setStatus(const QString& text);
    // Enables or disables a widget; in broadcast mode the Read buttons stay disabled.
    void setUsable(QWidget* w, bool on);
    // A "Tip" box, shown once the operation that asks for it has let go of the stack; `then`
    // runs after it is closed.
    void tipLater(const QString& text, std::function<void()> then = {});

    // Constant lumen output.
    void CreatCLOChart();
    QVector<QWidget*> cloInfoWidgets() const;
    void SetCLOInfoState(bool state);
    void ReadCLOFailed();
    void WriteCLOFailed();
    void switchCLO(bool on);

    // Operating-time counters.
    void counterOperation(bool clear);

    // Smart timer dim.
    void CreatSTDChart();
    QVector<QWidget*> stdParaWidgets() const;
    void SetSTDParaState(bool state);
    void ReadSTDFailed();
    void WriteSTDParaFailed();
    int stdModeIndex() const;

    SerialPort& CurrentSerial;
    int GUIType;
    int CommState;
    QString CMDType;
    std::unique_ptr<Ui_Form> ui;

    std::array<QSpinBox*, 8> cloHour{};
    std::array<QSpinBox*, 8> cloPercent{};
    std::array<QLineEdit*, 3> counterField{};
    std::array<QTimeEdit*, 5> stdTime{};
    std::array<QSpinBox*, 5> stdPercent{};
    std::array<QSpinBox*, 5> stdFade{};
    QVector<QWidget*> readButtons;
    bool closing = false;
};
