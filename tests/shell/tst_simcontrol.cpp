/*
 * Operates the simulator's control panel through its widgets and checks the effect both on the
 * SimTool and on real exchanges over a SerialPort. Panel and link share one tool, which init
 * builds first and cleanup destroys last. The expected answers show the state of the line: {1, 0,
 * 166} is the fresh default driver, and an empty array means that no answer came in time. Changes
 * that travel from the tool back to the panel arrive through the event loop, so the tests wait for
 * those.
 */
#include "frames.h"
#include "serialport.h"
#include "simcontrolwindow.h"
#include "simtool.h"
#include "testsupport.h"
#include "timing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace frames;

namespace {
// Finds a button by its exact text, for those looked up by caption and not by object name. The
// result is null when nothing matches, and callers use it unchecked, so a caption changed in the
// panel must be changed here too.
QPushButton* button(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
} // namespace

// The demo's control panel: each control acts on the simulated tool, and the wire log shows
// what the link thread exchanged.
class TestSimControl : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wireLogShowsFramesAndAnswers();
    void plugAndUnplug();
    void driversOnTheLine();
    void faults();
    void productionLine_data();
    void productionLine();
    void pointsAtTheSampleImages_data();
    void pointsAtTheSampleImages();

private:
    // Panel and link are both built on *tool, so it is declared first: members are destroyed in
    // reverse order, and the tool outlives both even without cleanup.
    std::unique_ptr<SimTool> tool;
    std::unique_ptr<SimControlWindow> panel;
    std::unique_ptr<SerialPort> link;
};

void TestSimControl::init() {
    // Must come before the link is made and the port opened, so that all exchanges run with waits
    // cut to a tenth.
    setTiming(Timing().scaledDown(10));
    tool = std::make_unique<SimTool>();
    panel = std::make_unique<SimControlWindow>(*tool);
    panel->show(); // the wire view follows the log while it is shown
    link = std::make_unique<SerialPort>(simBackend(*tool));
    QVERIFY(link->openPort("ttyUSB0"));
}

void TestSimControl::cleanup() {
    // Link first, since it talks to the tool, then the panel, which refers to it, and the tool
    // last. Another order would leave one of them with a dangling reference.
    link.reset();
    panel.reset();
    tool.reset();
    setTiming(Timing());
}

void TestSimControl::wireLogShowsFramesAndAnswers() {
    auto* wire = panel->findChild<QPlainTextEdit*>("wire");
    QVERIFY(wire);
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1, 0, 166}));
    // One exchange makes two lines, the frame and its answer. They reach the view only after
    // events are handled, hence the wait.
    QTRY_COMPARE(wire->blockCount(), 2);
    const QStringList lines = wire->toPlainText().split('\n');
    QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  ttyUSB0  -> FA 07 15 36 10 00 5C$")
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
    // The same answer as above in hex: 1, 0, 166 is 01 00 A6.
    QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  ttyUSB0  <- 01 00 A6$")
                 .match(lines[1])
                 .hasMatch(),
             qPrintable(lines[1]));
    button(*panel, "Clear")->click();
    QVERIFY(wire->toPlainText().isEmpty());
}

void TestSimControl::plugAndUnplug() {
    auto* plugged = panel->findChild<QCheckBox*>("plugged");
    QVERIFY(plugged->isChecked());
    // click() is used because it acts like the user and sends the clicked signal, which
    // setChecked() would not.
    plugged->click();
    QVERIFY(!tool->toolPlugged());
    QVERIFY(!tool->listPorts().contains("ttyUSB0"));
    plugged->click();
    QVERIFY(tool->toolPlugged());

    // A fault that pulls the tool out shows in the panel too.
    tool->injectFault(SimFault::Unplug, 1);
    QVERIFY(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 5).isEmpty());
    QTRY_VERIFY(!plugged->isChecked());
}

void TestSimControl::driversOnTheLine() {
    // The model is chosen before the count, and all three drivers must have it. The last one,
    // index 2, is checked as well as the answer on the line.
    panel->findChild<QComboBox*>("model")->setCurrentIndex(1);
    panel->findChild<QSpinBox*>("count")->setValue(3);
    QCOMPARE(tool->driverCount(), 3);
    QCOMPARE(tool->driver(2).model, SimModel::TX2);
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1, 23, 141}));

    panel->findChild<QCheckBox*>("powered")->click();
    QVERIFY(!tool->driver(0).powered);
    QVERIFY(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 5).isEmpty());
    // New drivers keep the power as the panel shows it.
    panel->findChild<QCheckBox*>("bootloader")->click();
    QVERIFY(tool->driver(0).bootloader);
    QVERIFY(!tool->driver(0).powered);
    panel->findChild<QCheckBox*>("powered")->click();
    // Only now, with the power back on, does the driver answer the bootloader check.
    QCOMPARE(link->SerialWriteWithoutRetry(CMDCheckBootloaderMode(), 10), bytes({1}));
}

void TestSimControl::faults() {
    auto* kind = panel->findChild<QComboBox*>("fault");
    kind->setCurrentIndex(kind->findText("Garbage"));
    button(*panel, "Next frame")->click();
    // "Next frame" arms the fault for one frame only: the first exchange gets the garbage, the
    // second the true answer again.
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({0xA5, 0x5A, 0xFF}));
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1, 0, 166}));

    kind->setCurrentIndex(kind->findText("Wrong first byte"));
    button(*panel, "Always")->click();
    // Asked twice to show that "Always" doesn't wear off after one frame. Only byte 0 changes,
    // from 1 to 0, and the rest of the answer stays.
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({0, 0, 166}));
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({0, 0, 166}));
    button(*panel, "Off")->click();
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1, 0, 166}));

    // A late answer comes after the delay set in the panel.
    kind->setCurrentIndex(kind->findText("Late answer"));
    auto* delay = panel->findChild<QSpinBox*>("faultDelay");
    // With no delay the late answer is in time and arrives whole. At 300 ms it comes after the
    // link has stopped waiting, so the same exchange returns nothing.
    delay->setValue(0);
    button(*panel, "Next frame")->click();
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1, 0, 166}));
    delay->setValue(300);
    button(*panel, "Next frame")->click();
    QVERIFY(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10).isEmpty());
    // The late bytes still arrive after the exchange has ended. Without this wait they could be
    // taken for the answer to the next frame.
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // all of it has landed

    // An answer in pieces: the first piece as set in the panel, the rest after the delay. A gap
    // the link waits out gives the whole answer; a longer one cuts it.
    kind->setCurrentIndex(kind->findText("Answer in pieces"));
    // The three bytes 1, 0, 166 are cut after the second: {1, 0} comes at once and {166} after the
    // delay.
    panel->findChild<QSpinBox*>("firstPiece")->setValue(2);
    delay->setValue(5);
    button(*panel, "Next frame")->click();
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1, 0, 166}));
    // A gap of 100 ms is longer than the link waits for more bytes, so the exchange ends with the
    // first piece alone.
    delay->setValue(100);
    button(*panel, "Next frame")->click();
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1, 0}));
    QTRY_VERIFY(!tool->inputOnTheWay("ttyUSB0")); // all of it has landed
    kind->setCurrentIndex(kind->findText("Answer byte by byte"));
    delay->setValue(100);
    button(*panel, "Next frame")->click();
    // Each byte comes after its own gap, so the exchange ends with byte 0 and never sees the rest.
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1}));
}

void TestSimControl::productionLine_data() {
    QTest::addColumn<QString>("connect");
    QTest::addColumn<bool>("older");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("levelReadBack"); // -1: no answer
    QTest::addColumn<bool>("answersCurrent");
    QTest::newRow("fresh") << "Connect the next driver" << false << 3 << 200 << true;
    QTest::newRow("older firmware") << "Connect the next driver" << true << 2 << 200 << true;
    // This driver answers the write of 200 but doesn't store it, so the level reads back as 255.
    // Only reading back reveals it.
    QTest::newRow("keeps its level") << "Connect one that keeps its level" << false << 3 << 255 << true;
    QTest::newRow("stops answering mid-write")
        << "Connect one that stops answering mid-write" << false << 3 << -1 << false;
}

void TestSimControl::productionLine() {
    QFETCH(QString, connect);
    QFETCH(bool, older);
    QFETCH(int, version);
    QFETCH(int, levelReadBack);
    QFETCH(bool, answersCurrent);
    // Empties the line first, so that the count of 1 below can only come from the connect button.
    panel->findChild<QSpinBox*>("count")->setValue(0);
    // Set before the connect button is pressed, because the choice applies to the driver being
    // connected.
    panel->findChild<QCheckBox*>("olderFirmware")->setChecked(older);
    button(*panel, connect)->click();
    QCOMPARE(tool->driverCount(), 1);
    QCOMPARE(panel->findChild<QSpinBox*>("count")->value(), 1);
    QCOMPARE(int(tool->driver(0).firmwareVersion), version);

    // This first write is answered in each row. The driver that stops mid-write falls silent only
    // at the current write after it, so the order of these exchanges matters.
    QVERIFY(!link->SerialWriteWithoutRetry(CMDWritePowerOnLevel(0, 200), 10).isEmpty());
    QCOMPARE(link->SerialWriteWithoutRetry(CMDCurrentProgramming(0, 1000), 10).isEmpty(), !answersCurrent);
    const QByteArray level = link->SerialWriteWithoutRetry(CMDReadPowerOnLevel(0), 10);
    // Byte 1 carries the level. The size check turns an empty answer into -1, which can't be
    // mistaken for a level of 0 to 255.
    QCOMPARE(level.size() > 1 ? int(quint8(level.at(1))) : -1, levelReadBack);

    button(*panel, "Disconnect the driver")->click();
    QCOMPARE(tool->driverCount(), 0);
    QVERIFY(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 5).isEmpty());
    // The next driver is fresh, whatever the one before did.
    panel->findChild<QCheckBox*>("olderFirmware")->setChecked(false);
    button(*panel, "Connect the next driver")->click();
    QCOMPARE(link->SerialWriteWithoutRetry(CMDReadProductIndex(), 10), bytes({1, 0, 166}));
    QVERIFY(!link->SerialWriteWithoutRetry(CMDCurrentProgramming(0, 1000), 10).isEmpty());
    // A driver made to ignore writes must not pass that on to its successor.
    QVERIFY(tool->driver(0).ignoresWrites.isEmpty());
}

void TestSimControl::pointsAtTheSampleImages_data() {
    QTest::addColumn<QString>("program"); // the program's folder, in a temporary tree
    QTest::addColumn<QString>("images");  // where its README lies; empty: nowhere
    QTest::addColumn<QString>("found");
    QTest::newRow("build tree") << "build/sim" << "build/sim/sample-images" << "build/sim/sample-images";
    QTest::newRow("installed") << "usr/bin" << "usr/share/drelvo-config/sample-images"
                               << "usr/share/drelvo-config/sample-images";
    // With the program in usr/bin, images count only under usr/share. Nowhere and the wrong place
    // must both give an empty path.
    QTest::newRow("none") << "usr/bin" << "" << "";
    QTest::newRow("elsewhere") << "usr/bin" << "opt/sample-images" << "";
}

void TestSimControl::pointsAtTheSampleImages() {
    QFETCH(QString, program);
    QFETCH(QString, images);
    QFETCH(QString, found);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(program));
    if (!images.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkpath(images));
        // An empty README is enough, since the folder is recognized by the file being there and
        // not by its contents.
        QFile readme(dir.filePath(images + "/README"));
        QVERIFY(readme.open(QIODevice::WriteOnly));
    }
    const QString result = SimControlWindow::sampleImagesBeside(dir.filePath(program));
    // The found path may hold steps such as "..", so the expected one is given in its cleaned
    // form, and an empty result is compared as it is.
    QCOMPARE(result, found.isEmpty() ? QString() : QDir::cleanPath(dir.filePath(found)));

    auto* label = panel->findChild<QLabel*>("sampleImages");
    QVERIFY(label);
    // Hidden until showSampleImages is called. After that it shows in both cases, either with the
    // path or with the notice that nothing was found.
    QVERIFY(!label->isVisible());
    panel->showSampleImages(result);
    QVERIFY(label->isVisible());
    if (found.isEmpty())
        QCOMPARE(label->text(), QString("The sample firmware images were not found."));
    else
        QVERIFY2(label->text().contains("for the simulated drivers only") && label->text().contains(result),
                 qPrintable(label->text()));
}

QTEST_MAIN(TestSimControl)
#include "tst_simcontrol.moc"
