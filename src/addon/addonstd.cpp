// The smart timer dim tab: the mode with its midnight shift, the five-step schedule, and the
// chart of the schedule over a day. The frames, their order, waits and pauses are the core's
// add-on operations (addonops.h); here their reports meet the widgets and the texts.

#include "addoncharts.h"
#include "addonfunctionswin.h"
#include "addonops.h"
#include "addonvalues.h"
#include "ui_ExtraFunctions.h"

// This list is both the group that a schedule operation disables at its start and the set that a
// failure enables again, so a further schedule widget has to be added here.
QVector<QWidget*> AddonFunctionsWin::stdParaWidgets() const {
    QVector<QWidget*> widgets;
    for (int i = 0; i < StdSteps; ++i)
        widgets << stdTime[i] << stdPercent[i] << stdFade[i];
    return widgets << ui->btnReadSTD << ui->btnWriteSTD;
}

void AddonFunctionsWin::SetSTDParaState(bool state) {
    // setUsable keeps the Read button disabled in broadcast mode even when `state` is true.
    for (QWidget* w : stdParaWidgets())
        setUsable(w, state);
}

void AddonFunctionsWin::CreatSTDChart() {
    // The new chart must be in the view before the first draw, which looks for the curve in the
    // view's chart.
    showChart(ui->ChartViewSTD, newStdChart());
    STDDrawChart();
}

void AddonFunctionsWin::STDDrawChart() {
    QVector<QTime> times;
    QVector<int> levels;
    for (int i = 0; i < StdSteps; ++i) {
        times << stdTime[i]->time();
        levels << stdPercent[i]->value();
    }
    const int mode = stdModeIndex();
    drawStdCurve(ui->ChartViewSTD->chart(), mode, stdCurvePoints(mode, times, levels));
}

void AddonFunctionsWin::Slot_STDTimeChange() {
    STDDrawChart();
}

// Runs when the mode box changes, also when slot_ReadSTDMode sets it: the times are replaced by
// the mode's presets, while levels and fade times stay. A mode read that changes the box therefore
// replaces times read earlier.
void AddonFunctionsWin::SetSTDCurve() {
    const int mode = stdModeIndex();
    ui->lineEditSTDMidnightShift->setEnabled(mode == StdMidnightCentric);
    const QVector<QTime> presets = stdPresetTimes(mode);
    bool changed = false;
    for (int i = 0; i < StdSteps; ++i) {
        // Setting an equal time emits no signal, so only a real difference counts as a redraw.
        if (stdTime[i]->time() != presets[i]) {
            changed = true;
            stdTime[i]->setTime(presets[i]); // redraws the chart
        }
    }
    // The chart's window and the kind of curve follow the mode even when no time moved.
    if (!changed) STDDrawChart();
}

void AddonFunctionsWin::slot_WriteSTDMode() {
    // The shift is checked before anything is started, so a refused text leads to a status message
    // and no operation.
    const MidnightShift shift = parseMidnightShift(ui->lineEditSTDMidnightShift->text());
    if (shift.check != MidnightShift::Ok) {
        setStatus(shift.check == MidnightShift::NotDecimal
                      ? QStringLiteral("The content of midnight shift should be in format decimal.")
                      : QStringLiteral("The value of midnight shift should be in the range of -120~120"));
        setUsable(ui->btnReadSTDMode, true);
        setUsable(ui->btnWriteSTDMode, true);
        return;
    }
    // Mode and minutes are captured by value, so later edits in the widgets do not alter a running
    // write.
    Chain c = stdModeWrite(
        [mode = stdModeIndex(), minutes = shift.minutes](const Item& item) {
            return item.name == QLatin1String("std-mode") ? mode : minutes;
        },
        {});
    c.finished = [this](bool succeeded) {
        setStatus(succeeded ? QStringLiteral("Write STD mode successfully.")
                            : QStringLiteral("Write STD mode failed."));
        setUsable(ui->btnReadSTDMode, true);
        setUsable(ui->btnWriteSTDMode, true);
    };
    run(QStringLiteral("Write STD mode."), {ui->btnReadSTDMode, ui->btnWriteSTDMode}, c);
}

void AddonFunctionsWin::slot_ReadSTDMode() {
    // Both callbacks outlive this function, so they share the flag on the heap: the first records
    // a switch value of 0, the second picks the closing text from it.
    auto switchedOff = std::make_shared<bool>(false);
    OpHooks hooks;
    hooks.done = [this, switchedOff](const Item& item, qint64 value) {
        if (item.is(QStringLiteral("std-switch")))
            *switchedOff = value == 0;
        else if (item.is(QStringLiteral("std-mode")))
            ui->ComBoxSTDMode->setCurrentIndex(int(value));
        else
            ui->lineEditSTDMidnightShift->setText(QString::number(value));
    };
    Chain c = stdModeRead(hooks);
    c.finished = [this, switchedOff](bool succeeded) {
        if (!succeeded)
            setStatus(QStringLiteral("Read smart time dim mode failed."));
        else
            setStatus(*switchedOff ? QStringLiteral("Read smart time dim mode successfully.")
                                   : QStringLiteral("Read STD mode successfully."));
        setUsable(ui->btnReadSTDMode, true);
        setUsable(ui->btnWriteSTDMode, true);
    };
    run(QStringLiteral("Read smart time dim mode."), {ui->btnReadSTDMode, ui->btnWriteSTDMode}, c);
}

QWidget* AddonFunctionsWin::stdWidget(const Item& item) const {
    // `at` throws for an index outside the five steps. A name other than std-time and std-level is
    // taken as the fade time, the same fallback as in the read and write callbacks.
    const size_t i = size_t(item.index);
    if (item.name == QLatin1String("std-time")) return stdTime.at(i);
    return item.name == QLatin1String("std-level") ? stdPercent.at(i) : stdFade.at(i);
}

void AddonFunctionsWin::slot_WriteSTDPara() {
    // The values as they stand when the write starts; the times snap to the 6-minute grid
    // in the boxes, so that the user sees what the driver keeps.
    const int mode = stdModeIndex();
    QVector<int> TimeSteps, PercentSteps, FadeTimeSteps;
    for (int i = 0; i < StdSteps; ++i) {
        const int unit = stdTimeToByte(stdTime[i]->time(), mode);
        stdTime[i]->setTime(stdTimeFromByte(unit, mode));
        TimeSteps << unit;
    }
    for (int i = 0; i < StdSteps; ++i) {
        PercentSteps << stdPercent[i]->value();
        FadeTimeSteps << stdFade[i]->value();
    }
    OpHooks hooks;
    hooks.done = [this](const Item& item, qint64) { stdWidget(item)->setEnabled(true); };
    // The value callback works on copies because each box is enabled again once its own item is
    // reported, while later items may still be waiting. An edit made then does not reach this
    // write.
    Chain c = stdScheduleWrite(
        [TimeSteps, PercentSteps, FadeTimeSteps](const Item& item) {
            const QVector<int>& values = item.name == QLatin1String("std-time")    ? TimeSteps
                                         : item.name == QLatin1String("std-level") ? PercentSteps
                                                                                   : FadeTimeSteps;
            return values.at(item.index);
        },
        hooks);
    c.finished = [this](bool succeeded) {
        if (!succeeded) {
            WriteSTDParaFailed();
            return;
        }
        setStatus(QStringLiteral("Write STD parameters successfully."));
        // Success hands back the two buttons alone, as the done hook enables the boxes one by one.
        setUsable(ui->btnReadSTD, true);
        setUsable(ui->btnWriteSTD, true);
    };
    run(QStringLiteral("Writing STD parameters..."), stdParaWidgets(), c);
}

void AddonFunctionsWin::WriteSTDParaFailed() {
    setStatus(QStringLiteral("Write STD parameters failed."));
    // A write can stop partway with later boxes still disabled, so the whole group is enabled
    // again.
    SetSTDParaState(true);
}

void AddonFunctionsWin::slot_ReadSTDData() {
    // The driver's mode is not consulted: the times count from the base of the mode shown.
    OpHooks hooks;
    // The mode is captured at the start, so that the times of one read are all converted with the
    // same base even if the user switches the mode meanwhile.
    hooks.done = [this, mode = stdModeIndex()](const Item& item, qint64 value) {
        const size_t i = size_t(item.index);
        if (item.name == QLatin1String("std-time"))
            stdTime.at(i)->setTime(stdTimeFromByte(int(value), mode));
        else
            (item.name == QLatin1String("std-level") ? stdPercent : stdFade).at(i)->setValue(int(value));
        // The box has its value before it becomes usable. A changed time or level also redraws the
        // curve through its signal, so the chart follows the read step by step.
        stdWidget(item)->setEnabled(true);
    };
    Chain c = stdScheduleRead(hooks);
    c.finished = [this](bool succeeded) {
        if (!succeeded) {
            ReadSTDFailed();
            return;
        }
        setUsable(ui->btnReadSTD, true);
        setUsable(ui->btnWriteSTD, true);
        setStatus(QStringLiteral("Read STD parameters successfully."));
    };
    run(QStringLiteral("Reading STD parameters..."), stdParaWidgets(), c);
}

void AddonFunctionsWin::ReadSTDFailed() {
    setStatus(QStringLiteral("Read STD parameters failed."));
    // Values that arrived before the failure stay in their boxes; this only makes the group usable
    // again.
    SetSTDParaState(true);
}
