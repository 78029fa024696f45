/*
 * Builds the rig in the order the link needs: timing, then drivers on the simulated tool, then the
 * port on it, already open when the constructor returns.
 */
#include "toolrig.h"

#include "bytes.h"
#include "models.h"

#include <QMap>

ToolRig::ToolRig(SimModel m, std::optional<Timing> t)
    : model(m) {
    if (t) table.emplace(*t);
    tool.setDrivers(m);
    port = std::make_unique<SerialPort>(simBackend(tool));
    if (!port->openPort(QStringLiteral("ttyUSB0"))) qFatal("the simulated tool's port does not open");
}

ToolRig::~ToolRig() = default;

void ToolRig::faultOn(SimFault fault, const QByteArray& frame, int times) {
    tool.injectFault(fault, times, is(frame));
}

QByteArray ToolRig::frame(std::initializer_list<int> withoutChecksum) {
    QByteArray f = bytes(withoutChecksum);
    int sum = 0;
    for (char c : f)
        sum += quint8(c);
    // Only the low byte of the sum is kept: 0xF0 and 0x20 add up to 0x110, so 0x10 is appended.
    f.append(char(sum & 0xFF));
    return f;
}

std::function<bool(const QByteArray&)> ToolRig::is(const QByteArray& f) {
    // Captured by value, so the predicate can outlive the caller's array.
    return [f](const QByteArray& g) { return g == f; };
}

const char* modelName(SimModel model) {
    // "TX3", from the model table's word for it; kept for the program's lifetime.
    static QMap<SimModel, QByteArray> names;
    auto name = names.find(model);
    if (name == names.end())
        name = names.insert(model, modelInfo(driverModelOf(model)).word.toUpper().toLatin1());
    return name->constData();
}
