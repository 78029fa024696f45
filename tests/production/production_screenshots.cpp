// Not a test: draws the production dialog during a run, after a PASS and after a FAIL, opened
// from the three-channel window on the simulated tool, into PNG files for the documentation.
// Run under a display (xvfb-run) so that fonts and style are the real ones:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/production/production_screenshots docs/screenshots

#include "frames.h"
#include "main166.h"
#include "productiondialog.h"
#include "serialport.h"
#include "simtool.h"
#include "testsupport.h"
#include "timing.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool shoot(QWidget& w, const QString& file) {
    settle(200);
    const bool saved = w.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    setTiming(Timing().scaledDown(10));

    SimTool tool;
    tool.setDrivers(SimModel::TX3, 0);
    SerialPort port(simBackend(tool));
    port.openPort(QStringLiteral("ttyUSB0"));
    MainWin166 window(port, true, 0);
    window.show();
    window.findChild<QSpinBox*>(QStringLiteral("spinDefaultlevel"))->setValue(200);
    window.findChild<QAction*>(QStringLiteral("actionProduction"))->trigger();
    auto* dialog = window.findChild<ProductionDialog*>();
    if (!dialog) return 1;

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    prompts.answers << dir.filePath(QStringLiteral("luminaires-2026-12.csv"));
    dialog->findChild<QPushButton*>(QStringLiteral("btnChooseRecord"))->click();
    dialog->findChild<QSpinBox*>(QStringLiteral("spinAddressStart"))->setValue(1);
    dialog->findChild<QSpinBox*>(QStringLiteral("spinCount"))->setValue(3);

    // Three drivers: the second keeps its own level.
    QList<SimDriver> queue;
    for (int i = 0; i < 3; ++i) {
        SimTool factory;
        factory.setDrivers(SimModel::TX3, 1);
        SimDriver d = factory.driver();
        if (i == 1) d.ignoresWrites << frames::ParamPowerOnLevel;
        queue << d;
    }
    bool ok = true;
    int disconnects = 0;
    QString lastPrompt, lastStep;
    auto* prompt = dialog->findChild<QLabel*>(QStringLiteral("labelPrompt"));
    auto* step = dialog->findChild<QLabel*>(QStringLiteral("labelStep"));
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (step->text() != lastStep && step->text() == QLatin1String("Writing and reading back...") &&
            queue.size() == 0)
            ok &= shoot(*dialog, out.filePath(QStringLiteral("production-running.png")));
        lastStep = step->text();
        if (prompt->text() == lastPrompt) return;
        lastPrompt = prompt->text();
        if (lastPrompt == QLatin1String("Disconnect the driver.")) {
            ++disconnects;
            if (disconnects == 1) ok &= shoot(*dialog, out.filePath(QStringLiteral("production-pass.png")));
            if (disconnects == 2) ok &= shoot(*dialog, out.filePath(QStringLiteral("production-fail.png")));
            tool.setDrivers(SimModel::TX3, 0);
        } else if (lastPrompt == QLatin1String("Connect the next driver.") && !queue.isEmpty()) {
            tool.setDrivers(SimModel::TX3, 1);
            tool.setDriver(0, queue.takeFirst());
        }
    });
    person.start(2);
    dialog->findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
    QElapsedTimer t;
    t.start();
    settle(50);
    while (dialog->running() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ok && disconnects == 3 ? 0 : 1;
}
