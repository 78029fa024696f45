#include "entry.h"
#include "mainwin.h"
#include "qtdevice.h"
#include "simcontrolwindow.h"
#include "simtool.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {
QCommandLineOption portOption() {
    return QCommandLineOption(
        QStringLiteral("port"),
        QStringLiteral("Use the serial device at <path> (listed while the path exists) instead of the simulation."),
        QStringLiteral("path"));
}

void describeDemo(QCommandLineParser& parser) {
    describeStandardOptions(parser, "The DRELVO configuration program on a simulated tool.");
    parser.addOption(portOption());
}
} // namespace

// The program on the simulated tool, with a control panel for the tool. With --port PATH it
// runs on the real serial device at PATH instead, so that an outside program can play the tool.
int main(int argc, char* argv[]) {
    // Help and version need no display: answered before any window exists.
    answerInformationRequest(argc, argv, describeDemo);
    setHighDpiPolicy();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    describeDemo(parser);
    parser.process(app);

    if (parser.isSet(portOption())) {
        MainWin back(pathBackend(parser.value(portOption())));
        app.exec();
        return 0;
    }

    SimTool tool;
    // A PC with a serial port of its own before the tool's, so that the scan has something to pass.
    tool.setPorts(
        {{QStringLiteral("ttyS0"), SimPortKind::Silent}, {QStringLiteral("ttyUSB0"), SimPortKind::Tool}});
    SimControlWindow control(tool);
    control.showSampleImages(SimControlWindow::sampleImagesBeside(QCoreApplication::applicationDirPath()));
    QObject::connect(&control, &SimControlWindow::closed, &app, &QCoreApplication::quit);
    control.show();
    MainWin back(simBackend(tool));
    app.exec();
    return 0;
}
