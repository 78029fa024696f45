#include "entry.h"

#include "version.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

void setHighDpiPolicy() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
}

void describeStandardOptions(QCommandLineParser& parser, const char* description) {
    QCoreApplication::setApplicationVersion(QString::fromLatin1(DrelvoVersion));
    parser.setApplicationDescription(QString::fromUtf8(description));
    parser.addHelpOption();
    parser.addVersionOption();
}

void describeCommandLine(QCommandLineParser& parser) {
    describeStandardOptions(parser, "Configures DRELVO LED drivers over DMX512/RDM through the USB-serial tool.\n"
                                    "Finds the tool among the serial ports and opens the window of the driver "
                                    "model behind it.");
}

void answerInformationRequest(int argc, char* argv[], DescribeOptions describe) {
    bool asks = false;
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--help", "-h", "--help-all", "--version", "-v"})
            asks = asks || std::strcmp(argv[i], option) == 0;
    if (!asks) return;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    describe(parser);
    // Help and version print and end the process here; a command line they do not fit is refused
    // with its message, also without a window.
    parser.process(app);
    std::exit(0);
}
