// drelvo-cli's tool commands: ports, detect, dim.

#include "commandrun.h"
#include "openfailure.h"
#include "serialport.h"

#include <QJsonArray>

// Opens the ports one after another and asks each for the tool. Every port is listed, and the exit
// code is a success as soon as one of them has the tool.
int runPorts(CommandRun& run) {
    Output o;
    QJsonArray list;
    QString toolPort;
    for (const QString& name : run.portsToLookAt()) {
        QString status;
        if (!run.openToLook(name)) {
            status = QStringLiteral("cannot open: ") + describeOpenFailure(run.link->openFailure());
        } else {
            status = run.session->checkTool() ? QStringLiteral("tool") : QStringLiteral("no tool");
            run.link->closePort();
        }
        // The first port with a tool is the one reported; later ones still show as "tool" in the
        // list.
        if (status == QLatin1String("tool") && toolPort.isEmpty()) toolPort = name;
        list.append(QJsonObject{{"port", name}, {"status", status}});
        o.line(name, status);
    }
    o.set("ports", list);
    // JSON readers get the key in either case, with null when no tool was found.
    o.set("tool", toolPort.isEmpty() ? QJsonValue() : QJsonValue(toolPort));
    run.print(o);
    // A port the account may not use matters only while the tool is not found.
    if (toolPort.isEmpty()) run.adviseAccess();
    return toolPort.isEmpty() ? ExitFailed : ExitOk;
}

// Connects to the tool, detects the driver, and prints only the mode unless the driver is in
// normal mode.
int runDetect(CommandRun& run) {
    if (const int status = run.connectTool()) return status;
    const Detection& d = run.detection = run.session->detect();
    // Checked before the result is read, since a detection that was broken off says nothing
    // reliable about the mode.
    if (run.session->stopRequested()) return run.stoppedAt(QStringLiteral("during detection"));
    Output o;
    const QString mode = d.mode == Detection::Normal   ? QStringLiteral("normal")
                         : d.mode == Detection::Update ? QStringLiteral("update")
                                                       : QStringLiteral("none");
    o.set("port", run.port);
    o.line("port", run.port);
    o.set("mode", mode);
    o.line("mode", mode);
    if (d.mode == Detection::Normal) {
        o.set("model", d.model ? QJsonValue(modelInfo(*d.model).word) : QJsonValue());
        o.line("model", d.model ? modelInfo(*d.model).name : QStringLiteral("unknown"));
        // Relies on detection having set the product index whenever it reports normal mode; the
        // model may still be unknown.
        o.set("product-index", *d.productIndex);
        // Decimal, then four hex digits: 100 prints as "100 (0x0064)".
        o.line("product-index",
               QStringLiteral("%1 (0x%2)").arg(*d.productIndex).arg(*d.productIndex, 4, 16, QLatin1Char('0')));
        if (d.firmwareVersion) {
            o.set("firmware-version", *d.firmwareVersion);
            o.line("firmware-version", QString::number(*d.firmwareVersion));
        }
    }
    run.print(o);
    // A driver in update mode was found as well, so only the absence of one fails.
    return d.mode == Detection::NoDriver ? ExitFailed : ExitOk;
}

int runDim(CommandRun& run) {
    if (const int status = run.connectTool()) return status;
    if (!run.session->dim(run.request.level))
        return run.failure(QStringLiteral("could not write to %1").arg(run.port));
    Output o;
    o.set("level", run.request.level);
    o.line("level", QString::number(run.request.level));
    run.print(o);
    return ExitOk;
}
