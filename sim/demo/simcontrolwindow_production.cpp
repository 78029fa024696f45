// SimControlWindow: the production line. Drivers are connected one at a time, as a person at
// a production line plugs them in: fresh from the factory, some with an older firmware, one
// that goes silent in the middle of being written, one that keeps its own level.

#include "simcontrolwindow.h"

#include "frames.h"
#include "simtool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

using namespace frames;

QWidget* SimControlWindow::buildProductionGroup() {
    auto* box = new QGroupBox(QStringLiteral("Production line"));
    auto* layout = new QVBoxLayout(box);
    olderFirmware = new QCheckBox(QStringLiteral("Older firmware"));
    olderFirmware->setObjectName(QStringLiteral("olderFirmware"));
    olderFirmware->setToolTip(QStringLiteral("The next driver reports the version before the current one"));
    const QList<QPair<QString, NextDriver>> kinds{
        {QStringLiteral("Connect the next driver"), NextDriver::Fresh},
        {QStringLiteral("Connect one that stops answering mid-write"), NextDriver::StopsAnswering},
        {QStringLiteral("Connect one that keeps its level"), NextDriver::KeepsLevel},
    };
    layout->addWidget(olderFirmware);
    for (const auto& k : kinds) {
        auto* b = new QPushButton(k.first);
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, kind = k.second] { connectDriver(kind); });
    }
    auto* disconnect = new QPushButton(QStringLiteral("Disconnect the driver"));
    layout->addWidget(disconnect);
    connect(disconnect, &QPushButton::clicked, this, [this] { showDriverCount(0); });
    return box;
}

void SimControlWindow::connectDriver(NextDriver kind) {
    // One driver of the chosen model, with its factory values.
    showDriverCount(1);
    SimDriver d = tool.driver(0);
    if (olderFirmware->isChecked()) d.firmwareVersion = quint8(d.firmwareVersion - 1);
    if (kind == NextDriver::KeepsLevel) d.ignoresWrites << ParamPowerOnLevel;
    tool.setDriver(0, d);
    if (kind != NextDriver::StopsAnswering) return;
    // Answers the level and the address, then nothing from its first current write on.
    productionFault = true;
    auto silent = std::make_shared<std::atomic<bool>>(false);
    tool.injectFault(SimFault::Silent, -1, [silent](const QByteArray& f) {
        if (f.size() == 8 && quint8(f.at(2)) == CmdParameter && quint8(f.at(3)) == ParamOutputCurrent &&
            quint8(f.at(4)) < ReadAccess)
            *silent = true;
        return silent->load();
    });
}

void SimControlWindow::showDriverCount(int drivers) {
    // The driver that went silent leaves with its fault.
    if (productionFault) tool.clearFaults();
    productionFault = false;
    {
        const QSignalBlocker block(count);
        count->setValue(drivers);
    }
    applyDrivers();
}
