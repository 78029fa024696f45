#pragma once

#include "productionrun.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class SerialPort;

// Production programming for one model: the set-up (which settings every driver gets, the DMX
// addresses, read-back, an optional firmware file, the record file), then the run with its
// prompts, a large PASS or FAIL per driver and the counters.
//
// The run drives the line from nested event loops (ProductionRun::run()). Closing the dialog,
// Stop and losing the tool all only ask it to stop; the dialog closes, and the run is deleted,
// once run() has returned. The dialog is modal to its window, so that nothing else sends on
// the line meanwhile and the window cannot be closed under it.
class ProductionDialog : public QDialog {
    Q_OBJECT
public:
    // A widget's value as the model window's profile saves it, by the widget's object name.
    using WindowValues = std::function<QVariant(const QString& widget)>;

    // `windowValues` empty: only a profile file can give the settings.
    ProductionDialog(SerialPort& link, DriverModel model, WindowValues windowValues,
                     QWidget* parent = nullptr);
    ~ProductionDialog() override;

    bool running() const { return bool(run); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* buildSetup();
    QWidget* buildRun();
    void chooseProfile();
    void chooseFirmware();
    void chooseRecord();
    void start();
    void runToTheEnd();
    void stop();
    void closeAfterTheRun();
    // What the set-up gives, or nothing with `refusal` set.
    std::optional<ProductionSetup> setup(QString* refusal) const;
    std::optional<QVector<ParameterValue>> settings(QString* refusal) const;
    void refuse(const QString& text);
    // Loads the chosen firmware file again; false, said beside the field, when it no longer serves.
    bool firmwareStillServes();
    void showStatus(const QString& text, bool alarm = false);
    void showStep(const QString& text);
    void showDriver(const DriverRecord& record, const QString& failedValue);
    void showCounters();
    void setRunning(bool on);
    // Start is usable only when the set-up can run; what it lacks is said beside its field.
    // True when nothing is missing.
    bool showReadiness();

    SerialPort& link;
    DriverModel model;
    WindowValues windowValues;
    QString profilePath;
    QString recordPath;
    std::optional<ProductionSetup::Firmware> firmware;
    QString firmwarePath; // the file `firmware` was loaded from
    std::unique_ptr<ProductionRun> run;
    bool closeWhenStopped = false;
    bool toolLost = false; // the run ended because the tool was lost
    QElapsedTimer clock;   // since the run started, for the drivers per hour

    QWidget* setupBox = nullptr;
    QRadioButton* radioWindowValues = nullptr;
    QRadioButton* radioProfile = nullptr;
    QLabel* labelProfile = nullptr;
    QSpinBox* spinAddressStart = nullptr;
    QSpinBox* spinAddressStep = nullptr;
    QSpinBox* spinCount = nullptr;
    QCheckBox* checkVerify = nullptr;
    QLabel* labelFirmware = nullptr;
    QPushButton* btnNoFirmware = nullptr;
    QLabel* labelRecord = nullptr;
    QLabel* labelPrompt = nullptr;
    QLabel* labelResult = nullptr;
    QLabel* labelDetail = nullptr;
    QLabel* labelStep = nullptr;
    QLabel* labelContinuation = nullptr;
    QLabel* labelPassed = nullptr;
    QLabel* labelFailed = nullptr;
    QLabel* labelPerHour = nullptr;
    QLabel* labelStatus = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
};
