/*
 * Checks the back window and the detection dialog it runs, from start-up through hiding on OK to
 * the end of the run. SimProgram supplies the windows, the serial link and the simulated tool; the
 * tests act on the dialog and then look at visibility, log, link state and frames sent. Colours
 * and icons are compared as rendered pixels, so the style sheet and the resources are tested along
 * with the widgets. Hiding and closing are kept apart throughout: only closing ends the run.
 */
#include "detectionlog.h"
#include "frames.h"
#include "simprogram.h"
#include "testsupport.h"
#include "ui_mainwindowback.h"

#include <QtTest>

using namespace frames;

namespace {
// The colour a user sees in the middle of an indicator.
QColor shownColour(QWidget* indicator) {
    const QImage image = indicator->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
// The background of a push button, left of its centred text.
QColor buttonColour(QPushButton* button) {
    const QImage image = button->grab().toImage();
    // Six pixels in is past the edge of the button and still short of its text.
    return image.pixelColor(6, image.height() / 2);
}
const QColor Green(0, 255, 0), Red(255, 0, 0);

// Whether a window shows the image at `resource` as its icon.
bool showsIcon(const QWidget& window, const QString& resource) {
    const QImage expected = QIcon(resource).pixmap(32).toImage();
    // Both icons are brought to the same 32-pixel size before comparing. Without the null check, a
    // missing resource and a window without an icon would compare equal as two null images.
    return !expected.isNull() && window.windowIcon().pixmap(32).toImage() == expected;
}
} // namespace

// The back window: start-up, the hand-over on OK, the tool lost while the dialog is hidden, and
// the end of the run.
class TestMainWin : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(shellTiming()); }
    void cleanup() { setTiming(Timing()); }
    void startUp();
    void detectionDialogAsShown();
    void okHidesTheDialogDetectDoesNot();
    void toolLostWhileTheDialogIsHidden();
    void closingEndsTheRun_data();
    void closingEndsTheRun();
};

// There is no waiting here, so the tool search must be over by the time the SimProgram constructor
// returns.
void TestMainWin::startUp() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    QVERIFY(p.link().isWatcherRunning());
    QVERIFY(!p.back->isVisible());
    QCOMPARE(p.back->objectName(), QString("MainWindow"));
    QCOMPARE(p.back->windowTitle(), QString("MainWindow"));
    QCOMPARE(p.back->size(), QSize(800, 600));
    QVERIFY(showsIcon(*p.back, ":/rc/icon.png"));
    QVERIFY(p.dialog().isVisible());
    QCOMPARE(logMessages(p.dialog()).last(), ToolFound);
}

void TestMainWin::detectionDialogAsShown() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    WinScanDriver& d = p.dialog();
    Ui_DialogScanForDrivers& ui = p.ui();
    QCOMPARE(d.objectName(), QString("DialogScanForDrivers"));
    QCOMPARE(d.windowTitle(), QString("ScanForDrivers"));
    QCOMPARE(d.size(), QSize(401, 295));
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    QCOMPARE(d.minimumSize(), QSize(401, 295));
    QCOMPARE(d.maximumSize(), QSize(401, 295));
    QVERIFY(showsIcon(d, ":/rc/zoom-out.png"));

    // The order of the entries matters, not just their texts: detection selects a model by its
    // index here, 0, 1 or 2.
    QCOMPARE(ui.ComBoxDriverType->count(), 3);
    QCOMPARE(ui.ComBoxDriverType->itemText(0), QString("DRELVO-TX3"));
    QCOMPARE(ui.ComBoxDriverType->itemText(1), QString("DRELVO-TX2"));
    QCOMPARE(ui.ComBoxDriverType->itemText(2), QString("DRELVO-TX1"));
    QCOMPARE(ui.checkBoxCommWay->text(), QString("Broadcast"));
    QVERIFY(ui.checkBoxCommWay->maximumWidth() <= 100);
    QCOMPARE(ui.label_4->text(), QString("Tool connected"));
    QCOMPARE(ui.label_5->text(), QString("Driver connected"));
    QCOMPARE(ui.label_6->text(), QString("Driver type detected"));
    // The three widgets have different classes, and a braced list in a range-for needs a single
    // element type, hence the casts. The labels below share one class and need none.
    for (QWidget* w : {static_cast<QWidget*>(ui.ComBoxDriverType), static_cast<QWidget*>(ui.ButtonDriverType),
                       static_cast<QWidget*>(ui.checkBoxCommWay)}) {
        QCOMPARE(w->font().family(), QString("Arial"));
        QCOMPARE(w->font().pointSize(), 12);
    }
    QVERIFY(ui.ButtonDriverType->font().bold());
    for (QLabel* l : {ui.label_4, ui.label_5, ui.label_6}) {
        QCOMPARE(l->font().family(), QString("Arial"));
        QCOMPARE(l->font().pointSize(), 9);
    }
    QCOMPARE(ui.textBrowserLog->font().family(), QString("Arial"));

    // Tool found, nothing detected yet: green, red, red.
    QCOMPARE(shownColour(ui.btnStateToolConnected), Green);
    QCOMPARE(shownColour(ui.btnStateDriverConnected), Red);
    QCOMPARE(shownColour(ui.btnStateDriverType), Red);
    for (QPushButton* b : {ui.btnStateToolConnected, ui.btnStateDriverConnected, ui.btnStateDriverType}) {
        QVERIFY(b->text().isEmpty());
        QVERIFY(b->width() >= 10 && b->width() <= 20);
        QVERIFY(b->height() >= 10 && b->height() <= 20);
    }
    // The colour of the enabled button; okHidesTheDialogDetectDoesNot() checks the disabled one.
    QCOMPARE(buttonColour(ui.ButtonDriverType), QColor(85, 170, 255));
}

// One button plays two roles told apart by its text: the first press detects and leaves the dialog
// open, the second, once the text is OK, confirms and hides it.
void TestMainWin::okHidesTheDialogDetectDoesNot() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    Ui_DialogScanForDrivers& ui = p.ui();
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QVERIFY(p.dialog().isVisible());
    QCOMPARE(buttonColour(ui.ButtonDriverType), QColor(228, 230, 229)); // disabled while detecting
    QTRY_COMPARE(ui.ButtonDriverType->text(), QString("OK"));
    QCOMPARE(shownColour(ui.btnStateDriverConnected), Green);
    QCOMPARE(shownColour(ui.btnStateDriverType), Green);
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QVERIFY(p.dialog().isHidden());
    QVERIFY(!p.back->isVisible());
    // Hiding must not count as closing, or the program would end just as its work begins.
    QCOMPARE(p.endsOfRun, 0);
    // One tool check and one product read: confirming has added no frame of its own.
    QCOMPARE(p.tool.hostFrames(), (QList<QByteArray>{CMDCheckTool(), CMDReadProductIndex()}));
}

void TestMainWin::toolLostWhileTheDialogIsHidden() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    Ui_DialogScanForDrivers& ui = p.ui();
    // Ticking Broadcast turns the button into OK at once, so a single press hides the dialog
    // without a detection.
    ui.checkBoxCommWay->click();
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QVERIFY(p.dialog().isHidden());
    QCOMPARE(p.tool.hostFrames(), QList<QByteArray>{CMDCheckTool()}); // broadcast: no detection

    p.tool.setToolPlugged(false);
    // Losing the tool must bring the hidden dialog back by itself; the log then starts afresh with
    // the removal.
    QTRY_VERIFY(p.dialog().isVisible());
    QTRY_COMPARE(logMessages(p.dialog()),
                 (QStringList{"Port: ttyUSB0 has been removed.", "Start scan all connected ports.",
                              "Can not find the tool."}));
    QCOMPARE(ui.ButtonDriverType->text(), QString("OK")); // Broadcast still ticked
    QVERIFY(!ui.ButtonDriverType->isEnabled());
    QVERIFY(!p.link().isPortOpen());
}

// Escape and the title bar reach a dialog by different paths, so each has a row and both must end
// the run the same way.
void TestMainWin::closingEndsTheRun_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("title bar") << false;
    QTest::newRow("Escape") << true;
}

void TestMainWin::closingEndsTheRun() {
    QFETCH(bool, byEscape);
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    // Makes the later check meaningful: a port that was never open would count as closed from the
    // start.
    QVERIFY(p.link().isPortOpen());
    // Both start as false, so a callback that never runs fails the test as well.
    bool watcherStoppedFirst = false, portClosedFirst = false;
    // The states are sampled inside the callback because the order is what counts: watcher and
    // port must be down before the run ends. Looking after close() could not tell which came
    // first. The callback counts its own call to keep endsOfRun correct.
    p.dialog().setEndOfRun([&] {
        ++p.endsOfRun;
        watcherStoppedFirst = !p.link().isWatcherRunning();
        portClosedFirst = !p.link().isPortOpen();
    });
    QSignalSpy closing(&p.dialog(), &WinScanDriver::SigCloseWin);

    if (byEscape)
        QTest::keyClick(&p.dialog(), Qt::Key_Escape);
    else
        QVERIFY(p.dialog().close());

    // Exactly one signal, carrying true: a way of closing that passed through two handlers would
    // report twice.
    QCOMPARE(closing.count(), 1);
    QCOMPARE(closing.at(0).at(0).toBool(), true);
    QCOMPARE(p.endsOfRun, 1);
    QVERIFY(watcherStoppedFirst);
    QVERIFY(portClosedFirst);
    QVERIFY(p.dialog().isHidden());
    // Nothing is reported after the end: the watcher is gone.
    p.tool.setToolPlugged(false);
    QSignalSpy lost(&p.link(), &SerialPort::SigConnectedState);
    QVERIFY(!lost.wait(100));
}

// The tests show and grab real widgets, so they need the full application object this macro
// creates.
QTEST_MAIN(TestMainWin)
#include "tst_mainwin.moc"
