#pragma once

#include "productionrun.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class ScannedUnits;
class SerialPort;
class Station;
class ToolPanel;
struct LinkBackend;

// Production programming for one model on a station of one or more tools: the set-up (which
// settings every driver gets, the DMX addresses, read-back, an optional firmware file, the tools,
// the record and its run, the operator), then the run with a panel per tool (its prompt, a large
// PASS or FAIL, its driver and step) and the station's counters. Each driver's unit is typed or
// scanned into one field before it is programmed; the tools take the lines in turn.
//
// The run is the core's station (the one drelvo-cli produce runs): every tool on a link and a
// thread of its own. Station::run() runs a nested event loop; closing the dialog and Stop only ask
// it to stop, and the dialog closes once run() has returned. The dialog is modal to its window,
// and the window's own link lets go of its port for the run, so that nothing else sends on it.
class ProductionDialog : public QDialog {
    Q_OBJECT
public:
    // A widget's value as the model window's profile saves it, by the widget's object name.
    using WindowValues = std::function<QVariant(const QString& widget)>;
    // The tools the station may use: the ports to offer, and how a tool's link is made.
    struct Tools {
        std::function<QStringList()> ports;
        std::function<LinkBackend(const QString& port)> backend;
    };

    // `windowValues` empty: only a profile file can give the settings. `tools` empty: the ports
    // `link` lists, each on a link like `link`'s.
    ProductionDialog(SerialPort& link, DriverModel model, WindowValues windowValues, QWidget* parent = nullptr,
                     Tools tools = {});
    ~ProductionDialog() override;

    bool running() const { return bool(station); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* buildSetup();
    QWidget* buildRun();
    void lookForTools();
    void chooseProfile();
    void chooseFirmware();
    void chooseRecord();
    void start();
    void runToTheEnd();
    void stop();
    void closeAfterTheRun();
    QStringList chosenTools() const;
    // The record the set-up names: the chosen file or the typed URL.
    QString recordText() const;
    std::optional<RunChoice> joinChoice() const;
    std::optional<QVector<ParameterValue>> settings(QString* refusal) const;
    void refuse(const QString& text);
    // Loads the chosen firmware file again; false, said beside the field, when it no longer serves.
    bool firmwareStillServes();
    void showStatus(const QString& text, bool alarm = false);
    void showCounters();
    void setRunning(bool on);
    // Start is usable only when the set-up can run; what it lacks is said beside its field.
    // True when nothing is missing.
    bool showReadiness();
    ToolPanel* panelOf(const QString& port) const;
    // The window's own link lets go of its port while a tool of the station uses it.
    void lendPort(const QStringList& tools);
    void takePortBack();

    SerialPort& link;
    DriverModel model;
    WindowValues windowValues;
    Tools tools;
    QString profilePath;
    QString recordPath;
    std::optional<ProductionSetup::Firmware> firmware;
    QString firmwarePath; // the file `firmware` was loaded from
    std::unique_ptr<ScannedUnits> units;
    std::unique_ptr<Station> station;
    QList<ToolPanel*> panels;
    QString lentPort; // the window's port, while the station uses it
    bool watching = false; // the window's link watched its port before it was lent
    bool closeWhenStopped = false;
    int refusals = 0;
    QElapsedTimer clock; // since the run started, for the drivers per hour

    QWidget* setupBox = nullptr;
    QRadioButton* radioWindowValues = nullptr;
    QRadioButton* radioProfile = nullptr;
    QLabel* labelProfile = nullptr;
    QSpinBox* spinAddressStart = nullptr;
    QSpinBox* spinAddressStep = nullptr;
    QSpinBox* spinCount = nullptr;
    QCheckBox* checkVerify = nullptr;
    QComboBox* comboPace = nullptr;
    QLabel* labelFirmware = nullptr;
    QListWidget* listTools = nullptr;
    QLabel* labelTools = nullptr;
    QRadioButton* radioRecordFile = nullptr;
    QRadioButton* radioRecordDatabase = nullptr;
    QLabel* labelRecord = nullptr;
    QLineEdit* editRecordUrl = nullptr;
    QLineEdit* editPassword = nullptr;
    QLabel* labelRecordUrl = nullptr;
    QComboBox* comboJoinRun = nullptr;
    QSpinBox* spinJoinRun = nullptr;
    QLabel* labelJoinRun = nullptr;
    QLineEdit* editOperator = nullptr;
    QCheckBox* checkUnits = nullptr;
    QLineEdit* editUnit = nullptr;
    QLabel* labelUnits = nullptr;
    QGridLayout* panelGrid = nullptr;
    QLabel* labelContinuation = nullptr;
    QLabel* labelPassed = nullptr;
    QLabel* labelFailed = nullptr;
    QLabel* labelRefused = nullptr;
    QLabel* labelPerHour = nullptr;
    QLabel* labelStatus = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
};
