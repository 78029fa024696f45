#include "entry.h"
#include "mainwin.h"
#include "qtdevice.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[]) {
    // Help and version print and end; they need no display.
    if (asksForInformation(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        describeCommandLine(parser);
        parser.process(app);
        return 0;
    }
    setHighDpiPolicy();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app); // Qt's own options are taken by the application object; others are refused
    MainWin back(systemBackend());
    app.exec();
    return 0;
}
