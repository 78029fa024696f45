/*
 * Runs the program against a simulated tool and checks that traffic on the serial link reaches the
 * wire log, its window and the file saved from it. Each test builds its own SimProgram, opens the
 * window through its action and compares the view's plain text with frames written as hex.
 * Detection and window updates go through the event loop, so the tests wait with the QTRY macros
 * where a result may come later. ScriptedPrompts stands in for the file chooser and message boxes,
 * and its answers are queued before the save that needs them.
 */
#include "detectionlog.h"
#include "driverwindow.h"
#include "frames.h"
#include "simprogram.h"
#include "testsupport.h"
#include "version.h"
#include "wirelog.h"
#include "wirelogview.h"
#include "wirelogwindow.h"

#include <QAction>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using frames::CMDReadProductIndex;

namespace {
// Opens the wire log window of `window` through its action, as Ctrl+L does.
WireLogWindow* openWireLog(QWidget* window) {
    // A missing action or another shortcut gives a null pointer, which the callers' QVERIFY turns
    // into a failure. The log window is looked up among the children of the given window, so each
    // owner is searched for its own.
    auto* action = window->findChild<QAction*>(QStringLiteral("actionWireLog"));
    if (!action || action->shortcut() != QKeySequence(QStringLiteral("Ctrl+L"))) return nullptr;
    action->trigger();
    return window->findChild<WireLogWindow*>();
}

// An unreadable file comes back as a marker text without a blank line, so the search for the end
// of the header fails on it.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("<unreadable>");
}
} // namespace

// The wire log window of the program: what it shows, what it saves, how much it keeps.
class TestWireLogWindow : public QObject {
    Q_OBJECT
private slots:
    // The timing table is global. Qt Test calls cleanup after every test function and data row,
    // even when a check has returned early, so shortened times do not leak into the next one.
    void init() { setTiming(shellTiming()); }
    void cleanup() { setTiming(Timing()); }
    void showsTheExchangesOfTheDetectionDialog();
    void savesTheHeaderAndWhatItShows();
    void cancelledSaveWritesNothing();
    void modelWindowsOfferItInTheirToolBar_data();
    void modelWindowsOfferItInTheirToolBar();
    void keepsTheLastEntries();
    void followsTheLogOnlyWhileShown();
};

void TestWireLogWindow::showsTheExchangesOfTheDetectionDialog() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    WireLogWindow* log = openWireLog(&p.dialog());
    QVERIFY(log);
    QVERIFY(log->isVisible());
    // The start-up scan is there already: the tool check and its answer.
    const QString toolCheck = QString::fromLatin1(frames::CMDCheckTool().toHex(' ').toUpper());
    QTRY_VERIFY(log->view()->toPlainText().contains("ttyUSB0  -> " + toolCheck));
    QVERIFY(log->view()->toPlainText().contains("ttyUSB0  <- 01"));
    // A detection's exchange appears while the window is open.
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    // The last byte is the low eight bits of the sum before it: 250 + 7 + 21 + 54 + 16 + 0 = 348,
    // and 348 - 256 = 92, which is 5C.
    QTRY_VERIFY(log->view()->toPlainText().contains("ttyUSB0  -> FA 07 15 36 10 00 5C"));
    QTRY_VERIFY(log->view()->toPlainText().contains("ttyUSB0  <- 01 00 A6"));
    // The same window comes back on the next press.
    QCOMPARE(openWireLog(&p.dialog()), log);
}

void TestWireLogWindow::savesTheHeaderAndWhatItShows() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    // Saving before the detection has finished would leave the model line and the answer checked
    // below to chance.
    QTRY_COMPARE(p.ui().ButtonDriverType->text(), QString("OK"));
    WireLogWindow* log = openWireLog(&p.dialog());
    QVERIFY(log);
    QTemporaryDir dir;
    const QString path = dir.filePath("wire.txt");
    ScriptedPrompts prompts;
    prompts.answers << path;
    log->findChild<QPushButton*>("wireLogSave")->click();
    // One prompt only: a save that succeeds reports its path in the status label and not in a
    // message box.
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].kind, QString("save"));

    const QString saved = readFile(path);
    // The first blank line ends the header. indexOf gives -1 when there is none, and the text
    // after it starts two characters further on.
    const int split = saved.indexOf("\n\n");
    QVERIFY(split > 0);
    const QStringList header = saved.left(split).split('\n');
    QCOMPARE(header.value(0),
             QString("Program: %1 %2").arg(QCoreApplication::applicationName(), DrelvoVersion));
    QCOMPARE(header.value(1), QString("Qt: %1 (built with %2)").arg(qVersion(), QT_VERSION_STR));
    QCOMPARE(header.value(2), QString("Port: ttyUSB0"));
    QCOMPARE(header.value(3), QString("Driver model: DRELVO-TX3 (detected)"));
    QVERIFY(header.value(4).startsWith("Saved: "));
    // Under the header, exactly what the window shows, which holds the detection.
    const QString shown = log->view()->toPlainText();
    QCOMPARE(saved.mid(split + 2), shown + "\n");
    QVERIFY(shown.contains("ttyUSB0  <- 01 00 A6"));
    QVERIFY(log->findChild<QLabel*>("wireLogStatus")->text().endsWith(path));
}

void TestWireLogWindow::cancelledSaveWritesNothing() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    WireLogWindow* log = openWireLog(&p.dialog());
    QVERIFY(log);
    QTemporaryDir dir;
    ScriptedPrompts prompts; // no answer: the chooser is cancelled
    log->save();
    QCOMPARE(prompts.asked.size(), 1);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // A folder that cannot take the file says so.
    prompts.answers << dir.filePath("missing/folder/wire.txt");
    log->save();
    // The list of prompts keeps growing: one chooser from the cancelled save, then a second
    // chooser and the message about the failure.
    QCOMPARE(prompts.asked.size(), 3);
    QCOMPARE(prompts.asked[1].kind, QString("save"));
    QCOMPARE(prompts.asked[2].kind, QString("information"));
    QVERIFY(prompts.asked[2].text.startsWith("The wire log could not be saved: "));
}

void TestWireLogWindow::modelWindowsOfferItInTheirToolBar_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("name");
    QTest::newRow("TX3") << int(SimModel::TX3) << "DRELVO-TX3";
    QTest::newRow("TX2") << int(SimModel::TX2) << "DRELVO-TX2";
    QTest::newRow("TX1") << int(SimModel::TX1) << "DRELVO-TX1";
}

void TestWireLogWindow::modelWindowsOfferItInTheirToolBar() {
    QFETCH(int, model);
    QFETCH(QString, name);
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true, [&](SimTool& t) { t.setDrivers(SimModel(model)); });
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE(p.ui().ButtonDriverType->text(), QString("OK"));
    // The button now reads OK, and this second press opens the model window that is fetched next.
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    DriverWindow* window = p.back->modelWindow();
    QVERIFY(window);
    auto* action = window->findChild<QAction*>("actionWireLog");
    QVERIFY(action);
    QVERIFY(window->findChild<QToolBar*>()->actions().contains(action));
    WireLogWindow* log = openWireLog(window);
    QVERIFY(log);
    // The line breaks on both sides make the name match a whole line, so a suffix such as
    // "(detected)" would fail here.
    QVERIFY(log->header().contains("\nDriver model: " + name + "\n"));
    // The start-up read is on the wire and in the log.
    QTRY_COMPARE(window->findChild<QLabel*>("labelMsgStatus")->text(),
                 QString("Read information successfully."));
    // Taken only after the status text has arrived, so the frames of the start-up read are in the
    // view by then.
    const QString shown = log->view()->toPlainText();
    for (const QByteArray& frame : p.tool.hostFrames())
        QVERIFY2(shown.contains(QString::fromLatin1(frame.toHex(' ').toUpper())),
                 frame.toHex(' ').constData());
}

void TestWireLogWindow::keepsTheLastEntries() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    WireLogWindow* log = openWireLog(&p.dialog());
    QVERIFY(log);
    WireLog& wire = p.link().wireLog();
    const int bound = WireLog::DefaultCapacity;
    // Fifty notes more than the log holds: numbers 0 to 49 drop out along with whatever the
    // start-up scan logged, and 50 to bound + 49 remain.
    for (int i = 0; i < bound + 50; ++i)
        wire.note(QStringLiteral("test"), QString::number(i));
    QTRY_VERIFY(log->view()->toPlainText().endsWith("test  -- " + QString::number(bound + 49)));
    QCOMPARE(wire.size(), bound);
    // One block for each entry, so the view has to drop its oldest lines in step with the log.
    QCOMPARE(log->view()->blockCount(), bound);
    QVERIFY(log->view()->toPlainText().section('\n', 0, 0).endsWith("test  -- 50"));
    // Clear empties the log and the window.
    log->findChild<QPushButton*>("wireLogClear")->click();
    QCOMPARE(wire.size(), 0);
    QVERIFY(log->view()->toPlainText().isEmpty());
}

void TestWireLogWindow::followsTheLogOnlyWhileShown() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    WireLogWindow* log = openWireLog(&p.dialog());
    QVERIFY(log);
    WireLog& wire = p.link().wireLog();
    // Created while the window is still open but before any new traffic, so the count starts at
    // zero for the exchanges below.
    QSignalSpy grew(&wire, &WireLog::grew);
    log->close();
    const QString before = log->view()->toPlainText();
    // Three bytes are the complete answer, 01 00 A6. The exchange really took place, so an
    // unchanged view is not due to a silent tool.
    QVERIFY(p.link().SerialWriteWithoutRetry(CMDReadProductIndex(), 10).size() == 3);
    QCoreApplication::processEvents();
    QCOMPARE(log->view()->toPlainText(), before); // a closed window takes nothing
    // The request and its answer are two entries, yet one signal covers both. The second exchange
    // adds no signal either, because nobody has read the log in between.
    QCOMPARE(grew.count(), 1);                    // and is not told again until it looks
    QVERIFY(p.link().SerialWriteWithoutRetry(CMDReadProductIndex(), 10).size() == 3);
    QCOMPARE(grew.count(), 1);
    openWireLog(&p.dialog());
    // Opening the window again catches up on both exchanges at once, with no wait for the event
    // loop. Two is exact: neither a lost nor a repeated answer passes.
    QCOMPARE(log->view()->toPlainText().count("ttyUSB0  <- 01 00 A6"), 2);
}

QTEST_MAIN(TestWireLogWindow)
#include "tst_wirelogwindow.moc"
