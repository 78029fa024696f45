/*
 * Checks the About box by two routes: inside the test process, by triggering the About action of
 * simulated programs' windows, and outside it, by starting the two built programs and reading what
 * they print. The window tests share a helper that returns null when the action, its shortcut or
 * its place in the window is wrong, so one null check covers all three. DRELVO_VERSION ties the
 * routes together, as box and command line are compared with the same compile-time string.
 */
#include "aboutbox.h"
#include "simprogram.h"
#include "testsupport.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QToolBar>
#include <QtTest>

namespace {
// Shows the About box of `window` through its action, as F1 does.
AboutBox* openAbout(QWidget* window) {
    auto* action = window->findChild<QAction*>(QStringLiteral("actionAbout"));
    // Qt ties a shortcut to the widgets its action was added to, so finding the action by name is
    // not enough: it must also be in this window's own list.
    if (!action || action->shortcut() != QKeySequence(QKeySequence::HelpContents) ||
        !window->actions().contains(action))
        return nullptr;
    action->trigger();
    // The search covers only this window's descendants, so a box owned by another window is not
    // found.
    return window->findChild<AboutBox*>();
}

// What a program prints for `arguments` with no display at all (no X, no Wayland, no platform
// chosen), or a text saying why it failed; `status` gets its exit status.
QString runWithoutDisplay(const QString& program, const QStringList& arguments, int& status) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        // The second wait lets the killed child end before QProcess is destroyed. On this path
        // status keeps the caller's value.
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("<did not end within 20 s>");
    }
    // exitCode() means something only after a normal exit; a crash becomes -1 so that it cannot
    // pass for 0.
    status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}
} // namespace

// The About box: reachable from the detection dialog and every model window, saying the same
// version as --version, which like --help answers without a display.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(shellTiming()); }
    void cleanup() { setTiming(Timing()); }
    void saysVersionQtLicenceAndWhereFilesGo();
    void detectionDialogOffersIt();
    void everyModelWindowOffersIt_data();
    void everyModelWindowOffersIt();
    void programsAnswerWithoutDisplay_data();
    void programsAnswerWithoutDisplay();
};

void TestAbout::saysVersionQtLicenceAndWhereFilesGo() {
    const QString text = AboutBox::plainText();
    // The line break pins the end of the version: were it 1.2, a text saying 1.2.1 would fail.
    // qVersion() is the Qt loaded at run time and QT_VERSION_STR the one compiled against, so the
    // two may differ.
    const QStringList expected{
        QStringLiteral("Version " DRELVO_VERSION "\n"),
        QStringLiteral("Runs on Qt %1 (built with Qt %2).").arg(qVersion(), QT_VERSION_STR),
        QStringLiteral("Licence\nProprietary, all rights reserved."),
        QStringLiteral("the last 10000 entries"),
        QStringLiteral("configDRELVO_TX3.ini (DRELVO-TX3), configDRELVO-TX2.ini (DRELVO-TX2), "
                       "configDRELVO_TX1B.ini (DRELVO-TX1)"),
    };
    for (const QString& part : expected)
        QVERIFY2(text.contains(part), qPrintable(QStringLiteral("lacks '%1' in:\n%2").arg(part, text)));
}

void TestAbout::detectionDialogOffersIt() {
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}});
    AboutBox* box = openAbout(&p.dialog());
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    // The label's text carries markup, so the version is pinned here by the '<' that follows it,
    // not by a line break.
    const QString shown = box->findChild<QLabel*>(QStringLiteral("aboutText"))->text();
    QVERIFY2(shown.contains(QStringLiteral("Version " DRELVO_VERSION "<")), qPrintable(shown));
    // A second F1 raises the same box instead of stacking another.
    QCOMPARE(openAbout(&p.dialog()), box);
    QCOMPARE(p.dialog().findChildren<AboutBox*>().size(), 1);
}

void TestAbout::everyModelWindowOffersIt_data() {
    QTest::addColumn<int>("model");
    QTest::newRow("TX3") << int(SimModel::TX3);
    QTest::newRow("TX2") << int(SimModel::TX2);
    QTest::newRow("TX1") << int(SimModel::TX1);
}

void TestAbout::everyModelWindowOffersIt() {
    QFETCH(int, model);
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true, [&](SimTool& t) { t.setDrivers(SimModel(model)); });
    DriverWindow* window = openReadWindow(p);
    QVERIFY(window);
    auto* action = window->findChild<QAction*>(QStringLiteral("actionAbout"));
    QVERIFY(action);
    QVERIFY(window->findChild<QToolBar*>()->actions().contains(action));
    AboutBox* box = openAbout(window);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->findChild<QLabel*>(QStringLiteral("aboutText"))->text().contains(QStringLiteral(DRELVO_VERSION)));
}

void TestAbout::programsAnswerWithoutDisplay_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected"); // the first line of what it prints
    const QString config = QStringLiteral(DRELVO_CONFIG), demo = QStringLiteral(DRELVO_DEMO);
    QTest::newRow("config --version") << config << "--version" << "drelvo-config " DRELVO_VERSION;
    QTest::newRow("config -v") << config << "-v" << "drelvo-config " DRELVO_VERSION;
    QTest::newRow("demo --version") << demo << "--version" << "drelvo-demo " DRELVO_VERSION;
    // The usage line repeats the path the program was started with, hence the same macro in both
    // columns.
    QTest::newRow("config --help") << config << "--help" << "Usage: " DRELVO_CONFIG " [options]";
    QTest::newRow("demo --help") << demo << "--help" << "Usage: " DRELVO_DEMO " [options]";
    QTest::newRow("demo -h") << demo << "-h" << "Usage: " DRELVO_DEMO " [options]";
}

void TestAbout::programsAnswerWithoutDisplay() {
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    // Neither an exit status of these programs nor the -1 of a crash, so a run that timed out
    // stays recognizable.
    int status = -2;
    const QString out = runWithoutDisplay(program, {option}, status);
    QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), expected);
    QCOMPARE(status, 0);
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
