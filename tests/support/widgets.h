#pragma once

// The user's hands and eyes on a window or dialog: find a widget, press a button, enter values,
// read what is shown. Every window test goes through these, whichever rig built the window.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QDialog;
class QLabel;
class QPushButton;

// The child `name` of `window`; a missing widget ends the test program, naming it.
template <class T = QWidget> T* widgetOf(const QWidget* window, const QString& name) {
    T* w = window->findChild<T*>(name);
    if (!w) qFatal("no widget %s", qPrintable(name));
    return w;
}
QPushButton* buttonOf(const QWidget* window, const QString& name);

// Presses and releases a button (a check box on its indicator) as the user does: a disabled
// one ignores it.
void press(const QWidget* window, const QString& name);

// The status line of a model window ("labelMsgStatus") or of the add-on dialog ("LabelStatus"),
// null when there is none.
QLabel* statusLineOf(const QWidget* window);
// Its text, or "<no status line>".
QString statusOf(const QWidget* window);

// What a widget shows: a spin box's or slider's value, a line edit's or a combo box's text, a
// time edit's time as h:mm, a check box as "checked" or "unchecked".
QString shown(const QWidget* window, const QString& name);
// Puts "name=text" entries into the widgets as the user would, in order: a spin box's value, a
// line edit's text, the combo box item of that text.
void enter(const QWidget* window, const QStringList& entries);
// The same, with a combo box's value the index of its item.
void enterIndexes(const QWidget* window, const QStringList& entries);
// Checks "name=text" entries against what the widgets show; the first mismatch, or empty.
QString mismatch(const QWidget* window, const QStringList& entries);

// The push buttons of `window` that are disabled, sorted by name.
QStringList disabledButtons(const QWidget* window);
// Of `names`, the widgets whose enabled state is not `!disabled.contains(name)`.
QStringList wrongEnabledState(const QWidget* window, const QStringList& names, const QStringList& disabled);

// Presses `opener`, which runs a modal dialog, and hands the dialog to `body` while it runs.
// The dialog is closed after `body` if it is still open, so that a failed check never leaves
// the test inside it.
void withModal(QPushButton* opener, const std::function<void(QDialog*)>& body);
