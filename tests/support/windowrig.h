#pragma once

// The second layer of the tests' fixtures: a window or dialog of the program on the link of a
// ToolRig, with the widget helpers (widgets.h) bound to it.

#include "toolrig.h"
#include "widgets.h"

class WindowRig : public ToolRig {
public:
    using ToolRig::ToolRig;

    // The window the rig shows (null before it is opened).
    virtual QWidget* view() const = 0;

    template <class T = QWidget> T* find(const QString& name) const { return widgetOf<T>(view(), name); }
    QPushButton* button(const QString& name) const { return buttonOf(view(), name); }
    bool enabled(const QString& name) const { return find(name)->isEnabled(); }
    QString status() const { return statusOf(view()); }
    // Presses and releases a button (or a check box, on its indicator) as the user does.
    void click(const QString& name) const { press(view(), name); }
    // Sets widgets as the user would, from "objectName=value" entries, in order; a combo box's
    // value is the index of its item.
    void set(const QStringList& entries) const { enterIndexes(view(), entries); }
    // What a widget shows, as text (see ::shown).
    QString shown(const QString& name) const { return ::shown(view(), name); }
};

// Shows `window` and waits until it is on screen.
void showAndWait(QWidget* window);
