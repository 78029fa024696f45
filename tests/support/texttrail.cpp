#include "texttrail.h"

#include "serialport.h"
#include "widgets.h"
#include "windowrig.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

TextTrail::TextTrail(std::function<const QWidget*()> window, SerialPort& link, std::function<bool()> inv)
    : label([window = std::move(window)]() -> const QLabel* {
        const QWidget* w = window();
        return w ? statusLineOf(w) : nullptr;
    })
    , invariant(std::move(inv)) {
    start(link);
}

TextTrail::TextTrail(const WindowRig& rig, std::function<bool()> inv)
    : TextTrail([&rig] { return static_cast<const QWidget*>(rig.view()); }, *rig.port, std::move(inv)) {}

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
