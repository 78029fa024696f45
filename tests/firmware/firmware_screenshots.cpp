// Not a test: draws the firmware dialog with a loaded file, once for a release whose images
// agree with its information block and once for one that does not, into PNG files for the
// documentation. Run under a display (xvfb-run) so that fonts and style are the real ones:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/firmware/firmware_screenshots docs/screenshots

#include "blwin.h"
#include "hexwriter.h"
#include "serialport.h"
#include "style.h"
#include "testsupport.h"
#include "toolrig.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace hexwriter;

namespace {

// Loads `text` as the file `name` into a new dialog over `owner` and saves its picture.
bool shoot(SerialPort& port, QMainWindow& owner, ScriptedPrompts& prompts, const QTemporaryDir& dir,
           const QString& name, const QByteArray& text, const QString& file) {
    const QString path = dir.filePath(name);
    QFile hex(path);
    if (!hex.open(QIODevice::WriteOnly) || hex.write(text) != text.size()) return false;
    hex.close();

    BLWin dlg(port, 170, &owner);
    dlg.show();
    prompts.answers << path;
    auto* browse = dlg.findChild<QPushButton*>(QStringLiteral("btnChooseFile"));
    emit browse->released();
    const bool loaded = QTest::qWaitFor([browse] { return browse->isEnabled(); }, 10000);
    QTest::qWait(300); // the panel's layout settles
    const bool saved = loaded && dlg.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const ToolRig rig(SimModel::TX1, Timing().scaledDown(10));
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    // The dialog opens over a model window, under its style sheet.
    QMainWindow owner;
    owner.setStyleSheet(commonStyleSheet());

    // A release as it should be: both images where they belong, their sizes recorded.
    const QByteArray bl = pattern(5632, 40), app = pattern(48128, 3);
    const QByteArray good =
        dataRecords(0x08001000, bl) + dataRecords(0x08002800, app) +
        dataRecords(0x0800F800, programInfo(48128, 0x00240105, 0x24, 5632, 0x00110203, 0x11)) + endOfFile();
    // One that is not: the application linked 256 bytes into its window, sizes that differ
    // from the recorded ones, and a damaged record.
    const QByteArray line = data(0x2900, app.left(16));
    QByteArray bad = dataRecords(0x08001000, bl.left(5000)) + dataRecords(0x08002900, app) +
                     dataRecords(0x0800F800, programInfo(48000, 0x00240105, 0x24, 5632, 0x00110203, 0x11)) +
                     endOfFile();
    bad.replace(line, withWrongChecksum(line));

    bool ok = shoot(*rig.port, owner, prompts, dir, QStringLiteral("DRELVO-TX1_2.4.hex"), good,
                    out.filePath(QStringLiteral("firmware-panel-good.png")));
    ok &= shoot(*rig.port, owner, prompts, dir, QStringLiteral("DRELVO-TX1_2.4-test.hex"), bad,
                out.filePath(QStringLiteral("firmware-panel-mismatch.png")));
    return ok ? 0 : 1;
}
