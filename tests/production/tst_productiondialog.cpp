// The production dialog opened from a model window on the simulated tool. A person at the line
// is played by a watcher that reads the dialog's prompt and connects or takes away a driver as
// it asks; the record file, the wire and the dialog's texts show what happened.
#include "driverrig.h"
#include "hexwriter.h"
#include "productiondialog.h"
#include "productionline.h"
#include "profile.h"
#include "recordexport.h"
#include "station.h"
#include "toolpanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace frames;

namespace {
// The panel of each tool, the person at each tool's line, and the record the station writes.
// One tool is the model window's own, its dialog opened from the window; a station of several
// has more simulated tools, each on a port of its own ("ttyUSB1", ...).
struct Line {
    DriverRig rig{SimModel::TX3};
    std::vector<std::unique_ptr<SimTool>> more;
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    QPointer<ProductionDialog> dialog;
    std::unique_ptr<ProductionDialog> own; // a station of several tools
    QList<SimDriver> queue;
    QStringList unitsToType; // typed into the unit field, one each time a tool asks for one
    QTimer watcher;
    QHash<QString, QString> lastPrompt, lastStep;
    // Called at each new prompt or step text of a tool's panel, before the line acts on a prompt.
    std::function<void(const QString& tool, const QString& text)> onText;

    explicit Line(int tools = 1) {
        rig.open(true, 0);
        rig.tool.setDrivers(SimModel::TX3, 0);
        if (tools == 1) {
            rig.window()->findChild<QAction*>(QStringLiteral("actionProduction"))->trigger();
            dialog = rig.window()->findChild<ProductionDialog*>();
        } else {
            QStringList ports{QStringLiteral("ttyUSB0")};
            for (int i = 1; i < tools; ++i) {
                more.push_back(std::make_unique<SimTool>());
                ports << QStringLiteral("ttyUSB%1").arg(i);
                more.back()->setPorts({{ports.last(), SimPortKind::Tool}});
                more.back()->setDrivers(SimModel::TX3, 0);
            }
            ProductionDialog::Tools offered{[ports] { return ports; },
                                            [this](const QString& port) { return simBackend(sim(port)); }};
            own = std::make_unique<ProductionDialog>(*rig.port, DriverModel::TX3,
                                                     ProductionDialog::WindowValues(), rig.window(), offered);
            dialog = own.get();
            dialog->show();
        }
        if (!dialog || !QTest::qWaitForWindowExposed(dialog)) qFatal("the production dialog does not show");
        // The tests that identify units say so.
        find<QCheckBox>("checkUnits")->setChecked(false);
        watcher.setInterval(2);
        QObject::connect(&watcher, &QTimer::timeout, [this] { look(); });
        watcher.start();
    }

    static SimDriver fresh(SimModel model = SimModel::TX3) { return productionline::fresh(model); }

    SimTool& sim(const QString& port) {
        const int i = port.mid(6).toInt();
        return i == 0 ? rig.tool : *more.at(size_t(i - 1));
    }

    template <class T = QWidget> T* find(const char* name, QWidget* in = nullptr) const {
        T* w = (in ? in : dialog.data())->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no widget %s", name);
        return w;
    }
    QString text(const char* label) const { return find<QLabel>(label)->text(); }
    ToolPanel* panel(const QString& tool = QStringLiteral("ttyUSB0")) const {
        auto* p = dialog->findChild<ToolPanel*>(QStringLiteral("panel ") + tool);
        if (!p) qFatal("no panel for %s", qPrintable(tool));
        return p;
    }
    QString shown(const char* label, const QString& tool = QStringLiteral("ttyUSB0")) const {
        return find<QLabel>(label, panel(tool))->text();
    }
    void click(const char* button) { find<QPushButton>(button)->click(); }

    QString recordPath() const { return dir.filePath(QStringLiteral("record.csv")); }
    void chooseRecord(const QString& path) {
        prompts.answers << path;
        click("btnChooseRecord");
    }
    // The window's values saved as a profile file, and that file chosen.
    void chooseSavedProfile() {
        const QString folder = dir.filePath("profiles");
        QDir().mkpath(folder);
        prompts.answers << folder;
        rig.window()->findChild<QAction*>(QStringLiteral("actionSaveprofile"))->trigger();
        prompts.answers << QDir(folder).filePath(profileFileName(DriverModel::TX3));
        click("btnChooseProfile");
    }

    void look() {
        if (!dialog) return;
        for (ToolPanel* p : dialog->findChildren<ToolPanel*>()) {
            const QString tool = p->port();
            const QString prompt = find<QLabel>("labelPrompt", p)->text();
            const QString step = find<QLabel>("labelStep", p)->text();
            if (step != lastStep.value(tool) && !step.isEmpty() && onText) onText(tool, step);
            lastStep[tool] = step;
            if (prompt == lastPrompt.value(tool)) continue;
            lastPrompt[tool] = prompt;
            if (onText) onText(tool, prompt);
            SimTool& s = sim(tool);
            if (prompt == QLatin1String("Disconnect the driver.")) {
                s.setDrivers(SimModel::TX3, 0);
            } else if (prompt == QLatin1String("Connect the next driver.") && !queue.isEmpty()) {
                s.setDrivers(SimModel::TX3, 1);
                s.setDriver(0, queue.takeFirst());
            } else if (prompt == QLatin1String("Identify the unit.") && !unitsToType.isEmpty()) {
                // A scanner types the label and Enter.
                QTest::keyClicks(find<QLineEdit>("editUnit"), unitsToType.takeFirst());
                QTest::keyClick(find<QLineEdit>("editUnit"), Qt::Key_Return);
            }
        }
    }

    QVector<QStringList> rows() const { return productionline::rows(recordPath()); }
    QString cell(int row, const QString& column) const {
        const QVector<QStringList> r = rows();
        return r.value(row).value(r.value(0).indexOf(column));
    }
    QStringList column(const QString& name, const QString& result = {}) const {
        const QVector<QStringList> r = rows();
        QStringList out;
        for (int i = 1; i < r.size(); ++i)
            if (result.isEmpty() || r.at(i).value(r.first().indexOf("result")) == result)
                out << r.at(i).value(r.first().indexOf(name));
        return out;
    }

    QList<QByteArray> writesOf(quint8 param) const { return productionline::writesOf(rig.tool, param); }

    // Starts and waits until the run is over (the drivers are connected meanwhile).
    bool runToTheEnd() {
        click("btnStart");
        return QTest::qWaitFor([this] { return !dialog || !dialog->running(); }, 60000);
    }
};

QStringList sortedNumerically(QStringList list) {
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return list;
}

bool isCurrentWrite(const QByteArray& f) {
    return f.size() == 8 && quint8(f.at(3)) == ParamOutputCurrent && quint8(f.at(4)) < ReadAccess;
}
} // namespace

class TestProductionDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        setTiming(Timing().scaledDown(20));
        QSettings().clear();
    }
    void cleanup() { setTiming(Timing()); }

    void fiveDriversInSequence() {
        Line line;
        for (int i = 0; i < 5; ++i)
            line.queue << Line::fresh();
        line.rig.set({"spinDefaultlevel=200"});
        QCOMPARE(line.find<QSpinBox>("spinAddressStep")->value(), 3); // the model's channels
        line.find<QSpinBox>("spinCount")->setValue(5);
        line.chooseRecord(line.recordPath());
        // While a driver is written, its panel says so in its large field.
        QStringList whileWriting;
        line.onText = [&](const QString&, const QString& text) {
            if (text == QLatin1String("Writing and reading back..."))
                whileWriting << line.shown("labelResult");
        };
        QVERIFY(line.runToTheEnd());
        QCOMPARE(whileWriting, QStringList(QVector<QString>(5, "BUSY").toList()));

        QCOMPARE(line.shown("labelResult"), QString("PASS"));
        QCOMPARE(line.shown("labelDetail"), QString("PASS  driver 5, address 13"));
        QCOMPARE(line.text("labelPassed"), QString("Passed: 5"));
        QCOMPARE(line.text("labelFailed"), QString("Failed: 0"));
        QCOMPARE(line.text("labelRefused"), QString("Refused: 0"));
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
            QCOMPARE(line.cell(k, "tool"), QString("ttyUSB0"));
        }
        QVERIFY(line.dialog->findChild<QWidget*>("btnStart")->isEnabled());
        // The window has its port back, and its tool.
        QVERIFY(line.rig.port->isPortOpen());
        QVERIFY(line.rig.window()->isVisible());
    }

    // Several tools program drivers with addresses from one plan, each unit identified as it
    // is scanned; every panel shows its own tool's drivers, and the counters add up.
    // Two tools at the fast pace into a SQLite record: the pace holds the read-back, and the
    // database's plan hands out the addresses as a CSV record's would.
    void twoToolsIntoADatabaseAtTheFastPace() {
        Line line(2);
        for (int i = 0; i < 4; ++i)
            line.queue << Line::fresh();
        line.chooseSavedProfile();
        auto* verify = line.find<QCheckBox>("checkVerify");
        verify->setChecked(false);
        line.find<QComboBox>("comboPace")->setCurrentIndex(1);
        QVERIFY(verify->isChecked());
        QVERIFY(!verify->isEnabled());
        auto* list = line.find<QListWidget>("listTools");
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
        line.find<QSpinBox>("spinCount")->setValue(4);
        const QString database = line.dir.filePath("record.sqlite");
        line.chooseRecord(database);
        // What the station says of its database while it runs reaches the status line: in red
        // while the database is away, plain once it is back.
        QStringList shownWhileAway, shownWhenBack;
        line.onText = [&](const QString&, const QString&) {
            auto* station = line.dialog->findChild<Station*>();
            if (!station || !shownWhileAway.isEmpty()) return;
            emit station->recordReach(true, "The record's database is out of reach.");
            shownWhileAway << line.text("labelStatus") << line.find<QLabel>("labelStatus")->styleSheet();
            emit station->recordReach(false, "The record's database is back.");
            shownWhenBack << line.text("labelStatus") << line.find<QLabel>("labelStatus")->styleSheet();
        };
        QVERIFY(line.runToTheEnd());
        QCOMPARE(line.text("labelStatus"), QString("The run is over."));
        QCOMPARE(line.text("labelContinuation"), QString("Run 1, new in the record's database."));
        QCOMPARE(shownWhileAway.value(0), QString("The record's database is out of reach."));
        QVERIFY2(shownWhileAway.value(1).contains("color: rgb(210, 0, 0)"), qPrintable(shownWhileAway.value(1)));
        QCOMPARE(shownWhenBack, (QStringList{"The record's database is back.", QString()}));

        QByteArray exported;
        QVERIFY(recordexport::exportRun(database, std::nullopt, recordexport::Format::Csv, &exported).ok());
        QFile file(line.dir.filePath("exported.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(exported) == exported.size());
        file.close();
        const QVector<QStringList> rows = productionline::rows(file.fileName());
        QStringList addresses, tools;
        for (int i = 1; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).value(rows.first().indexOf("result")), QString("PASS"));
            addresses << rows.at(i).value(rows.first().indexOf("dmx address"));
            tools << rows.at(i).value(rows.first().indexOf("tool"));
        }
        QCOMPARE(sortedNumerically(addresses), (QStringList{"1", "4", "7", "10"}));
        tools.removeDuplicates();
        QVERIFY2(tools.size() > 1, qPrintable(tools.join(' ')));
        // The choice goes back to the windows' pace: the verify box is the person's again.
        line.find<QComboBox>("comboPace")->setCurrentIndex(0);
        QVERIFY(verify->isEnabled());
    }

    void fourToolsOnePlan() {
        Line line(4);
        for (int i = 0; i < 8; ++i)
            line.queue << Line::fresh();
        for (int i = 1; i <= 8; ++i)
            line.unitsToType << QStringLiteral("LUM-%1").arg(i);
        line.rig.set({"spinDefaultlevel=200"});
        line.chooseSavedProfile();
        QVERIFY(!line.find<QRadioButton>("radioWindowValues")->isEnabled());
        auto* list = line.find<QListWidget>("listTools");
        QCOMPARE(list->count(), 4);
        for (int i = 0; i < 4; ++i)
            list->item(i)->setCheckState(Qt::Checked);
        line.find<QCheckBox>("checkUnits")->setChecked(true);
        line.find<QLineEdit>("editOperator")->setText("Ana");
        line.find<QSpinBox>("spinCount")->setValue(8);
        line.chooseRecord(line.recordPath());
        QVERIFY(line.runToTheEnd());

        QCOMPARE(line.text("labelStatus"), QString("The run is over."));
        QCOMPARE(sortedNumerically(line.column("dmx address", "PASS")),
                 (QStringList{"1", "4", "7", "10", "13", "16", "19", "22"}));
        QCOMPARE(line.column("result", "FAIL"), QStringList());
        QStringList units = line.column("unit");
        units.sort();
        QCOMPARE(units,
                 (QStringList{"LUM-1", "LUM-2", "LUM-3", "LUM-4", "LUM-5", "LUM-6", "LUM-7", "LUM-8"}));
        QCOMPARE(line.column("operator"), QStringList(QVector<QString>(8, "Ana").toList()));
        QCOMPARE(line.column("level CH01 read"), QStringList(QVector<QString>(8, "200").toList()));
        QStringList tools = line.column("tool");
        tools.removeDuplicates();
        QVERIFY2(tools.size() > 1, qPrintable(tools.join(' ')));
        // Each panel that programmed a driver shows its last one, with its unit.
        int shownPasses = 0;
        for (const QString& tool : tools) {
            QCOMPARE(line.shown("labelResult", tool), QString("PASS"));
            const QString detail = line.shown("labelDetail", tool);
            QVERIFY2(detail.startsWith("PASS  driver ") && detail.contains("\nUnit LUM-"),
                     qPrintable(detail));
            ++shownPasses;
        }
        QVERIFY(shownPasses > 1);
        QCOMPARE(line.text("labelPassed"), QString("Passed: 8"));
        QCOMPARE(line.text("labelFailed"), QString("Failed: 0"));
        QCOMPARE(line.text("labelRefused"), QString("Refused: 0"));
    }

    // A tool pulled out mid-write: its driver fails at the step, its panel says the tool left,
    // the other tools go on and a passed driver takes the address back.
    void aToolPulledOut() {
        Line line(3);
        for (int i = 0; i < 8; ++i)
            line.queue << Line::fresh();
        line.sim("ttyUSB2").injectFault(SimFault::Unplug, 1, isCurrentWrite);
        line.chooseSavedProfile();
        auto* list = line.find<QListWidget>("listTools");
        for (int i = 0; i < 3; ++i)
            list->item(i)->setCheckState(Qt::Checked);
        line.find<QSpinBox>("spinCount")->setValue(4);
        line.chooseRecord(line.recordPath());
        QVERIFY(line.runToTheEnd());

        QCOMPARE(line.shown("labelResult", "ttyUSB2"), QString("FAIL"));
        QCOMPARE(line.shown("labelTool", "ttyUSB2"), QString("The tool was disconnected."));
        QCOMPARE(line.shown("labelTool", "ttyUSB0"), QString());
        QCOMPARE(line.column("failed step", "FAIL"),
                 QStringList{"the tool was disconnected at current CH01"});
        QCOMPARE(line.column("tool", "FAIL"), QStringList{"ttyUSB2"});
        QCOMPARE(sortedNumerically(line.column("dmx address", "PASS")), (QStringList{"1", "4", "7", "10"}));
        QCOMPARE(line.text("labelPassed"), QString("Passed: 4"));
        QCOMPARE(line.text("labelFailed"), QString("Failed: 1"));
        QCOMPARE(line.text("labelStatus"), QString("The run is over. Tools that left: ttyUSB2"));
    }

    void recordIsContinued() {
        Line line;
        line.queue << Line::fresh() << Line::fresh();
        line.find<QSpinBox>("spinCount")->setValue(1);
        line.chooseRecord(line.recordPath());
        QVERIFY(line.runToTheEnd());
        QCOMPARE(line.text("labelContinuation"), QString());
        QVERIFY(line.runToTheEnd());
        QCOMPARE(
            line.text("labelContinuation"),
            QString("The record holds drivers up to 1, the highest address passed 1: the next is driver 2 at "
                    "address 4."));
        QCOMPARE(line.shown("labelDetail"), QString("PASS  driver 2, address 4"));
        QCOMPARE(line.rows().size(), 3);
    }

    void driverOfAnotherModelIsRefused() {
        Line line;
        line.queue << Line::fresh(SimModel::TX2) << Line::fresh();
        line.find<QSpinBox>("spinCount")->setValue(1);
        line.chooseRecord(line.recordPath());
        QStringList shownAtDisconnect;
        line.onText = [&](const QString&, const QString& text) {
            if (text == QLatin1String("Disconnect the driver."))
                shownAtDisconnect << line.shown("labelResult") + " | " + line.shown("labelDetail");
        };
        QVERIFY(line.runToTheEnd());
        QCOMPARE(shownAtDisconnect,
                 (QStringList{"REFUSED | This is DRELVO-TX2, not a DRELVO-TX3: nothing was written.",
                              "PASS | PASS  driver 1, address 1"}));
        QCOMPARE(line.text("labelRefused"), QString("Refused: 1"));
        QCOMPARE(line.text("labelPassed"), QString("Passed: 1"));
        QCOMPARE(line.writesOf(ParamDmxAddress), QList<QByteArray>{CMDWriteAddr(0, 1)});
        // The record accounts for it all the same: its model and product index, REFUSED, no number
        // and no address.
        QCOMPARE(line.rows().size(), 3);
        QCOMPARE(line.cell(1, "model"), QString("DRELVO-TX2"));
        QCOMPARE(line.cell(1, "product index"), QString("6029"));
        QCOMPARE(line.cell(1, "number"), QString());
        QCOMPARE(line.cell(1, "dmx address"), QString());
        QCOMPARE(line.cell(1, "result"), QString("REFUSED"));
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
        // The profile's digest traces every row to the file.
        QFile profile(QDir(folder).filePath(profileFileName(DriverModel::TX3)));
        QVERIFY(profile.open(QIODevice::ReadOnly));
        QCOMPARE(line.cell(1, "profile sha256"),
                 QString(QCryptographicHash::hash(profile.readAll(), QCryptographicHash::Sha256).toHex()));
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
        // The failed driver's address goes back to the plan and the station asks for the next
        // driver: the person stops there.
        line.onText = [&](const QString&, const QString& text) {
            if (text == QLatin1String("Connect the next driver.") &&
                line.shown("labelResult") == QLatin1String("FAIL"))
                line.click("btnStop");
        };
        QVERIFY(line.runToTheEnd());
        QCOMPARE(line.shown("labelResult"), QString("FAIL"));
        QCOMPARE(line.shown("labelDetail"), summary);
        QCOMPARE(line.text("labelFailed"), QString("Failed: 1"));
        QCOMPARE(line.text("labelPassed"), QString("Passed: 0"));
        QCOMPARE(line.cell(1, "result"), QString("FAIL"));
        QCOMPARE(line.cell(1, "failed step"), failedStep);
    }

    // Start waits until the set-up can run; what is missing or wrong is said beside its field.
    void startWaitsForWhatIsMissing() {
        Line line;
        QPushButton* start = line.find<QPushButton>("btnStart");
        const auto shown = [&] {
            return QStringList{start->isEnabled() ? "Start" : "no Start",
                               line.text("labelProfile"),
                               line.text("labelRecord"),
                               line.text("labelTools"),
                               line.text("labelRecordUrl"),
                               line.text("labelJoinRun")};
        };
        // The window's values need no file; the record does. The window's own tool is chosen.
        QCOMPARE(shown(), (QStringList{"no Start", "", "Choose a record file.", "", "", ""}));
        QCOMPARE(line.find<QLabel>("labelRecord")->property("missing").toBool(), true);
        line.chooseRecord(line.recordPath());
        QCOMPARE(shown(), (QStringList{"Start", "", "record.csv", "", "", ""}));
        QCOMPARE(line.find<QLabel>("labelRecord")->property("missing").toBool(), false);
        line.find<QRadioButton>("radioProfile")->setChecked(true);
        QCOMPARE(shown(), (QStringList{"no Start", "Choose a profile file.", "record.csv", "", "", ""}));
        line.find<QRadioButton>("radioWindowValues")->setChecked(true);
        QCOMPARE(shown(), (QStringList{"Start", "", "record.csv", "", "", ""}));
        line.find<QListWidget>("listTools")->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(shown(), (QStringList{"no Start", "", "record.csv", "Choose at least one tool.", "", ""}));
        line.find<QListWidget>("listTools")->item(0)->setCheckState(Qt::Checked);
        // A CSV file has no runs to join.
        line.find<QComboBox>("comboJoinRun")->setCurrentIndex(2);
        QCOMPARE(shown(),
                 (QStringList{"no Start", "", "record.csv", "", "", "A CSV record has no runs to join."}));
        line.find<QComboBox>("comboJoinRun")->setCurrentIndex(0);
        // A database named by its URL: the URL's own faults beside it.
        const QString noUrl = "Give the database as postgresql://user@host:port/dbname.";
        const QString hasPassword =
            "A password does not belong in the record's URL: give it in ~/.pgpass or PGPASSWORD.";
        const struct {
            const char* url;
            QString said;
        } urls[] = {{"", noUrl},
                    {"record.sqlite", noUrl},
                    {"postgresql://ana:secret@db.example:5432/line", hasPassword},
                    {"postgresql://ana@db.example:5432/line?password=secret", hasPassword},
                    {"postgresql://ana@db.example:5432/line?sslmode=require", ""}};
        for (const auto& u : urls) {
            line.find<QLineEdit>("editRecordUrl")->setText(QString::fromLatin1(u.url));
            line.find<QRadioButton>("radioRecordDatabase")->setChecked(true);
            QVERIFY2(line.text("labelRecordUrl") == u.said, u.url);
            QCOMPARE(start->isEnabled(), u.said.isEmpty());
            QCOMPARE(line.find<QLineEdit>("editPassword")->isEnabled(), true);
        }
        // The record's choice leaves the settings' choice alone.
        QVERIFY(line.find<QRadioButton>("radioWindowValues")->isChecked());
        line.find<QRadioButton>("radioRecordFile")->setChecked(true);
        QCOMPARE(shown(), (QStringList{"Start", "", "record.csv", "", "", ""}));
        QCOMPARE(line.find<QLineEdit>("editPassword")->isEnabled(), false);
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

    // The database's password is handed over in memory: never saved with the dialog's settings,
    // never shown. The URL and the operator are remembered for the next time.
    void passwordIsNeverSaved() {
        const QString url = "postgresql://ana@127.0.0.1:1/line";
        const QString password = "s3cret-Pw";
        {
            Line line;
            line.find<QLineEdit>("editRecordUrl")->setText(url);
            line.find<QLineEdit>("editPassword")->setText(password);
            QCOMPARE(line.find<QLineEdit>("editPassword")->echoMode(), QLineEdit::Password);
            line.find<QLineEdit>("editOperator")->setText("Ana");
            line.click("btnStart");
            QVERIFY(!line.dialog->running());
            QVERIFY(!line.text("labelStatus").contains(password));
            QVERIFY(!line.text("labelStatus").isEmpty());
        }
        QSettings settings;
        settings.sync();
        QCOMPARE(settings.value("production/recordUrl").toString(), url);
        QCOMPARE(settings.value("production/operator").toString(), QString("Ana"));
        for (const QString& key : settings.allKeys())
            QVERIFY2(!settings.value(key).toString().contains(password), qPrintable(key));
        QFile file(settings.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(password.toUtf8()));
        // The next dialog starts from what was remembered, with an empty password field.
        Line again;
        QCOMPARE(again.find<QLineEdit>("editRecordUrl")->text(), url);
        QCOMPARE(again.find<QLineEdit>("editOperator")->text(), QString("Ana"));
        QCOMPARE(again.find<QLineEdit>("editPassword")->text(), QString());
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
        // The window keeps its port, and nothing was sent, or is sent later.
        QVERIFY(line.rig.port->isPortOpen());
        QTest::qWait(nothingSentWaitMs());
        QCOMPARE(line.rig.tool.hostFrames(), QList<QByteArray>());
    }

    void stoppedDuringTheWrite_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Stop") << "stop";
        QTest::newRow("closing") << "close";
        QTest::newRow("Esc") << "Esc";
    }
    void stoppedDuringTheWrite() {
        QFETCH(QString, how);
        Line line;
        line.queue << Line::fresh() << Line::fresh();
        line.chooseRecord(line.recordPath());
        bool openAfterClose = false;
        line.onText = [&](const QString&, const QString& text) {
            if (text != QLatin1String("Writing and reading back...")) return;
            if (how == "stop") line.click("btnStop");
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
        QCOMPARE(line.text("labelStatus"), QString("The run is over."));
        const bool closing = how != "stop";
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
