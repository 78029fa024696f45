// The constant lumen output tab's curve: its chart, its eight points, read and written point by
// point, and the switch of the function. The frames, their order, waits and pauses are the core's
// add-on operations (addonops.h); here their reports meet the boxes and the texts.

#include "addoncharts.h"
#include "addonfunctionswin.h"
#include "addonops.h"
#include "prompts.h"
#include "ui_ExtraFunctions.h"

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

QSpinBox* AddonFunctionsWin::cloBox(const Item& item) const {
    return (item.name == QLatin1String("clo-time") ? cloHour : cloPercent).at(size_t(item.index));
}

void AddonFunctionsWin::slot_ReadCLO() {
    OpHooks hooks;
    // Each value set is a change of a curve box: the minimum chain and the chart follow it.
    hooks.done = [this](const Item& item, qint64 value) {
        cloBox(item)->setValue(int(value));
        cloBox(item)->setEnabled(true);
    };
    Chain c = cloCurveRead(hooks);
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
    QVector<int> TimeStep, PercentStep;
    for (int i = 0; i < int(cloHour.size()); ++i) {
        TimeStep << cloHour[i]->value();
        PercentStep << cloPercent[i]->value();
    }
    OpHooks hooks;
    hooks.done = [this](const Item& item, qint64) { cloBox(item)->setEnabled(true); };
    Chain c = cloCurveWrite(
        [TimeStep, PercentStep](const Item& item) {
            return (item.name == QLatin1String("clo-time") ? TimeStep : PercentStep).at(item.index);
        },
        hooks);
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
    Chain c = cloSwitchWrite(on, {});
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
