#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QSpinBox;
class SimTool;
struct SimRecord;

// The demo's control panel for the simulated tool: plug it in or pull it out, choose the
// drivers on its line, make it misbehave, and watch the bytes on the wire. It knows the
// simulated tool only, nothing of the program's windows.
class SimControlWindow : public QWidget {
    Q_OBJECT
public:
    explicit SimControlWindow(SimTool& tool, QWidget* parent = nullptr);
    ~SimControlWindow() override;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildToolGroup();
    QWidget* buildDriversGroup();
    QWidget* buildFaultsGroup();
    QWidget* buildWireGroup();
    void applyDrivers();
    void armFault(int times);
    // Runs in the user-interface thread: the record was made in the link thread.
    void showRecord(const SimRecord& record);

    SimTool& tool;
    QCheckBox* plugged = nullptr;
    QComboBox* model = nullptr;
    QSpinBox* count = nullptr;
    QCheckBox* bootloader = nullptr;
    QCheckBox* powered = nullptr;
    QComboBox* fault = nullptr;
    QSpinBox* faultDelay = nullptr;
    QSpinBox* firstPiece = nullptr;
    QPlainTextEdit* wire = nullptr;
};
