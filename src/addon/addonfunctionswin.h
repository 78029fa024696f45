#pragma once

#include "chain.h"

#include <QDialog>
#include <QVector>
#include <array>
#include <memory>

class QLineEdit;
class QSpinBox;
class QTimeEdit;
class SerialPort;
class Ui_Form;

// The add-on functions dialog: the constant lumen output curve and its switch, the operating-
// time counters, and the smart timer dim mode and schedule, each with its chart.
//
// The dialog describes its ten operations as chains of exchanges, a row each (run()). Closing
// the dialog stops whatever is running: no further frame is sent for it.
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
    // What a row does with its answer.
    using Answered = std::function<Flow(const QByteArray& ack)>;

    // The answer handlers most rows share: show byte 1 of the answer (a short answer fails the
    // step), or enable the widget whose value was written.
    static Answered readsByte(std::function<void(int value)> show);
    static Answered enables(QWidget* w);

    void InitUI();
    void SignalAndSlot();
    // Starts one of the dialog's operations: shows `startText`, disables `group` (the outcome
    // gives it back) and plays `chain`, whose exchanges follow one another after the step pause.
    void run(const QString& startText, const QVector<QWidget*>& group, Chain chain);
    // Ends every running operation, for good: the dialog is closing.
    void stopOperations();
    void setStatus(const QString& text);
    // Enables or disables a widget; in broadcast mode the Read buttons stay disabled.
    void setUsable(QWidget* w, bool on);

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
