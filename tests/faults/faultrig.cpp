/*
 * Drives the whole program on a simulated tool and turns what its windows show into text that
 * tests can compare. A test shortens the timing, arms a fault for one frame, then walks the dialog
 * through detect and confirm to reach a model window. Widgets are looked up by object name, so a
 * missing one comes back as placeholder text, as a wrong name or as a fatal stop, depending on the
 * helper. Two observers, for label texts and for event loop stalls, run on timers of the thread
 * that creates them and see nothing from before their construction.
 */
#include "faultrig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtTest>

Timing faultTiming() {
    Timing t = Timing().scaledDown(20);
    t.reportDelayMs = 150; // well above SplitGapMs
    // The watcher's first poll (10 ms after its start) is long over when the first scan runs.
    t.startupPauseMs = 150;
    return t;
}

const QVector<ReadFault>& readFaults() {
    static const QVector<ReadFault> faults = [] {
        QVector<ReadFault> all;
        for (SimFault f : {SimFault::Silent, SimFault::WrongFirstByte, SimFault::Late, SimFault::Split,
                           SimFault::Garbage, SimFault::Short})
            all.append({simFaultName(f), f});
        return all;
    }();
    return faults;
}

// Silent, WrongFirstByte and Garbage share the default branch, and so would a newly added fault.
// With Split, a one-byte value is lost because byte 0 arrives alone (FailsAtOnce); with no value
// bytes, byte 0 is the complete answer (Unaffected).
ReadOutcome outcomeOf(SimFault fault, int valueBytes) {
    switch (fault) {
    case SimFault::Late:
        return ReadOutcome::Recovers;
    case SimFault::Split:
    case SimFault::Short:
        return valueBytes > 0 ? ReadOutcome::FailsAtOnce : ReadOutcome::Unaffected;
    default:
        return ReadOutcome::FailsAfterRetry;
    }
}

int attemptsOf(ReadOutcome outcome) {
    return outcome == ReadOutcome::FailsAfterRetry || outcome == ReadOutcome::Recovers ? 2 : 1;
}

void injectReadFault(SimTool& tool, SimFault fault, const QByteArray& frame, int wait) {
    // The frame is captured by value because the predicate is called after this function has
    // returned.
    const auto match = [frame](const QByteArray& f) { return f == frame; };
    // Taken from faultTiming(), not from the timing in force, so the test must have set that same
    // table for the late answer to fall between the two attempts.
    const int pollMs = faultTiming().pollMs;
    if (fault == SimFault::Late)
        // After the first attempt stops waiting, long before the retry is written.
        tool.injectFault(fault, 1, match, wait * pollMs + 60);
    else
        tool.injectFault(fault, -1, match, SplitGapMs);
}

// A failed check returns from this function only; the caller runs on and has to notice the failure
// itself.
void detect(SimProgram& p) {
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().ButtonDriverType->text(), QStringLiteral("OK"), 10000);
    QTRY_VERIFY(p.ui().ButtonDriverType->isEnabled());
}

// Clicks the same button as detect(), so it means "OK" only once detect() has finished.
DriverWindow* confirm(SimProgram& p) {
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    return p.back->modelWindow();
}

DriverWindow* openReadWindow(SimProgram& p) {
    detect(p);
    DriverWindow* window = confirm(p);
    if (window)
        (void)QTest::qWaitFor(
            [window] { return statusOf(window) == QLatin1String("Read information successfully."); }, 10000);
    return window;
}

QString statusOf(const QWidget* window) {
    auto* label = window->findChild<QLabel*>(QStringLiteral("labelMsgStatus"));
    if (!label) label = window->findChild<QLabel*>(QStringLiteral("LabelStatus"));
    return label ? label->text() : QStringLiteral("<no status line>");
}

QString shown(const QWidget* window, const QString& name) {
    QWidget* w = window->findChild<QWidget*>(name);
    // A cast of a null pointer yields null, so a missing widget falls through to the placeholder
    // at the end, as does a widget of an unhandled type.
    if (auto* spin = qobject_cast<QSpinBox*>(w)) return QString::number(spin->value());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* time = qobject_cast<QTimeEdit*>(w)) return time->time().toString(QStringLiteral("h:mm"));
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    return QStringLiteral("<no widget %1>").arg(name);
}

void enter(const QWidget* window, const QStringList& entries) {
    for (const QString& e : entries) {
        const QString name = e.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first '=', so "a=b=c" gives the name "a" and the value "b=c".
        const QString value = e.section(QLatin1Char('='), 1);
        QWidget* w = window->findChild<QWidget*>(name);
        auto* combo = qobject_cast<QComboBox*>(w);
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(value.toInt());
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(value);
        else if (combo && combo->findText(value) >= 0)
            combo->setCurrentIndex(combo->findText(value));
        else
            qFatal("cannot enter %s", qPrintable(e));
    }
}

QString mismatch(const QWidget* window, const QStringList& entries) {
    for (const QString& e : entries) {
        const QString name = e.section(QLatin1Char('='), 0, 0);
        const QString want = e.section(QLatin1Char('='), 1);
        const QString got = shown(window, name);
        if (got != want) return QStringLiteral("%1 shows %2, expected %3").arg(name, got, want);
    }
    return {};
}

QStringList disabledButtons(const QWidget* window) {
    QStringList names;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (!b->isEnabled()) names << b->objectName();
    // Sorted so that comparisons do not depend on the order in which the window created its
    // buttons.
    names.sort();
    return names;
}

QStringList wrongEnabledState(const QWidget* window, const QStringList& names, const QStringList& disabled) {
    QStringList wrong;
    for (const QString& name : names) {
        QWidget* w = window->findChild<QWidget*>(name);
        // A widget is wrong when both sides agree: enabled and listed as disabled, or disabled and
        // not listed. Passing the same list twice checks that all are disabled, an empty second
        // list that all are enabled.
        if (!w || w->isEnabled() == disabled.contains(name)) wrong << name;
    }
    return wrong;
}

QPushButton* buttonOf(const QWidget* window, const char* name) {
    auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!b) qFatal("no button %s", name);
    return b;
}

void press(const QWidget* window, const char* name) {
    QTest::mouseClick(buttonOf(window, name), Qt::LeftButton);
}

void withModal(QPushButton* opener, const std::function<void(QDialog*)>& body) {
    bool ran = false;
    // Queued before the click because the click does not return while the dialog runs; the
    // dialog's own event loop fires this timer.
    QTimer::singleShot(0, [&] {
        ran = true;
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "no modal dialog opened");
        body(dialog);
        // A failed check inside the body returns from the body only, so this still runs and lets
        // the click return. The QPointer is null if the body got the dialog deleted.
        if (dialog && dialog->isVisible()) dialog->reject();
    });
    QTest::mouseClick(opener, Qt::LeftButton);
    QVERIFY(ran);
}

TextTrail::TextTrail(QLabel* l, SerialPort& link)
    : label(l) {
    connect(&link, &SerialPort::SigExchangeState, this, &TextTrail::poll);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TextTrail::poll);
    timer->start(2);
    // Records the text shown before anything changes, which becomes the first entry of the trail.
    poll();
}

void TextTrail::poll() {
    if (!label) return;
    const QString text = label->text();
    // Only a change is stored: A, A, B, A gives A, B, A. The empty test must come first, as last()
    // needs an element.
    if (seen.isEmpty() || seen.last() != text) seen << text;
}

QStringList TextTrail::texts() {
    // Picks up a text set since the last timer tick.
    poll();
    return seen;
}

Responsiveness::Responsiveness() {
    clock.start();
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this] {
        const qint64 now = clock.elapsed();
        // Ticks at 5, 10 and 250 ms give gaps of 5, 5 and 240, so the worst is 240. A stall counts
        // only once the timer runs again after it.
        worst = qMax(worst, int(now - last));
        last = now;
    });
    timer->start(5);
}
