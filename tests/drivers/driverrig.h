#pragma once

#include "driverwindow.h"
#include "frames.h"
#include "serialport.h"
#include "simtool.h"
#include "testsupport.h"
#include "timing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(SimModel)

// A model window on the simulated tool, opened as the routing opens it: one driver of the
// window's model on the line, the tool's port open, the window shown.
class Rig {
public:
    explicit Rig(SimModel model);
    ~Rig();

    // `state` true skips the initial read; `commway` other than 0 is broadcast mode.
    DriverWindow* open(bool state, int commway);
    DriverWindow* window() const { return win.get(); }

    template <class T = QWidget> T* find(const QString& name) const {
        T* w = win->findChild<T*>(name);
        if (!w) qFatal("no widget %s", qPrintable(name));
        return w;
    }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
    QString status() const { return find<QLabel>(QStringLiteral("labelMsgStatus"))->text(); }

    // Presses and releases a button (or a check box, on its indicator) as the user does.
    void click(const QString& name);
    // Sets widgets as the user would, from "objectName=value" entries, in order.
    void set(const QStringList& entries);
    // What a spin box, line edit or combo box shows, as text.
    QString shown(const QString& name) const;

    // A fault on every frame equal to `frame`, for ever unless `times` says otherwise.
    void faultOn(SimFault fault, const QByteArray& frame, int times = -1);

    SimModel model;
    SimTool tool;
    std::unique_ptr<SerialPort> port;

private:
    std::unique_ptr<DriverWindow> win;
};

// Watches a window every 2 ms while the test waits: every status text shown, in order, and
// every moment a condition did not hold.
class Watch : public QObject {
public:
    explicit Watch(Rig& rig, std::function<bool()> invariant = {});
    // Every status text shown so far, the current one included.
    QStringList statuses();
    // Polls at which the invariant did not hold.
    int broken() const { return brokenPolls; }

private:
    void poll();
    QStringList seen;
    int brokenPolls = 0;
    Rig& rig;
    std::function<bool()> invariant;
};

// How long a check that nothing was sent waits at the timing in force: one report delay and a
// wait of ten polls. A write that had been started would have reached the tool by then.
inline int nothingSentWaitMs() {
    const Timing t = timing();
    return t.reportDelayMs + 10 * t.pollMs;
}

// The model's name in test rows.
const char* modelName(SimModel model);
