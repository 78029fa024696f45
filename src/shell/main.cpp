#include "entry.h"
#include "mainwin.h"
#include "qtdevice.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[]) {
    // Help and version need no display: answered before any window exists.
    answerInformationRequest(argc, argv, describeCommandLine);
    setHighDpiPolicy();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app); // Qt's own options are taken by the application object; others are refused
    MainWin back(systemBackend());
    app.exec();
    return 0;
}
