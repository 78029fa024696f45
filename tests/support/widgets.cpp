/*
 * Drives and reads widgets by object name, with values passed as "name=value" strings that are
 * split at the first equals sign. The entering functions try spin boxes and line edits first and
 * then fall back to combo boxes, by text or by index; an entry that fits no widget ends the
 * program. The reading functions instead turn a missing widget into text or a listed name, so that
 * the calling test can report it.
 */
#include "widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

namespace {
QString nameOf(const QString& entry) {
    return entry.section(QLatin1Char('='), 0, 0);
}

QString valueOf(const QString& entry) {
    // Takes all that follows the first "=", so "a=b=c" gives the value "b=c"; without any "=" the
    // value is empty.
    return entry.section(QLatin1Char('='), 1);
}

// Puts one entry into a spin box or a line edit; false for any other widget.
bool enterText(QWidget* w, const QString& value) {
    // Text that is no number counts as 0, and the spin box clamps the value to its range.
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(value);
    else
        return false;
    return true;
}
} // namespace

QPushButton* buttonOf(const QWidget* window, const QString& name) {
    return widgetOf<QPushButton>(window, name);
}

void press(const QWidget* window, const QString& name) {
    auto* button = widgetOf<QAbstractButton>(window, name);
    // A check box can be wider than its indicator and label, and a click at its centre would then
    // miss both.
    const QPoint at =
        qobject_cast<QCheckBox*>(button) ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

QLabel* statusLineOf(const QWidget* window) {
    auto* label = window->findChild<QLabel*>(QStringLiteral("labelMsgStatus"));
    return label ? label : window->findChild<QLabel*>(QStringLiteral("LabelStatus"));
}

QString statusOf(const QWidget* window) {
    const QLabel* label = statusLineOf(window);
    return label ? label->text() : QStringLiteral("<no status line>");
}

QString shown(const QWidget* window, const QString& name) {
    QWidget* w = window->findChild<QWidget*>(name);
    if (auto* spin = qobject_cast<QSpinBox*>(w)) return QString::number(spin->value());
    if (auto* slider = qobject_cast<QSlider*>(w)) return QString::number(slider->value());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* time = qobject_cast<QTimeEdit*>(w)) return time->time().toString(QStringLiteral("h:mm"));
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    // Also reached by a widget of a kind not handled above.
    return QStringLiteral("<no widget %1>").arg(name);
}

void enter(const QWidget* window, const QStringList& entries) {
    for (const QString& e : entries) {
        auto* w = widgetOf(window, nameOf(e));
        auto* combo = qobject_cast<QComboBox*>(w);
        if (enterText(w, valueOf(e))) continue;
        // Checked first, because setting index -1 would silently clear the selection.
        if (!combo || combo->findText(valueOf(e)) < 0) qFatal("cannot enter %s", qPrintable(e));
        combo->setCurrentIndex(combo->findText(valueOf(e)));
    }
}

void enterIndexes(const QWidget* window, const QStringList& entries) {
    for (const QString& e : entries) {
        auto* w = widgetOf(window, nameOf(e));
        if (enterText(w, valueOf(e))) continue;
        auto* combo = qobject_cast<QComboBox*>(w);
        if (!combo) qFatal("cannot set %s", qPrintable(e));
        combo->setCurrentIndex(valueOf(e).toInt());
    }
}

QString mismatch(const QWidget* window, const QStringList& entries) {
    for (const QString& e : entries) {
        const QString got = shown(window, nameOf(e));
        if (got != valueOf(e))
            return QStringLiteral("%1 shows %2, expected %3").arg(nameOf(e), got, valueOf(e));
    }
    return {};
}

QStringList disabledButtons(const QWidget* window) {
    QStringList names;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (!b->isEnabled()) names << b->objectName();
    names.sort();
    return names;
}

QStringList wrongEnabledState(const QWidget* window, const QStringList& names, const QStringList& disabled) {
    QStringList wrong;
    for (const QString& name : names) {
        QWidget* w = window->findChild<QWidget*>(name);
        // Equal flags mean a wrong state: enabled though listed as disabled, or disabled though
        // not listed. A missing widget counts as wrong too.
        if (!w || w->isEnabled() == disabled.contains(name)) wrong << name;
    }
    return wrong;
}

void withModal(QPushButton* opener, const std::function<void(QDialog*)>& body) {
    bool ran = false;
    // Queued before the click, which does not return while the dialog runs; the dialog's own event
    // loop fires the timer.
    QTimer::singleShot(0, [&] {
        ran = true;
        // Becomes null if the dialog is deleted during `body`, which the check afterwards relies
        // on.
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "no modal dialog opened");
        body(dialog);
        if (dialog && dialog->isVisible()) dialog->reject();
    });
    QTest::mouseClick(opener, Qt::LeftButton);
    // Fails if no event loop ran during the click, as with a disabled opener.
    QVERIFY(ran);
}
