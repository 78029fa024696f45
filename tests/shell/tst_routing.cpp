/*
 * Drives the scan dialog against a simulated tool and checks which model window opens, which
 * frames it sends and how it closes. A SimProgram sets up tool, link and dialogs, and has already
 * scanned the ports when its constructor returns. The tests then press the dialog's one button,
 * which detects the driver while it reads "Detect" and opens the window once it reads "OK".
 * Broadcast mode, or state set by hand, skips the detection. The routing rule itself is also
 * checked alone, as a table for routeFor.
 */
#include "addonfunctionswin.h"
#include "blwin.h"
#include "detectionlog.h"
#include "frames.h"
#include "main166.h"
#include "main170.h"
#include "main178DH.h"
#include "routing.h"
#include "simprogram.h"
#include "testsupport.h"
#include "widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace frames;

// The back window's routing: which model window OK opens, with what, and how it ends.
class TestRouting : public QObject {
    Q_OBJECT
private slots:
    // Timing is global to the process, so each test row starts with the short shell waits and
    // cleanup puts the defaults back for whatever runs next.
    void init() { setTiming(shellTiming()); }
    void cleanup() { setTiming(Timing()); }
    void routeTable_data();
    void routeTable();
    void detectedDriverDecidesTheWindow_data();
    void detectedDriverDecidesTheWindow();
    void broadcastChosenByHand();
    void bootloaderDriverRoutedByTheComboBox();
    void closingTheModelWindowEndsTheRun();
    void unplugHidesTheWindowAndDetectsAgain();
    void windowsOpenTheirDialogs_data();
    void windowsOpenTheirDialogs();
    void toolLostClosesAnOpenDialog();
};

void TestRouting::routeTable_data() {
    QTest::addColumn<int>("driverType");
    QTest::addColumn<int>("comboIndex");
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("skipRead");
    const int three = int(DriverModel::TX3), two = int(DriverModel::TX2),
              one = int(DriverModel::TX1);
    // A detected type 1 to 3 fixes the window and has it read the driver: type 2 with combo 0
    // still gives the TX1 window, not TX3.
    for (int combo = 0; combo < 3; ++combo) {
        QTest::addRow("TX1 detected, combo %d", combo) << 2 << combo << one << false;
        QTest::addRow("TX3 detected, combo %d", combo) << 1 << combo << three << false;
        QTest::addRow("TX2 detected, combo %d", combo) << 3 << combo << two << false;
    }
    // For these types the combo box chooses and the read is skipped: type 254 with combo 1 gives
    // the TX2 window and skipRead true.
    for (int type : {255, 0, 254}) {
        QTest::addRow("type %d, combo 2", type) << type << 2 << one << true;
        QTest::addRow("type %d, combo 1", type) << type << 1 << two << true;
        QTest::addRow("type %d, combo 0", type) << type << 0 << three << true;
    }
}

void TestRouting::routeTable() {
    QFETCH(int, driverType);
    QFETCH(int, comboIndex);
    QFETCH(int, window);
    QFETCH(bool, skipRead);
    const Route r = routeFor(driverType, comboIndex);
    QCOMPARE(int(r.window), window);
    QCOMPARE(r.skipRead, skipRead);
}

void TestRouting::detectedDriverDecidesTheWindow_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("firstRead");
    // The first frame differs by model: TX3 and TX2 start with the channel state, TX1 with the
    // power-on level of channel 0.
    QTest::newRow("TX3") << int(SimModel::TX3) << "DRELVO-TX3 programming tool V0.3" << CMDReadChannelState();
    QTest::newRow("TX2") << int(SimModel::TX2) << "DRELVO-TX2 programming tool V0.3" << CMDReadChannelState();
    QTest::newRow("TX1") << int(SimModel::TX1) << "DRELVO-TX1 programming tool V0.3" << CMDReadPowerOnLevel(0);
}

void TestRouting::detectedDriverDecidesTheWindow() {
    QFETCH(int, model);
    QFETCH(QString, title);
    QFETCH(QByteArray, firstRead);
    // The lambda puts the driver on the line before the program starts, so the model is there when
    // "Detect" is pressed.
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true, [&](SimTool& t) { t.setDrivers(SimModel(model)); });
    // A press of "Detect" opens no window.
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    QVERIFY(!p.back->modelWindow());
    // Detection runs on after the click. A second click before the text turns to "OK" would not
    // open the window.
    QTRY_COMPARE(p.ui().ButtonDriverType->text(), QString("OK"));
    // The detected model decides, whatever the combo box shows meanwhile.
    p.ui().ComBoxDriverType->setCurrentIndex((p.ui().ComBoxDriverType->currentIndex() + 1) % 3);
    // Drops the frames of the scan and the detection, so that the first one recorded from here on
    // comes from the model window.
    p.tool.clearRecords();
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    QWidget* window = p.back->modelWindow();
    QVERIFY(window);
    QVERIFY(p.dialog().isHidden());
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), title);
    // Detected mode: the window reads the driver.
    QTRY_COMPARE(statusOf(window), QString("Read information successfully."));
    // value(0) gives an empty array when nothing was sent, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(p.tool.hostFrames().value(0), firstRead);
}

void TestRouting::broadcastChosenByHand() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    // Broadcast mode needs no detection: the next press of the button opens the window at once,
    // and the combo box picks the model.
    p.ui().checkBoxCommWay->click();
    p.ui().ComBoxDriverType->setCurrentIndex(1);
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    auto* window = qobject_cast<MainWin178DH*>(p.back->modelWindow());
    QVERIFY(window);
    QVERIFY(!buttonOf(window, "btnReadRDMAddr")->isEnabled()); // broadcast mode: no reads
    QVERIFY(buttonOf(window, "btnWriteRDMAddr")->isEnabled());
    // Absence can't be waited for, so this leaves 100 ms in which an unwanted read would show up.
    // The single frame expected below is the tool check of the start-up scan.
    QTest::qWait(100);
    QCOMPARE(p.tool.hostFrames(), QList<QByteArray>{CMDCheckTool()});
}

void TestRouting::bootloaderDriverRoutedByTheComboBox() {
    // The simulated driver is a TX1, but in its bootloader it is only reported as type 254. The
    // combo box then stands at 0, so the TX3 window opens, not the one for TX1.
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true, [](SimTool& t) { t.setDrivers(SimModel::TX1, 1, true); });
    detect(p);
    QCOMPARE(p.dialog().DriverType, 254);
    QCOMPARE(p.ui().ComBoxDriverType->currentIndex(), 0);
    p.tool.clearRecords();
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    auto* window = qobject_cast<MainWin166*>(p.back->modelWindow());
    QVERIFY(window);
    QCOMPARE(statusOf(window), QString("Tool connected. Driver disconnected."));
    // The route for type 254 skips the read. The records were cleared before the click, so a frame
    // found after this wait could only come from the window.
    QTest::qWait(100);
    QVERIFY(p.tool.hostFrames().isEmpty());
}

void TestRouting::closingTheModelWindowEndsTheRun() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    p.ui().checkBoxCommWay->click();
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    QWidget* window = p.back->modelWindow();
    QVERIFY(window);
    // Both flags are set inside the end-of-run handler, because only there can it be seen that the
    // watcher and the port were shut down before the run ended, not after.
    bool watcherStoppedFirst = false, portClosedFirst = false;
    p.dialog().setEndOfRun([&] {
        ++p.endsOfRun;
        watcherStoppedFirst = !p.link().isWatcherRunning();
        portClosedFirst = !p.link().isPortOpen();
    });
    QVERIFY(window->close());
    // Checked right after close() with no waiting: the run has to end within the call, and exactly
    // once.
    QCOMPARE(p.endsOfRun, 1);
    QVERIFY(watcherStoppedFirst);
    QVERIFY(portClosedFirst);
}

void TestRouting::unplugHidesTheWindowAndDetectsAgain() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true, [](SimTool& t) { t.setDrivers(SimModel::TX1); });
    detect(p);
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    // A QPointer turns null when its window is deleted, which lets the end of this test tell a
    // deleted window from a hidden one.
    QPointer<QWidget> first = p.back->modelWindow();
    QVERIFY(first);
    // Lets the first read finish, so that the unplug below hits an idle window and not an exchange
    // under way.
    QTRY_COMPARE(statusOf(first), QString("Read information successfully."));

    p.tool.setToolPlugged(false);
    QTRY_VERIFY(p.dialog().isVisible());
    QVERIFY(first->isHidden());
    // The whole log is compared, so it must start afresh with the removal line. The lines of the
    // first scan and detection may not remain.
    QTRY_COMPARE(logMessages(p.dialog()),
                 (QStringList{"Port: ttyUSB0 has been removed.", "Start scan all connected ports.",
                              "Can not find the tool."}));

    // Plugged in again: a new scan, a new detection, and a new window of the same kind in place
    // of the hidden one, which is never shown again.
    p.tool.setToolPlugged(true);
    QTRY_VERIFY(logMessages(p.dialog()).contains("Port: ttyUSB0 has been detected successfully"));
    detect(p);
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    // The hidden window has to be deleted by the time the click that opens its successor returns.
    QVERIFY(first.isNull());
    QVERIFY(qobject_cast<MainWin170*>(p.back->modelWindow()));
    QVERIFY(p.back->modelWindow()->isVisible());
}

void TestRouting::windowsOpenTheirDialogs_data() {
    QTest::addColumn<int>("comboIndex");
    QTest::addColumn<bool>("broadcast");
    QTest::addColumn<QStringList>("counterRows");
    QTest::addColumn<QString>("hexResult"); // what the firmware dialog makes of application data at 0x08003000
    const QString app = "Application", none = "The file is empty.";
    // Counter rows follow the number of channels. The same hex file holds application data for TX2
    // and TX1 but counts as empty for TX3.
    QTest::newRow("TX3") << 0 << false << QStringList{"CH1 current time", "CH2 current time", "CH3 current time"}
                         << none;
    QTest::newRow("TX2") << 1 << false << QStringList{"CH1 current time", "CH2 current time"} << app;
    QTest::newRow("TX1") << 2 << false << QStringList{"CH1 current time"} << app;
    QTest::newRow("TX1 broadcast") << 2 << true << QStringList{"CH1 current time"} << app;
}

void TestRouting::windowsOpenTheirDialogs() {
    QFETCH(int, comboIndex);
    QFETCH(bool, broadcast);
    QFETCH(QStringList, counterRows);
    QFETCH(QString, hexResult);
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    if (broadcast)
        p.ui().checkBoxCommWay->click();
    // Sets by hand the state that a finished detection would leave, so the button opens the window
    // without any detection frames being sent.
    p.dialog().DriverType = 255; // not detected: the combo box chooses, no read
    p.ui().ButtonDriverType->setText("OK");
    p.ui().ButtonDriverType->setEnabled(true);
    p.ui().ComBoxDriverType->setCurrentIndex(comboIndex);
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    QWidget* window = p.back->modelWindow();
    QVERIFY(window);

    // The checks run inside the lambda while the modal dialog is open. A failing QVERIFY there
    // leaves only the lambda, not the test slot.
    withModal(buttonOf(window, "btnAddonFunctions"), [&](QDialog* modal) {
        QVERIFY(qobject_cast<AddonFunctionsWin*>(modal));
        QStringList rows;
        for (const char* label : {"label_69", "label_71", "label_73"}) {
            auto* l = modal->findChild<QLabel*>(label);
            QVERIFY2(l, label);
            // isVisible() would be false for each label on a tab that is not in front. isHidden()
            // is true only for a label that was itself hidden.
            if (!l->isHidden()) // the rows are on the tab behind
                rows << l->text();
        }
        QCOMPARE(rows, counterRows);
        // Reading needs an answer from one driver, so in broadcast mode the button has to be
        // disabled.
        QCOMPARE(buttonOf(modal, "btnReadCLO")->isEnabled(), !broadcast);
    });

    QTemporaryDir dir;
    const QString path = dir.filePath("app.hex");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Intel HEX: the first record sets the upper address half to 0x0800, the second puts the four
    // bytes 01 02 03 0A at offset 0x3000, which makes 0x08003000, and the third ends the file. The
    // last byte of a record brings its sum to 0 modulo 256: 04+30+00+00+01+02+03+0A = 0x44, and
    // 0x44 + 0xBC = 0x100.
    f.write(":020000040800F2\n:043000000102030ABC\n:00000001FF\n");
    f.close();
    ScriptedPrompts prompts;
    // The path is queued before the dialog opens, so the file prompt is answered from the script
    // and doesn't wait for a user.
    prompts.answers << path;
    withModal(buttonOf(window, "btnConfig"), [&](QDialog* modal) {
        QVERIFY(qobject_cast<BLWin*>(modal));
        QCOMPARE(modal->windowTitle(), QString("Firmware Update"));
        QTest::mouseClick(buttonOf(modal, "btnChooseFile"), Qt::LeftButton);
        // The button shows another text while the file is handled. Its return to "Browse" marks
        // the point at which the result can be checked.
        QTRY_COMPARE(buttonOf(modal, "btnChooseFile")->text(), QString("Browse"));
        if (hexResult == "Application")
            QCOMPARE(modal->findChild<QLineEdit*>("lineEditFileSize")->text(), QString("4bytes"));
        else
            QCOMPARE(prompts.asked.last().text, hexResult);
    });
}

void TestRouting::toolLostClosesAnOpenDialog() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    p.ui().checkBoxCommWay->click();
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    QWidget* window = p.back->modelWindow();
    QVERIFY(window);
    withModal(buttonOf(window, "btnAddonFunctions"), [&](QDialog* modal) {
        // The dialog may be closed or even deleted once the tool is lost, so it is watched through
        // a QPointer, and either outcome is accepted.
        QPointer<QWidget> dialog = modal;
        p.tool.setToolPlugged(false);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(window->isHidden());
        QVERIFY(p.dialog().isVisible());
    });
}

QTEST_MAIN(TestRouting)
#include "tst_routing.moc"
