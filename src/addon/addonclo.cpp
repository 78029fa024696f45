// The constant lumen output tab's curve: its chart, its eight points, read and written
// point by point, and the switch of the function.

#include "addoncharts.h"
#include "addonfunctionswin.h"
#include "frames.h"
#include "levels.h"
#include "prompts.h"
#include "ui_ExtraFunctions.h"

namespace {
// Wait counts of the time reads, point by point; every other CLO frame waits 10 polls.
constexpr int CloTimeReadWaits[8] = {5, 100, 10, 5, 5, 5, 5, 5};
constexpr int CloWait = 10;
} // namespace

QVector<QWidget*> AddonFunctionsWin::cloInfoWidgets() const {
    QVector<QWidget*> widgets{ui->btnReadCLO, ui->btnWriteCLO};
    for (QSpinBox* box : cloHour)
        widgets << box;
    for (QSpinBox* box : cloPercent)
        widgets << box;
    return widgets;
}

void AddonFunctionsWin::SetCLOInfoState(bool state) {
    for (QWidget* w : cloInfoWidgets())
        setUsable(w, state);
}

void AddonFunctionsWin::CreatCLOChart() {
    showChart(ui->ChartViewCLO, newCloChart());
    CLODrawChart();
}

void AddonFunctionsWin::CLODrawChart() {
    QVector<int> hours, percents;
    for (int i = 0; i < int(cloHour.size()); ++i) {
        hours << cloHour[i]->value();
        percents << cloPercent[i]->value();
    }
    drawCloCurve(ui->ChartViewCLO->chart(), cloCurvePoints(hours, percents));
}

void AddonFunctionsWin::Slot_CLOParameterValueChanged(int) {
    // Point 1 is the start of the driver's life. The times never decrease: raising a minimum
    // above a box's value raises the value, which comes back here for the boxes after it.
    cloHour[0]->setValue(0);
    for (int i = 1; i < int(cloHour.size()); ++i)
        cloHour[i]->setMinimum(cloHour[i - 1]->value());
    CLODrawChart();
}

void AddonFunctionsWin::slot_ReadCLO() {
    Chain c;
    for (int i = 0; i < int(cloHour.size()); ++i) {
        c.steps << chainRow(
            QStringLiteral("ReadCLOTimeStep%1").arg(i + 1), [i] { return frames::CMDReadCLOTimeStep(i); },
            CloTimeReadWaits[i], readsByte([this, i](int kHours) {
                cloHour[i]->setValue(kHours);
                cloHour[i]->setEnabled(true);
            }));
        c.steps << chainRow(
            QStringLiteral("ReadCLOLevelStep%1").arg(i + 1), [i] { return frames::CMDReadCLOLevelStep(i); },
            CloWait, readsByte([this, i](int level) {
                cloPercent[i]->setValue(levelToPercent(level));
                cloPercent[i]->setEnabled(true);
            }));
    }
    c.finished = [this](bool succeeded) {
        if (!succeeded) {
            ReadCLOFailed();
            return;
        }
        setStatus(QStringLiteral("Read CLO info successfully."));
        setUsable(ui->btnReadCLO, true);
        setUsable(ui->btnWriteCLO, true);
    };
    run(QStringLiteral("Reading CLO information..."), cloInfoWidgets(), c);
}

void AddonFunctionsWin::ReadCLOFailed() {
    SetCLOInfoState(true);
    tipLater(this, QStringLiteral("Read CLO info failed."),
             [this] { setStatus(QStringLiteral("Read CLO info failed.")); });
}

void AddonFunctionsWin::slot_WriteCLO() {
    setStatus(QStringLiteral("Writing CLO info..."));
    SetCLOInfoState(false);
    if (cloHour[0]->value() != 0) {
        cloHour[0]->setValue(0);
        // Closed while the box was open: nothing is written.
        if (!tip(this, QStringLiteral("First time step should always be 0."))) return;
    }

    // The values as they stand when the write starts.
    QVector<int> TimeStep, LevelStep;
    for (int i = 0; i < int(cloHour.size()); ++i) {
        TimeStep << cloHour[i]->value();
        LevelStep << percentToLevel(cloPercent[i]->value());
    }

    Chain c;
    for (int i = 0; i < TimeStep.size(); ++i) {
        c.steps << chainRow(
            QStringLiteral("WriteCLOTime%1").arg(i + 1),
            [i, v = TimeStep[i]] { return frames::CMDWriteCLO(frames::ParamCloTimeStep, i, v); }, CloWait,
            enables(cloHour[i]));
        c.steps << chainRow(
            QStringLiteral("WriteCLOLevel%1").arg(i + 1),
            [i, v = LevelStep[i]] { return frames::CMDWriteCLO(frames::ParamCloLevelStep, i, v); }, CloWait,
            enables(cloPercent[i]));
    }
    c.steps.first().pauseBefore = true;
    c.finished = [this](bool succeeded) {
        if (!succeeded) {
            WriteCLOFailed();
            return;
        }
        setStatus(QStringLiteral("Write CLO info successfully."));
        setUsable(ui->btnWriteCLO, true);
        setUsable(ui->btnReadCLO, true);
    };
    run(QStringLiteral("Writing CLO info..."), cloInfoWidgets(), c);
}

void AddonFunctionsWin::WriteCLOFailed() {
    setStatus(QStringLiteral("Write CLO info failed."));
    SetCLOInfoState(true);
    tipLater(this, QStringLiteral("Write CLO info failed."));
}

void AddonFunctionsWin::slot_EnableCLO() {
    switchCLO(true);
}

void AddonFunctionsWin::slot_DisableCLO() {
    switchCLO(false);
}

void AddonFunctionsWin::switchCLO(bool on) {
    Chain c;
    c.steps << chainRow(
        on ? QStringLiteral("EnableCLO") : QStringLiteral("DisableCLO"),
        [on] { return frames::CMDCLOEnable(on); }, CloWait);
    // After success only the button for the other state is usable; after a failure the
    // earlier state is taken to hold still.
    c.finished = [this, on](bool succeeded) {
        if (!succeeded)
            setStatus(on ? QStringLiteral("Enable CLO failed.") : QStringLiteral("Disable CLO failed."));
        const bool switchedOn = succeeded == on;
        ui->btnCLOEnable->setEnabled(!switchedOn);
        ui->btnCLODisable->setEnabled(switchedOn);
    };
    run(on ? QStringLiteral("Enable CLO.") : QStringLiteral("Disable CLO."),
        {ui->btnCLOEnable, ui->btnCLODisable}, c);
}
