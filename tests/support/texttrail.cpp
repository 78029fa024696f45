/*
 * Samples a status label on a timer and on link state signals, adding its text only when it
 * differs from the last one, so a text that comes back later is listed again.
 */
#include "texttrail.h"

#include "serialport.h"
#include "widgets.h"
#include "windowrig.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

// The view is looked up afresh at each look, since it may not exist yet; the rig must outlive the
// trail.
TextTrail::TextTrail(const WindowRig& rig, std::function<bool()> inv)
    : label([&rig]() -> const QLabel* { return rig.view() ? statusLineOf(rig.view()) : nullptr; })
    , invariant(std::move(inv)) {
    start(*rig.port);
}

TextTrail::TextTrail(QLabel* l, SerialPort& link)
    : label([line = QPointer<QLabel>(l)]() -> const QLabel* { return line; }) {
    start(link);
}

void TextTrail::start(SerialPort& link) {
    connect(&link, &SerialPort::SigExchangeState, this, &TextTrail::look);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TextTrail::look);
    timer->start(2);
    look();
}

void TextTrail::look() {
    const QLabel* line = label();
    if (!line) return;
    const QString text = line->text();
    if (seen.isEmpty() || seen.last() != text) seen << text;
    if (invariant && !invariant()) ++brokenLooks;
}

QStringList TextTrail::texts() {
    look();
    return seen;
}
