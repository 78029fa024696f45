// Writes the sample firmware images that the demo offers for trying an update, into the folder
// given: an application image for each application layout of the model table, a bootloader
// image, and a README. They are for the simulated drivers only: their contents are a marking
// text and a counting pattern, not a program, and a real driver given one would not start.
// Intel HEX has no comment record, so the marking is in the file names, in the README, and at
// the start of each image's own bytes.
//   drelvo-sample-images DIR

#include "hexparser.h"
#include "hexwriter.h"
#include "models.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <cstdio>

namespace {
// The versions and information words the images record: a version above the simulated
// drivers' own, so that an update shows.
constexpr int ApplicationVersion = 4;
constexpr int BootloaderVersion = 2;
constexpr quint32 ApplicationWord = 0x53414D50; // "SAMP"
constexpr quint32 BootloaderWord = 0x53424C44;  // "SBLD"

// An image of `size` bytes that says what it is at its start, then counts.
QByteArray markedImage(const char* what, int size) {
    QByteArray image = QByteArray("DRELVO SAMPLE ") + what + " FOR THE SIMULATED TOOL ONLY. NOT FOR A REAL DRIVER.";
    image += hexwriter::pattern(size - image.size(), 1);
    return image;
}

bool write(const QDir& dir, const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) return true;
    std::fprintf(stderr, "drelvo-sample-images: cannot write %s\n", qPrintable(file.fileName()));
    return false;
}

QByteArray hexFile(quint32 first, const QByteArray& image, const QByteArray& info) {
    return hexwriter::dataRecords(first, image) + hexwriter::dataRecords(HexInfoFirst, info) + hexwriter::endOfFile();
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drelvo-sample-images DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "drelvo-sample-images: cannot make %s\n", argv[1]);
        return 1;
    }
    QString readme = QStringLiteral(
        "Sample firmware images for the simulated drivers of drelvo-demo ONLY.\n"
        "\n"
        "They hold no program: a marking text and a counting pattern. Never give them to a real\n"
        "driver: it would not start again until a real release is loaded.\n"
        "\n"
        "To try an update in drelvo-demo: detect the simulated driver, press \"Firmware update\"\n"
        "in its window, enter update mode, choose one of these files with \"Browse\" and press\n"
        "\"Firmware update\" (the bootloader asks once more).\n"
        "\n");

    // One application image per application layout, named for the models that have it.
    QMap<quint32, QStringList> modelsOf;
    QMap<quint32, HexLayout> layouts;
    for (const ModelInfo& m : models()) {
        modelsOf[m.hexLayout.appFirst] << m.word;
        layouts[m.hexLayout.appFirst] = m.hexLayout;
    }
    bool ok = true;
    for (auto at = modelsOf.cbegin(); at != modelsOf.cend(); ++at) {
        const QByteArray image = markedImage("APPLICATION", 2048);
        const QByteArray info = hexwriter::programInfo(quint32(image.size()), ApplicationWord, ApplicationVersion,
                                                       0xFFFFFFFF, 0xFFFFFFFF, 0xFF);
        const QString name =
            QStringLiteral("sample-application-%1-for-simulated-tool-only.hex").arg(at.value().join('-'));
        ok = write(dir, name, hexFile(layouts[at.key()].appFirst, image, info)) && ok;
        readme += QStringLiteral("%1\n    application version %2, %3 bytes, for %4\n")
                      .arg(name)
                      .arg(ApplicationVersion)
                      .arg(image.size())
                      .arg(at.value().join(QStringLiteral(", ")));
    }
    const QByteArray bootloader = markedImage("BOOTLOADER", 1024);
    const QByteArray info = hexwriter::programInfo(0xFFFFFFFF, 0xFFFFFFFF, 0xFF, quint32(bootloader.size()),
                                                   BootloaderWord, BootloaderVersion);
    const QString name = QStringLiteral("sample-bootloader-for-simulated-tool-only.hex");
    ok = write(dir, name, hexFile(HexBootloaderFirst, bootloader, info)) && ok;
    readme += QStringLiteral("%1\n    bootloader version %2, %3 bytes, for every model\n")
                  .arg(name)
                  .arg(BootloaderVersion)
                  .arg(bootloader.size());
    ok = write(dir, QStringLiteral("README"), readme.toUtf8()) && ok;
    return ok ? 0 : 1;
}
