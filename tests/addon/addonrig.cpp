#include "addonrig.h"

#include "timing.h"

#include <QLabel>
#include <QTest>

AddonRig::AddonRig(SimModel model, int guiType, int commway) {
    setTiming(Timing().scaledDown(10));
    tool.setDrivers(model);
    port = std::make_unique<SerialPort>(simBackend(tool));
    if (!port->openPort(QStringLiteral("ttyUSB0"))) qFatal("the simulated tool's port does not open");
    win = std::make_unique<AddonFunctionsWin>(*port, guiType, commway);
    win->show();
    if (!QTest::qWaitForWindowExposed(win.get())) qFatal("the dialog is not shown");
}

AddonRig::~AddonRig() {
    win.reset();
    port.reset();
    setTiming(Timing());
}

void AddonRig::click(const char* button) const {
    QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton);
}

QString AddonRig::status() const {
    return w<QLabel>("LabelStatus")->text();
}

bool AddonRig::enabled(const char* name) const {
    return w<QWidget>(name)->isEnabled();
}

QByteArray AddonRig::frame(std::initializer_list<int> withoutChecksum) {
    QByteArray f = bytes(withoutChecksum);
    int sum = 0;
    for (char c : f)
        sum += quint8(c);
    f.append(char(sum & 0xFF));
    return f;
}

std::function<bool(const QByteArray&)> AddonRig::is(const QByteArray& f) {
    return [f](const QByteArray& g) { return g == f; };
}
