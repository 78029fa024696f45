/*
 * Runs a driver window against a simulated tool: the rig opens a serial port on the simulation,
 * shows the window for the chosen model, and clicks, fills in and reads its widgets by name. A
 * watch polls the same rig while the event loop runs and collects the statuses shown. Setup that
 * fails, or a widget of an unsupported type, ends the program through qFatal.
 */
#include "driverrig.h"

#include "main166.h"
#include "main170.h"
#include "main178DH.h"

#include <QtTest>

Rig::Rig(SimModel m)
    : model(m) {
    tool.setDrivers(m);
    port = std::make_unique<SerialPort>(simBackend(tool));
    if (!port->openPort(QStringLiteral("ttyUSB0"))) qFatal("the simulated tool's port does not open");
}

Rig::~Rig() {
    // The window was given a reference to the port, so it has to go first.
    win.reset();
    port.reset();
}

DriverWindow* Rig::open(bool state, int commway) {
    switch (model) {
    case SimModel::TX3:
        win = std::make_unique<MainWin166>(*port, state, commway);
        break;
    case SimModel::TX2:
        win = std::make_unique<MainWin178DH>(*port, state, commway);
        break;
    case SimModel::TX1:
        win = std::make_unique<MainWin170>(*port, state, commway);
        break;
    }
    win->show();
    if (!QTest::qWaitForWindowExposed(win.get())) qFatal("the window does not show");
    return win.get();
}

void Rig::click(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    // A check box reacts only on its indicator and label; the centre of a wide one can miss both.
    const QPoint at =
        qobject_cast<QCheckBox*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

void Rig::set(const QStringList& entries) {
    for (const QString& entry : entries) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first '=', so "name=a=b" sets "a=b".
        const QString value = entry.section(QLatin1Char('='), 1);
        QObject* w = find<QObject>(name);
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(value.toInt());
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(value);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setCurrentIndex(value.toInt());
        else
            qFatal("cannot set %s", qPrintable(name));
    }
}

QString Rig::shown(const QString& name) const {
    QObject* w = find<QObject>(name);
    if (auto* spin = qobject_cast<QSpinBox*>(w)) return QString::number(spin->value());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    // Gives the text, whereas set() takes an index.
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    qFatal("cannot read %s", qPrintable(name));
}

void Rig::faultOn(SimFault fault, const QByteArray& frame, int times) {
    // The frame is captured by value because the filter outlives this call; only an identical
    // frame matches.
    tool.injectFault(fault, times, [frame](const QByteArray& f) { return f == frame; });
}

const char* modelName(SimModel model) {
    switch (model) {
    case SimModel::TX3:
        return "TX3";
    case SimModel::TX2:
        return "TX2";
    case SimModel::TX1:
        return "TX1";
    }
    return "?";
}

Watch::Watch(Rig& rig, std::function<bool()> invariant)
    : rig(rig)
    , invariant(std::move(invariant)) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Watch::poll);
    timer->start(2);
    poll();
}

void Watch::poll() {
    if (!rig.window()) return;
    const QString status = rig.status();
    // Repeats are folded: A, A, B, A is kept as A, B, A.
    if (seen.isEmpty() || seen.last() != status) seen << status;
    // Counts polls, not separate breaks, so one lasting break adds up.
    if (invariant && !invariant()) ++brokenPolls;
}

QStringList Watch::statuses() {
    // Picks up a status set since the last timer tick.
    poll();
    return seen;
}
