// Not a test: draws the production dialog of a station of two simulated tools during a run, after
// a PASS and after a FAIL, over the three-channel window, into PNG files for the documentation.
// Run under a display (xvfb-run) so that fonts and style are the real ones:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/production/production_screenshots docs/screenshots

#include "frames.h"
#include "main166.h"
#include "productiondialog.h"
#include "profile.h"
#include "serialport.h"
#include "simtool.h"
#include "testsupport.h"
#include "timing.h"
#include "toolpanel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

    // A station of two tools: the window's own and a second one.
    SimTool tool, second;
    second.setPorts({{QStringLiteral("ttyUSB1"), SimPortKind::Tool}});
    for (SimTool* t : {&tool, &second})
        t->setDrivers(SimModel::TX3, 0);
    SerialPort port(simBackend(tool));
    port.openPort(QStringLiteral("ttyUSB0"));
    MainWin166 window(port, true, 0);
    window.show();
    window.findChild<QSpinBox*>(QStringLiteral("spinDefaultlevel"))->setValue(200);

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    prompts.answers << dir.path();
    window.findChild<QAction*>(QStringLiteral("actionSaveprofile"))->trigger();
    const QStringList ports{QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")};
    const auto sim = [&](const QString& p) -> SimTool& { return p == ports.first() ? tool : second; };
    ProductionDialog dialog(port, DriverModel::TX3, ProductionDialog::WindowValues(), &window,
                            {[ports] { return ports; }, [&](const QString& p) { return simBackend(sim(p)); }});
    dialog.show();
    prompts.answers << QDir(dir.path()).filePath(profileFileName(DriverModel::TX3));
    dialog.findChild<QPushButton*>(QStringLiteral("btnChooseProfile"))->click();
    prompts.answers << dir.filePath(QStringLiteral("luminaires-2026-12.csv"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnChooseRecord"))->click();
    dialog.findChild<QListWidget*>(QStringLiteral("listTools"))->item(1)->setCheckState(Qt::Checked);
    dialog.findChild<QLineEdit*>(QStringLiteral("editOperator"))->setText(QStringLiteral("Ana"));
    dialog.findChild<QSpinBox*>(QStringLiteral("spinAddressStart"))->setValue(1);
    dialog.findChild<QSpinBox*>(QStringLiteral("spinCount"))->setValue(4);

    // Four drivers: the third keeps its own level.
    QList<SimDriver> queue;
    for (int i = 0; i < 4; ++i) {
        SimTool factory;
        factory.setDrivers(SimModel::TX3, 1);
        SimDriver d = factory.driver();
        if (i == 2) d.ignoresWrites << frames::ParamPowerOnLevel;
        queue << d;
    }
    int units = 0;
    bool ok = true, running = false, passed = false, failed = false;
    QHash<QString, QString> lastPrompt;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        for (ToolPanel* panel : dialog.findChildren<ToolPanel*>()) {
            const QString result = panel->findChild<QLabel*>(QStringLiteral("labelResult"))->text();
            const QString step = panel->findChild<QLabel*>(QStringLiteral("labelStep"))->text();
            if (!running && step == QLatin1String("Writing and reading back...")) {
                running = true;
                ok &= shoot(dialog, out.filePath(QStringLiteral("production-running.png")));
            }
            const QString prompt = panel->findChild<QLabel*>(QStringLiteral("labelPrompt"))->text();
            if (prompt == lastPrompt.value(panel->port())) continue;
            lastPrompt[panel->port()] = prompt;
            SimTool& t = sim(panel->port());
            if (prompt == QLatin1String("Disconnect the driver.")) {
                if (!passed && result == QLatin1String("PASS")) {
                    passed = true;
                    ok &= shoot(dialog, out.filePath(QStringLiteral("production-pass.png")));
                }
                if (!failed && result == QLatin1String("FAIL")) {
                    failed = true;
                    ok &= shoot(dialog, out.filePath(QStringLiteral("production-fail.png")));
                }
                t.setDrivers(SimModel::TX3, 0);
            } else if (prompt == QLatin1String("Connect the next driver.") && !queue.isEmpty()) {
                t.setDrivers(SimModel::TX3, 1);
                t.setDriver(0, queue.takeFirst());
            } else if (prompt == QLatin1String("Identify the unit.")) {
                auto* unit = dialog.findChild<QLineEdit*>(QStringLiteral("editUnit"));
                unit->setText(QStringLiteral("LUM-%1").arg(++units, 4, 10, QLatin1Char('0')));
                emit unit->returnPressed();
            }
        }
    });
    person.start(2);
    // The person stops the line if it is still running after a minute.
    QTimer::singleShot(60000, &dialog, [&] { dialog.findChild<QPushButton*>(QStringLiteral("btnStop"))->click(); });
    dialog.findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
    QElapsedTimer t;
    t.start();
    settle(50);
    while (dialog.running() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return ok && running && passed && failed ? 0 : 1;
}
