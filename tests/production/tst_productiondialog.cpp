// The production dialog opened from a model window on the simulated tool. A person at the line
// is played by a watcher that reads the dialog's prompt and connects or takes away a driver as
// it asks; the record file, the wire and the dialog's texts show what happened.
#include "driverrig.h"
#include "hexwriter.h"
#include "productiondialog.h"
#include "productionline.h"
#include "profile.h"

#include <QAction>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace frames;

namespace {
struct Line {
    DriverRig rig{SimModel::TX3};
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    QPointer<ProductionDialog> dialog;
    QList<SimDriver> queue;
    QTimer watcher;
    QString lastPrompt, lastStep;
    // Called at each new prompt or step text, before the line acts on a prompt.
    std::function<void(const QString&)> onText;

    Line() {
        rig.open(true, 0);
        rig.tool.setDrivers(SimModel::TX3, 0);
        rig.window()->findChild<QAction*>(QStringLiteral("actionProduction"))->trigger();
        dialog = rig.window()->findChild<ProductionDialog*>();
        if (!dialog || !QTest::qWaitForWindowExposed(dialog)) qFatal("the production dialog does not show");
        watcher.setInterval(2);
        QObject::connect(&watcher, &QTimer::timeout, [this] { look(); });
        watcher.start();
    }

    static SimDriver fresh(SimModel model = SimModel::TX3) { return productionline::fresh(model); }

    template <class T = QWidget> T* find(const char* name) const {
        T* w = dialog->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no widget %s", name);
        return w;
    }
    QString text(const char* label) const { return find<QLabel>(label)->text(); }
    void click(const char* button) { find<QPushButton>(button)->click(); }

    QString recordPath() const { return dir.filePath(QStringLiteral("record.csv")); }
    void chooseRecord(const QString& path) {
        prompts.answers << path;
        click("btnChooseRecord");
    }

    void look() {
        if (!dialog) return;
        const QString prompt = text("labelPrompt");
        const QString step = text("labelStep");
        if (step != lastStep && !step.isEmpty() && onText) onText(step);
        lastStep = step;
        if (prompt == lastPrompt) return;
        lastPrompt = prompt;
        if (onText) onText(prompt);
        if (prompt == QLatin1String("Disconnect the driver.")) {
            rig.tool.setDrivers(SimModel::TX3, 0);
        } else if (prompt == QLatin1String("Connect the next driver.")) {
            if (queue.isEmpty()) {
                if (dialog->running()) click("btnStop");
                return;
            }
            rig.tool.setDrivers(SimModel::TX3, 1);
            rig.tool.setDriver(0, queue.takeFirst());
        }
    }

    QVector<QStringList> rows() const { return productionline::rows(recordPath()); }
    QString cell(int row, const QString& column) const {
        const QVector<QStringList> r = rows();
        return r.value(row).value(r.value(0).indexOf(column));
    }

    QList<QByteArray> writesOf(quint8 param) const { return productionline::writesOf(rig.tool, param); }

    // Starts and waits until the run is over (the drivers are connected meanwhile).
    bool runToTheEnd() {
        click("btnStart");
        return QTest::qWaitFor([this] { return !dialog || !dialog->running(); }, 60000);
    }
};
} // namespace

class TestProductionDialog : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing().scaledDown(20)); }
    void cleanup() { setTiming(Timing()); }

    void fiveDriversInSequence() {
        Line line;
        for (int i = 0; i < 5; ++i)
            line.queue << Line::fresh();
        line.rig.set({"spinDefaultlevel=200"});
        QCOMPARE(line.find<QSpinBox>("spinAddressStep")->value(), 3); // the model's channels
        line.find<QSpinBox>("spinCount")->setValue(5);
        line.chooseRecord(line.recordPath());
        // While a driver is written, the dialog shows which one and its address.
        QStringList whileWriting;
        line.onText = [&](const QString& text) {
            if (text == QLatin1String("Writing and reading back..."))
                whileWriting << line.text("labelResult") + " | " + line.text("labelDetail");
        };
        QVERIFY(line.runToTheEnd());
        QCOMPARE(whileWriting,
                 (QStringList{"Driver 1 | Address 1", "Driver 2 | Address 4", "Driver 3 | Address 7",
                              "Driver 4 | Address 10", "Driver 5 | Address 13"}));

        QCOMPARE(line.text("labelResult"), QString("PASS"));
        QCOMPARE(line.text("labelDetail"), QString("PASS  driver 5, address 13"));
        QCOMPARE(line.text("labelPassed"), QString("Passed: 5"));
        QCOMPARE(line.text("labelFailed"), QString("Failed: 0"));
        QVERIFY(line.text("labelPerHour").startsWith("Drivers per hour: "));
        QVERIFY(line.text("labelPerHour") != QString("Drivers per hour: 0"));
        QCOMPARE(line.writesOf(ParamDmxAddress),
                 (QList<QByteArray>{CMDWriteAddr(0, 1), CMDWriteAddr(0, 4), CMDWriteAddr(0, 7),
                                    CMDWriteAddr(0, 10), CMDWriteAddr(0, 13)}));
        QCOMPARE(line.rows().size(), 6);
        for (int k = 1; k <= 5; ++k) {
            QCOMPARE(line.cell(k, "dmx address"), QString::number(1 + 3 * (k - 1)));
            QCOMPARE(line.cell(k, "address CH01 read"), QString::number(1 + 3 * (k - 1)));
            // The window's value, read back from every driver.
            QCOMPARE(line.cell(k, "level CH01 read"), QString("200"));
            QCOMPARE(line.cell(k, "result"), QString("PASS"));
        }
        QVERIFY(line.dialog->findChild<QWidget*>("btnStart")->isEnabled());
    }

    void recordIsContinued() {
        Line line;
        line.queue << Line::fresh() << Line::fresh();
        line.find<QSpinBox>("spinCount")->setValue(1);
        line.chooseRecord(line.recordPath());
        QVERIFY(line.runToTheEnd());
        QCOMPARE(line.text("labelContinuation"), QString());
        QVERIFY(line.runToTheEnd());
        QCOMPARE(line.text("labelContinuation"),
                 QString("The record holds drivers up to 1, the highest address passed 1: the next is driver 2 at address 4."));
        QCOMPARE(line.text("labelDetail"), QString("PASS  driver 2, address 4"));
        QCOMPARE(line.rows().size(), 3);
    }

    void driverOfAnotherModelIsRefused() {
        Line line;
        line.queue << Line::fresh(SimModel::TX2) << Line::fresh();
        line.find<QSpinBox>("spinCount")->setValue(1);
        line.chooseRecord(line.recordPath());
        QStringList shownAtDisconnect;
        line.onText = [&](const QString& text) {
            if (text == QLatin1String("Disconnect the driver."))
                shownAtDisconnect << line.text("labelResult") + " | " + line.text("labelDetail");
        };
        QVERIFY(line.runToTheEnd());
        QCOMPARE(shownAtDisconnect,
                 (QStringList{"REFUSED | This is DRELVO-TX2, not a DRELVO-TX3: nothing was written.",
                              "PASS | PASS  driver 1, address 1"}));
        QCOMPARE(line.writesOf(ParamDmxAddress), QList<QByteArray>{CMDWriteAddr(0, 1)});
        // The record accounts for it all the same: its model and product index, REFUSED, no number
        // and no address.
        QCOMPARE(line.rows().size(), 3);
        const QStringList refused = line.rows().at(1);
        QCOMPARE(refused.mid(1, 3), (QStringList{"", "DRELVO-TX2", "6029"}));
        QCOMPARE(refused.at(6), QString());
        QCOMPARE(refused.at(refused.size() - 3), QString("REFUSED"));
    }

    void settingsFromAProfileFile_data() {
        QTest::addColumn<bool>("saved");
        QTest::newRow("profile saved by the window") << true;
        QTest::newRow("profile that cannot be read") << false;
    }
    void settingsFromAProfileFile() {
        QFETCH(bool, saved);
        Line line;
        line.queue << Line::fresh();
        line.rig.set({"spinDefaultlevel=150"});
        const QString folder = line.dir.filePath(saved ? "profiles" : "nowhere");
        if (saved) {
            QVERIFY(QDir().mkpath(folder));
            line.prompts.answers << folder;
            line.rig.window()->findChild<QAction*>(QStringLiteral("actionSaveprofile"))->trigger();
        }
        // The window now shows another level: the file's is the one every driver gets.
        line.rig.set({"spinDefaultlevel=99"});
        line.prompts.answers << QDir(folder).filePath(profileFileName(DriverModel::TX3));
        line.click("btnChooseProfile");
        QVERIFY(line.find<QRadioButton>("radioProfile")->isChecked());
        line.find<QSpinBox>("spinCount")->setValue(1);
        line.chooseRecord(line.recordPath());
        if (!saved) {
            line.rig.tool.clearRecords();
            line.click("btnStart");
            QVERIFY(!line.dialog->running());
            QVERIFY2(line.text("labelStatus").startsWith("Could not read profile "),
                     qPrintable(line.text("labelStatus")));
            QCOMPARE(line.rig.tool.hostFrames(), QList<QByteArray>());
            return;
        }
        QVERIFY(line.runToTheEnd());
        QCOMPARE(line.cell(1, "level CH01 written"), QString("150"));
        QCOMPARE(line.cell(1, "level CH01 read"), QString("150"));
        QCOMPARE(line.cell(1, "result"), QString("PASS"));
    }

    void failureShowsTheParameterOrStep_data() { productionline::failureRows(); }
    void failureShowsTheParameterOrStep() {
        QFETCH(QString, fault);
        QFETCH(QString, summary);
        QFETCH(QString, failedStep);
        Line line;
        SimDriver d = Line::fresh();
        productionline::arm(fault, d, line.rig.tool);
        line.queue << d;
        line.rig.set({"spinDefaultlevel=200"});
        line.find<QSpinBox>("spinCount")->setValue(1);
        line.chooseRecord(line.recordPath());
        QVERIFY(line.runToTheEnd());
        QCOMPARE(line.text("labelResult"), QString("FAIL"));
        QCOMPARE(line.text("labelDetail"), summary);
        QCOMPARE(line.text("labelFailed"), QString("Failed: 1"));
        QCOMPARE(line.text("labelPassed"), QString("Passed: 0"));
        QCOMPARE(line.cell(1, "result"), QString("FAIL"));
        QCOMPARE(line.cell(1, "failed step"), failedStep);
    }

    // Start waits until the set-up can run; what is missing is said beside its field.
    void startWaitsForWhatIsMissing() {
        Line line;
        QPushButton* start = line.find<QPushButton>("btnStart");
        const auto shown = [&] {
            return QStringList{start->isEnabled() ? "Start" : "no Start", line.text("labelProfile"),
                               line.text("labelRecord")};
        };
        // The window's values need no file; the record does.
        QCOMPARE(shown(), (QStringList{"no Start", "", "Choose a record file."}));
        QCOMPARE(line.find<QLabel>("labelRecord")->property("missing").toBool(), true);
        line.chooseRecord(line.recordPath());
        QCOMPARE(shown(), (QStringList{"Start", "", "record.csv"}));
        QCOMPARE(line.find<QLabel>("labelRecord")->property("missing").toBool(), false);
        line.find<QRadioButton>("radioProfile")->setChecked(true);
        QCOMPARE(shown(), (QStringList{"no Start", "Choose a profile file.", "record.csv"}));
        line.find<QRadioButton>("radioWindowValues")->setChecked(true);
        QCOMPARE(shown(), (QStringList{"Start", "", "record.csv"}));
        // A Start that cannot be pressed sends nothing and asks nothing.
        line.find<QRadioButton>("radioProfile")->setChecked(true);
        line.rig.tool.clearRecords();
        const int asked = line.prompts.asked.size();
        line.click("btnStart");
        QVERIFY(!line.dialog->running());
        QCOMPARE(line.prompts.asked.size(), asked);
        QTest::qWait(nothingSentWaitMs());
        QCOMPARE(line.rig.tool.hostFrames(), QList<QByteArray>());
    }

    void refusedBeforeStarting_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("record folder missing") << "missing/record.csv" << 1 << 0 << "The record file";
        QTest::newRow("addresses past 512")
            << "record.csv" << 500 << 6
            << "Only 5 drivers fit: driver 6 would use addresses from 515, past 512.";
    }
    void refusedBeforeStarting() {
        QFETCH(QString, record);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(QString, refusal);
        Line line;
        line.queue << Line::fresh();
        line.find<QSpinBox>("spinAddressStart")->setValue(start);
        line.find<QSpinBox>("spinCount")->setValue(count);
        if (!record.isEmpty()) line.chooseRecord(line.dir.filePath(record));
        line.rig.tool.clearRecords();
        line.click("btnStart");

        QVERIFY(!line.dialog->running());
        const QString shown = line.text("labelStatus");
        QVERIFY2(shown.startsWith(refusal), qPrintable(shown));
        QCOMPARE(line.prompts.asked.last().kind, QString("information"));
        QCOMPARE(line.prompts.asked.last().text, shown);
        QVERIFY(line.dialog->findChild<QWidget*>("btnStart")->isEnabled());
        // Nothing was sent, and nothing is sent later.
        QTest::qWait(nothingSentWaitMs());
        QCOMPARE(line.rig.tool.hostFrames(), QList<QByteArray>());
    }

    void stoppedDuringTheWrite_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("status");
        QTest::newRow("Stop") << "stop"
                              << "The run is over.";
        QTest::newRow("tool lost") << "tool lost"
                                   << "The tool was disconnected.";
        QTest::newRow("closing") << "close"
                                 << "The run is over.";
        QTest::newRow("Esc") << "Esc"
                             << "The run is over.";
    }
    void stoppedDuringTheWrite() {
        QFETCH(QString, how);
        QFETCH(QString, status);
        Line line;
        line.queue << Line::fresh() << Line::fresh();
        line.chooseRecord(line.recordPath());
        bool openAfterClose = false;
        line.onText = [&](const QString& text) {
            if (text != QLatin1String("Writing and reading back...")) return;
            if (how == "stop") line.click("btnStop");
            if (how == "tool lost") emit line.rig.port->SigConnectedState(false);
            if (how == "close" || how == "Esc") {
                if (how == "close")
                    line.dialog->close();
                else
                    QTest::keyClick(line.dialog, Qt::Key_Escape);
                // The run is still on the stack: the dialog closes only when it has returned.
                openAfterClose = line.dialog->isVisible();
            }
        };
        QVERIFY(line.runToTheEnd());
        QVERIFY(line.dialog); // never destroyed under its run
        QCOMPARE(line.text("labelStatus"), status);
        const bool closing = how == "close" || how == "Esc";
        QCOMPARE(line.dialog->isVisible(), !closing);
        QCOMPARE(openAfterClose, closing);
        // The driver in flight was stopped after an exchange and recorded as such; no next one.
        QCOMPARE(line.rows().size(), 2);
        QCOMPARE(line.cell(1, "result"), QString("FAIL"));
        QVERIFY2(line.cell(1, "failed step").startsWith("stopped at "),
                 qPrintable(line.cell(1, "failed step")));
        QCOMPARE(line.queue.size(), 1);
    }

    void firmwareFile_data() {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<int>("driverVersion");
        QTest::addColumn<QString>("shown"); // the firmware label, or the refusal
        QTest::addColumn<bool>("updated");
        const QByteArray image = hexwriter::pattern(1024);
        const QByteArray release =
            hexwriter::dataRecords(0x08004000, image) +
            hexwriter::dataRecords(0x0800F800, hexwriter::programInfo(1024, 7, 4, 0, 0, 0)) +
            hexwriter::endOfFile();
        QTest::newRow("driver already on the version") << release << 4 << "(version 4)" << false;
        QTest::newRow("driver on an older version") << release << 2 << "(version 4)" << true;
        QTest::newRow("not a HEX file")
            << QByteArray("firmware\n") << 3 << "fw.hex is not an Intel HEX file." << false;
        QTest::newRow("no application image")
            << hexwriter::dataRecords(0x0800F800, hexwriter::programInfo(1024, 7, 4, 0, 0, 0)) +
                   hexwriter::endOfFile()
            << 3 << "fw.hex holds no application image." << false;
    }
    void firmwareFile() {
        QFETCH(QByteArray, hex);
        QFETCH(int, driverVersion);
        QFETCH(QString, shown);
        QFETCH(bool, updated);
        Line line;
        QFile file(line.dir.filePath("fw.hex"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(hex) == hex.size());
        file.close();
        line.prompts.answers << file.fileName();
        line.click("btnChooseFirmware");
        const bool loaded = shown.startsWith('(');
        if (loaded) {
            QVERIFY(line.text("labelFirmware").endsWith(shown));
        } else {
            QCOMPARE(line.text("labelFirmware"), QString("None"));
            QCOMPARE(line.prompts.asked.last().text, shown);
        }
        SimDriver d = Line::fresh();
        d.firmwareVersion = quint8(driverVersion);
        line.queue << d;
        line.find<QSpinBox>("spinCount")->setValue(1);
        line.chooseRecord(line.recordPath());
        QVERIFY(line.runToTheEnd());
        QCOMPARE(line.rig.tool.hostFrames().contains(CMDEnterBLApp()), updated);
        QCOMPARE(line.rig.tool.hostFrames().count(CMDEraseFlash()), updated ? 1 : 0);
        QCOMPARE(line.cell(1, "firmware before"), QString::number(driverVersion));
        QCOMPARE(line.cell(1, "firmware after"), QString::number(updated ? 4 : driverVersion));
        QCOMPARE(line.cell(1, "result"), QString("PASS"));
    }

    void offeredOnlyInAddressedMode_data() {
        QTest::addColumn<SimModel>("model");
        QTest::addColumn<int>("commway");
        QTest::addColumn<bool>("visible");
        for (SimModel m : {SimModel::TX3, SimModel::TX2, SimModel::TX1}) {
            QTest::addRow("%s addressed", modelName(m)) << m << 0 << true;
            QTest::addRow("%s broadcast", modelName(m)) << m << 1 << false;
        }
    }
    void offeredOnlyInAddressedMode() {
        QFETCH(SimModel, model);
        QFETCH(int, commway);
        QFETCH(bool, visible);
        DriverRig rig(model);
        rig.open(true, commway);
        auto* action = rig.window()->findChild<QAction*>(QStringLiteral("actionProduction"));
        QVERIFY(action);
        QCOMPARE(action->isVisible(), visible);
        QCOMPARE(action->text(), QString("Production"));
        // On the tool bar with Save and Load.
        auto* bar = rig.window()->findChild<QToolBar*>();
        QVERIFY(bar->actions().contains(action));
        QVERIFY(bar->actions().contains(rig.window()->findChild<QAction*>(QStringLiteral("actionLoad"))));
    }
};

QTEST_MAIN(TestProductionDialog)
#include "tst_productiondialog.moc"
