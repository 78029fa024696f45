// Not a test: draws the add-on dialog's two tabs, as opened and after reads from the simulated
// tool, into PNG files for the documentation. Run under a display (xvfb-run) so that fonts and
// style are the real ones:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/addon/addon_screenshots docs/screenshots

#include "addonfunctionswin.h"
#include "frames.h"
#include "levels.h"
#include "toolrig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>

using namespace frames;

namespace {
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool press(AddonFunctionsWin& win, const char* button, const QString& done) {
    emit win.findChild<QPushButton*>(QString::fromLatin1(button))->released();
    auto* status = win.findChild<QLabel*>(QStringLiteral("LabelStatus"));
    QElapsedTimer t;
    t.start();
    while (status->text() != done && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return status->text() == done;
}

bool shoot(AddonFunctionsWin& win, int tab, const QString& file) {
    win.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(tab);
    settle(300);
    const bool saved = win.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    ToolRig rig(SimModel::TX3, Timing().scaledDown(10));
    SimTool& tool = rig.tool;
    const int hours[8] = {0, 20, 40, 60, 80, 100, 130, 160};
    const int percents[8] = {70, 72, 75, 78, 82, 86, 92, 100};
    for (int i = 0; i < 8; ++i) {
        tool.setParam(ParamCloTimeStep, 0, i, quint32(hours[i]));
        tool.setParam(ParamCloLevelStep, 0, i, quint32(percentToLevel(percents[i])));
    }
    tool.setParam(ParamOperatingTime, 0, 0, 5400);
    tool.setParam(ParamOperatingTime, 1, 0, 45296789);
    tool.setParam(ParamOperatingTime, 2, 0, 4294967295u);
    // A midnight centric schedule: full output in the evening, dimmed through the night.
    tool.setParam(ParamStdSwitch, 0, 0, 1);
    tool.setParam(ParamStdMode, 0, 0, 1);
    tool.setParam(ParamStdMidnightShift, 0, 0, 226); // -30 minutes
    const int stdTimes[5] = {40, 80, 130, 150, 170}; // 16:00, 20:00, 01:00, 03:00, 05:00
    const int stdPercents[5] = {80, 60, 40, 60, 100};
    const int stdFades[5] = {20, 20, 30, 30, 10};
    for (int i = 0; i < 5; ++i) {
        tool.setParam(ParamStdTimeStep, 0, i, quint32(stdTimes[i]));
        tool.setParam(ParamStdLevelStep, 0, i, quint32(percentToLevel(stdPercents[i])));
        tool.setParam(ParamStdFadeTime, 0, i, quint32(stdFades[i]));
    }

    AddonFunctionsWin win(*rig.port, 166, 0);
    win.resize(1120, 720);
    win.show();

    bool ok = shoot(win, 0, out.filePath(QStringLiteral("addon-clo-opening.png")));
    ok &= shoot(win, 1, out.filePath(QStringLiteral("addon-std-opening.png")));

    ok &= press(win, "btnReadCLOCurrentTime_2", QStringLiteral("Read CLO current time successfully."));
    ok &= press(win, "btnReadCLO", QStringLiteral("Read CLO info successfully."));
    ok &= shoot(win, 0, out.filePath(QStringLiteral("addon-clo-read.png")));
    ok &= press(win, "btnReadSTDMode", QStringLiteral("Read STD mode successfully."));
    ok &= press(win, "btnReadSTD", QStringLiteral("Read STD parameters successfully."));
    ok &= shoot(win, 1, out.filePath(QStringLiteral("addon-std-read.png")));
    return ok ? 0 : 1;
}
