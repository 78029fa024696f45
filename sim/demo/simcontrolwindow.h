#pragma once

#include "wirelog.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class SimTool;
struct SimRecord;

// The demo's control panel for the simulated tool: plug it in or pull it out, choose the
// drivers on its line, make it misbehave, and watch the bytes on the wire as the tool saw them,
// in the same log view the program offers for diagnosis. It knows the simulated tool only,
// nothing of the program's windows.
class SimControlWindow : public QWidget {
    Q_OBJECT
public:
    explicit SimControlWindow(SimTool& tool, QWidget* parent = nullptr);
    ~SimControlWindow() override;

    // Points the user at the sample firmware images in `dir`, to try an update with; an empty
    // `dir` says they were not found.
    void showSampleImages(const QString& dir);
    // The sample images of the demo whose program lies in `programDir`: beside it in the build
    // tree, under the data folder where it is installed (found from where the program is, so
    // that any prefix works). Empty when there are none.
    static QString sampleImagesBeside(const QString& programDir);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildToolGroup();
    QWidget* buildDriversGroup();
    QWidget* buildFaultsGroup();
    QWidget* buildWireGroup();
    QWidget* buildSampleImagesGroup();
    // The production line (simcontrolwindow_production.cpp).
    enum class NextDriver { Fresh, StopsAnswering, KeepsLevel };
    QWidget* buildProductionGroup();
    void connectDriver(NextDriver kind);
    void showDriverCount(int drivers);
    void applyDrivers();
    void armFault(int times);
    // Runs in the user-interface thread: a fault can pull the tool out on its own.
    void showPlugged();

    SimTool& tool;
    QCheckBox* plugged = nullptr;
    QComboBox* model = nullptr;
    QSpinBox* count = nullptr;
    QCheckBox* bootloader = nullptr;
    QCheckBox* powered = nullptr;
    QComboBox* fault = nullptr;
    QSpinBox* faultDelay = nullptr;
    QSpinBox* firstPiece = nullptr;
    WireLog wire; // what the tool received and answered, filled from the thread that talked to it
    QCheckBox* olderFirmware = nullptr;
    bool productionFault = false; // a fault of the production line's is armed
    QGroupBox* sampleImagesGroup = nullptr;
    QLabel* sampleImages = nullptr;
};
