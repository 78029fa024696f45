#include "entry.h"

#include "version.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <cstring>

void setHighDpiPolicy() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Qt 6 always scales for high DPI (and deprecates the attribute); Qt 5 does on request.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
#endif
}

void describeCommandLine(QCommandLineParser& parser) {
    QCoreApplication::setApplicationVersion(QString::fromLatin1(DrelvoVersion));
    parser.setApplicationDescription(
        QStringLiteral("Configures DRELVO LED drivers over DMX512/RDM through the USB-serial tool.\n"
                       "Finds the tool among the serial ports and opens the window of the driver model "
                       "behind it."));
    parser.addHelpOption();
    parser.addVersionOption();
}

bool asksForInformation(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--help", "-h", "--help-all", "--version", "-v"})
            if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}
