// The smart timer dim tab: the mode with its midnight shift, the five-step schedule, and the
// chart of the schedule over a day.

#include "ack.h"
#include "addoncharts.h"
#include "addonfunctionswin.h"
#include "addonvalues.h"
#include "frames.h"
#include "levels.h"
#include "ui_ExtraFunctions.h"

namespace {
constexpr int StdReadWait = 5;
constexpr int StdWriteWait = 10;
} // namespace

QVector<QWidget*> AddonFunctionsWin::stdParaWidgets() const {
    QVector<QWidget*> widgets;
    for (int i = 0; i < StdSteps; ++i)
        widgets << stdTime[i] << stdPercent[i] << stdFade[i];
    return widgets << ui->btnReadSTD << ui->btnWriteSTD;
}

void AddonFunctionsWin::SetSTDParaState(bool state) {
    for (QWidget* w : stdParaWidgets())
        setUsable(w, state);
}

void AddonFunctionsWin::CreatSTDChart() {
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

void AddonFunctionsWin::SetSTDCurve() {
    const int mode = stdModeIndex();
    ui->lineEditSTDMidnightShift->setEnabled(mode == StdMidnightCentric);
    const QVector<QTime> presets = stdPresetTimes(mode);
    bool changed = false;
    for (int i = 0; i < StdSteps; ++i) {
        if (stdTime[i]->time() != presets[i]) {
            changed = true;
            stdTime[i]->setTime(presets[i]); // redraws the chart
        }
    }
    // The chart's window and the kind of curve follow the mode even when no time moved.
    if (!changed) STDDrawChart();
}

void AddonFunctionsWin::slot_WriteSTDMode() {
    const MidnightShift shift = parseMidnightShift(ui->lineEditSTDMidnightShift->text());
    if (shift.check != MidnightShift::Ok) {
        setStatus(shift.check == MidnightShift::NotDecimal
                      ? QStringLiteral("The content of midnight shift should be in format decimal.")
                      : QStringLiteral("The value of midnight shift should be in the range of -120~120"));
        setUsable(ui->btnReadSTDMode, true);
        setUsable(ui->btnWriteSTDMode, true);
        return;
    }
    const int mode = stdModeIndex();

    Chain c;
    c.steps << chainRow(
        QStringLiteral("WriteSTDEnable"), [mode] { return frames::CMDSTDEnable(stdEnabled(mode)); },
        StdWriteWait);
    c.steps << chainRow(
        QStringLiteral("WriteSTDMode"), [mode] { return frames::CMDSTDMode(stdDriverMode(mode)); },
        StdWriteWait);
    c.steps << chainRow(
        QStringLiteral("WriteSTDMid"), [m = shift.minutes] { return frames::CMDWriteMid(m); }, StdWriteWait);
    c.steps.first().pauseBefore = true;
    c.steps.last().pauseAfter = true;
    c.finished = [this](bool succeeded) {
        setStatus(succeeded ? QStringLiteral("Write STD mode successfully.")
                            : QStringLiteral("Write STD mode failed."));
        setUsable(ui->btnReadSTDMode, true);
        setUsable(ui->btnWriteSTDMode, true);
    };
    run(QStringLiteral("Write STD mode."), {ui->btnReadSTDMode, ui->btnWriteSTDMode}, c);
}

void AddonFunctionsWin::slot_ReadSTDMode() {
    auto switchedOff = std::make_shared<bool>(false);

    Chain c;
    c.steps << chainRow(
        QStringLiteral("ReadSTDEnable"), [] { return frames::CMDReadSTDEnable(); }, StdReadWait,
        [this, switchedOff](const QByteArray& a) {
            const auto on = ack::u8(a);
            if (!on) return Flow::unusable();
            if (*on != 0) return Flow::next();
            // Switched off: the mode and the shift do not matter.
            ui->ComBoxSTDMode->setCurrentIndex(StdDisable);
            *switchedOff = true;
            return Flow::done();
        });
    c.steps << chainRow(
        QStringLiteral("ReadSTDMode"), [] { return frames::CMDReadSTDMode(); }, StdReadWait,
        readsByte([this](int mode) { ui->ComBoxSTDMode->setCurrentIndex(stdModeIndexOf(mode)); }));
    c.steps << chainRow(
        QStringLiteral("ReadSTDMid"), [] { return frames::CMDReadSTDMidnightShift(); }, StdReadWait,
        [this](const QByteArray& a) {
            const auto shift = ack::s8(a);
            if (!shift) return Flow::unusable();
            ui->lineEditSTDMidnightShift->setText(QString::number(*shift));
            return Flow::next();
        });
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
        PercentSteps << percentToLevel(stdPercent[i]->value());
        FadeTimeSteps << fadeToByte(stdFade[i]->value());
    }

    Chain c;
    for (int i = 0; i < StdSteps; ++i) {
        const QString n = QString::number(i + 1);
        c.steps << chainRow(
            QStringLiteral("WriteSTDTime") + n,
            [i, v = TimeSteps[i]] { return frames::CMDWriteSTDTime(i, v); }, StdWriteWait,
            enables(stdTime[i]));
        c.steps << chainRow(
            QStringLiteral("WriteSTDLevel") + n,
            [i, v = PercentSteps[i]] { return frames::CMDWriteSTDLevel(i, v); }, StdWriteWait,
            enables(stdPercent[i]));
        c.steps << chainRow(
            QStringLiteral("WriteSTDFadeTime") + n,
            [i, v = FadeTimeSteps[i]] { return frames::CMDWriteSTDFadeTime(i, v); }, StdWriteWait,
            enables(stdFade[i]));
    }
    c.finished = [this](bool succeeded) {
        if (!succeeded) {
            WriteSTDParaFailed();
            return;
        }
        setStatus(QStringLiteral("Write STD parameters successfully."));
        setUsable(ui->btnReadSTD, true);
        setUsable(ui->btnWriteSTD, true);
    };
    run(QStringLiteral("Writing STD parameters..."), stdParaWidgets(), c);
}

void AddonFunctionsWin::WriteSTDParaFailed() {
    setStatus(QStringLiteral("Write STD parameters failed."));
    SetSTDParaState(true);
}

void AddonFunctionsWin::slot_ReadSTDData() {
    // The driver's mode is not consulted: the times count from the base of the mode shown.
    const int mode = stdModeIndex();

    Chain c;
    for (int i = 0; i < StdSteps; ++i) {
        const QString n = QString::number(i + 1);
        c.steps << chainRow(
            QStringLiteral("ReadSTDTimeStep") + n, [i] { return frames::CMDReadSTDTimeStep(i); }, StdReadWait,
            readsByte([this, i, mode](int v) {
                stdTime[i]->setTime(stdTimeFromByte(v, mode));
                stdTime[i]->setEnabled(true);
            }));
        c.steps << chainRow(
            QStringLiteral("ReadSTDLevelStep") + n, [i] { return frames::CMDReadSTDPercent(i); }, StdReadWait,
            readsByte([this, i](int v) {
                stdPercent[i]->setValue(levelToPercent(v));
                stdPercent[i]->setEnabled(true);
            }));
        c.steps << chainRow(
            QStringLiteral("ReadSTDFadeTime") + n, [i] { return frames::CMDReadSTDFadeTime(i); }, StdReadWait,
            readsByte([this, i](int v) {
                stdFade[i]->setValue(fadeFromByte(v));
                stdFade[i]->setEnabled(true);
            }));
    }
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
    SetSTDParaState(true);
}
