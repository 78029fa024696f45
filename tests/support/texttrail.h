#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QLabel;
class SerialPort;
class WindowRig;

// Every text a status line shows, in order: looked at every 2 ms, and right after the handlers
// of the operations started before the trail have taken each state the link reports (a text
// shown on one state may be replaced by the next state's within the same millisecond). At each
// look it can also check a condition that must hold throughout.
class TextTrail : public QObject {
public:
    // The status line of the rig's window, from the moment it is opened.
    explicit TextTrail(const WindowRig& rig, std::function<bool()> invariant = {});
    // One label.
    TextTrail(QLabel* label, SerialPort& link);

    // Every text seen so far, the current one included.
    QStringList texts();
    // Looks at which the invariant did not hold.
    int broken() const { return brokenLooks; }

private:
    void start(SerialPort& link);
    void look();
    std::function<const QLabel*()> label;
    std::function<bool()> invariant;
    QStringList seen;
    int brokenLooks = 0;
};
