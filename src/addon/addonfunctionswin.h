#pragma once

#include "chain.h"
#include "drivermodel.h"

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
// The dialog runs the core's add-on operations (addonops.h) from its buttons and shows what they
// report; their frames, order, waits and pauses are the core's. Closing the dialog stops whatever
// is running: no further frame is sent for it.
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
    void InitUI();
    void SignalAndSlot();
    // Starts one of the dialog's operations: shows `startText`, disables `group` (the outcome
    // gives it back) and plays `chain`.
    void run(const QString& startText, const QVector<QWidget*>& group, Chain chain);
    // Ends every running operation, for good: the dialog is closing.
    void stopOperations();
    void setStatus(const QString& text);
    // Enables or disables a widget; in broadcast mode the Read buttons stay disabled.
    void setUsable(QWidget* w, bool on);
    // The model the dialog's model code stands for.
    DriverModel addonModel() const;

    // Constant lumen output.
    void CreatCLOChart();
    QVector<QWidget*> cloInfoWidgets() const;
    void SetCLOInfoState(bool state);
    void ReadCLOFailed();
    void WriteCLOFailed();
    void switchCLO(bool on);
    QSpinBox* cloBox(const Item& item) const; // the hour or percent box of a curve point

    // Operating-time counters.
    void counterOperation(bool clear);

    // Smart timer dim.
    void CreatSTDChart();
    QVector<QWidget*> stdParaWidgets() const;
    void SetSTDParaState(bool state);
    void ReadSTDFailed();
    void WriteSTDParaFailed();
    int stdModeIndex() const;
    QWidget* stdWidget(const Item& item) const; // the time, percent or fade box of a step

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
