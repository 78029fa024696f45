// The tool pulled out at each stage of the program: during the tool scan, a detection, the
// start-up read of each model, a parameter operation, a write of the constant lumen output
// curve, a read of the smart timer dim schedule, a firmware download and the power-cycle entry
// into update mode. For each: the detection dialog comes back with the loss in its log, the
// model window hides, an open dialog closes, nothing is left waiting; once the tool is back,
// nothing the lost tool's operations still had to send goes out, and the program detects and
// reads the driver as before. Throughout, the event loop keeps running.

#include "detectionlog.h"
#include "frames.h"
#include "hexwriter.h"
#include "responsiveness.h"
#include "simprogram.h"
#include "testsupport.h"
#include "widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace frames;

namespace {

std::function<bool(const QByteArray&)> is(const QByteArray& frame) {
    return [frame](const QByteArray& f) { return f == frame; };
}

// The program, and what a row leaves for the common checks.
struct Scene {
    explicit Scene(SimModel m, const std::function<void(SimTool&)>& setUp = {})
        : model(m)
        , p({{"ttyUSB0", SimPortKind::Tool}}, true, [&](SimTool& t) {
            t.setDrivers(model);
            if (setUp) setUp(t);
        }) {}

    // Plugs the tool in again, as it was before the row, and waits until the scan has found it.
    void plugBackIn() {
        p.tool.clearFaults();
        p.tool.setDrivers(model);
        p.tool.clearRecords();
        p.tool.setToolPlugged(true);
        pluggedBack = QTest::qWaitFor(
            [this] {
                return logMessages(p.dialog()) ==
                       QStringList{PortRemoved, ScanStart, DetectPort, PortFound, ToolFound};
            },
            10000);
    }

    // Waits until the loss has been handled: the detection dialog back, scanned, with no tool.
    bool lossHandled() {
        return QTest::qWaitFor(
            [this] {
                return p.dialog().isVisible() &&
                       logMessages(p.dialog()) == QStringList{PortRemoved, ScanStart, NoTool};
            },
            10000);
    }
    // Opens the add-on or firmware dialog of `window` and runs `strike` in it; the dialog must
    // close by itself when the tool goes.
    void inDialog(const char* opener, const std::function<void(QDialog*)>& strike) {
        withModal(buttonOf(window, opener), [&](QDialog* dialog) {
            strike(dialog);
            QVERIFY(lossHandled());
            QTRY_VERIFY(!dialog->isVisible());
            dialogClosed = true;
        });
    }

    SimModel model;
    ScriptedPrompts prompts;
    SimProgram p;
    Responsiveness loop; // from the end of start-up, which blocks by design
    DriverWindow* window = nullptr;
    bool dialogClosed = false;
    bool pluggedBack = false;
};

struct UnplugCase {
    const char* name;
    SimModel model;
    std::function<void(SimTool&)> setUp; // before the program starts
    std::function<void(Scene&)> strike;  // up to the moment the tool goes
    bool opensDialog = false;
    // The boxes the user was shown, all told (none: the row checks them itself).
    std::optional<QStringList> boxes = QStringList();
};

// The tool goes at the address read, part-way through the start-up read.
void duringStartupRead(Scene& s) {
    detect(s.p);
    s.p.tool.injectFault(SimFault::Unplug, 1, is(CMDReadDMXAddr()));
    s.window = confirm(s.p);
}

// A release with an application image of three blocks for the three-channel layout.
QByteArray releaseOf(const QByteArray& app) {
    using namespace hexwriter;
    return dataRecords(0x08004000, app) +
           dataRecords(0x0800F800, programInfo(app.size(), 0x01020304, 0x21, 0, 0, 0)) + endOfFile();
}

const QVector<UnplugCase>& cases() {
    static const QVector<UnplugCase> table{
        {"tool scan", SimModel::TX3,
         [](SimTool& t) { t.injectFault(SimFault::Unplug, 1, is(CMDCheckTool())); }, [](Scene&) {}},
        {"detection",
         SimModel::TX3,
         {},
         [](Scene& s) {
             s.p.tool.injectFault(SimFault::Unplug, 1, is(CMDReadProductIndex()));
             QTest::mouseClick(s.p.ui().ButtonDriverType, Qt::LeftButton);
         }},
        {"start-up read, TX3", SimModel::TX3, {}, duringStartupRead},
        {"start-up read, TX2", SimModel::TX2, {}, duringStartupRead},
        {"start-up read, TX1", SimModel::TX1, {}, duringStartupRead},
        {"parameter write",
         SimModel::TX3,
         {},
         [](Scene& s) {
             s.window = openReadWindow(s.p);
             enter(s.window, {"spinBoxAddress=300"});
             s.p.tool.injectFault(SimFault::Unplug, 1, is(CMDWriteAddr(0, 300)));
             press(s.window, "btnWriteRDMAddr");
         }},
        {"channel switch confirmed after the tool came back",
         SimModel::TX3,
         {},
         [](Scene& s) {
             s.window = openReadWindow(s.p);
             // The tool is pulled out and plugged in again while the confirmation is open; the
             // user then says Yes to a box of a window that has gone.
             s.prompts.answers << true;
             s.prompts.onAsk = [&s](const ScriptedPrompts::Asked&) {
                 s.p.tool.setToolPlugged(false);
                 QVERIFY(s.lossHandled());
                 s.plugBackIn();
             };
             QTest::mouseClick(s.window->findChild<QCheckBox*>(QStringLiteral("checkBoxChannelMask2")),
                               Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
             s.prompts.onAsk = {};
         },
         false,
         QStringList{"CH02 will be disabled. Please confirm."}},
        {"CLO write",
         SimModel::TX3,
         {},
         [](Scene& s) {
             s.window = openReadWindow(s.p);
             s.inDialog("btnAddonFunctions", [&](QDialog* dialog) {
                 // The time of point 2, the third frame of the write.
                 s.p.tool.injectFault(SimFault::Unplug, 1, is(CMDWriteCLO(ParamCloTimeStep, 1, 10)));
                 press(dialog, "btnWriteCLO");
             });
         },
         true},
        {"STD read",
         SimModel::TX3,
         {},
         [](Scene& s) {
             s.window = openReadWindow(s.p);
             s.inDialog("btnAddonFunctions", [&](QDialog* dialog) {
                 s.p.tool.injectFault(SimFault::Unplug, 1, is(CMDReadSTDTimeStep(1)));
                 press(dialog, "btnReadSTD");
             });
         },
         true},
        {"firmware download",
         SimModel::TX3,
         {},
         [](Scene& s) {
             s.window = openReadWindow(s.p);
             s.p.tool.setDrivers(SimModel::TX3, 1, true); // in update mode by now
             const QByteArray app = hexwriter::pattern(1200, 7);
             QTemporaryDir dir;
             QFile file(dir.filePath("release.hex"));
             QVERIFY(file.open(QIODevice::WriteOnly) && file.write(releaseOf(app)) > 0);
             file.close();
             s.inDialog("btnConfig", [&](QDialog* dialog) {
                 s.prompts.answers << file.fileName();
                 press(dialog, "btnChooseFile");
                 QTRY_COMPARE(shown(dialog, "lineEditFileSize"), QStringLiteral("1200bytes"));
                 const QByteArray second = app.mid(512, 512);
                 quint16 sum = 0;
                 for (char c : second)
                     sum = quint16(sum + quint8(c));
                 s.p.tool.injectFault(SimFault::Unplug, 1, is(CMDDownlaodInfo(512, sum)));
                 s.prompts.asked.clear();
                 press(dialog, "btnFirmwareUpdate");
             });
             // The tool went, not the driver: whether the failed block or the loss reaches the
             // dialog first, it closes without blaming the driver and never reports success.
             QCOMPARE(s.prompts.texts(), QStringList());
             QVERIFY(s.p.tool.driver(0).blocks.size() < 3);
         },
         true,
         std::nullopt},
        {"power-cycle entry",
         SimModel::TX3,
         {},
         [](Scene& s) {
             s.window = openReadWindow(s.p);
             s.inDialog("btnConfig", [&](QDialog* dialog) {
                 // "Is driver in app mode?": No. The tool is pulled out while the user is told to
                 // power the driver on again.
                 s.prompts.answers << false;
                 s.prompts.onAsk = [&](const ScriptedPrompts::Asked& a) {
                     if (a.text != QLatin1String("Please turn on the AC power.")) return;
                     s.p.tool.setToolPlugged(false);
                     QTRY_VERIFY(!dialog->isVisible());
                 };
                 s.p.tool.clearRecords();
                 press(dialog, "btnEnterBL");
                 s.prompts.onAsk = {};
                 // The second enter frame and the mode check are not sent.
                 QCOMPARE(s.p.tool.hostFrames(), QList<QByteArray>{CMDEnterBL()});
             });
         },
         true,
         QStringList{"Is driver in app mode?",
                     "Please turn off the AC power and wait the driver turn off completely.",
                     "Please turn on the AC power."}},
    };
    return table;
}
} // namespace

class TestUnplugFaults : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(faultTiming()); }
    void cleanup() { setTiming(Timing()); }
    void unplug_data();
    void unplug();
};

void TestUnplugFaults::unplug_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << i;
}

void TestUnplugFaults::unplug() {
    QFETCH(int, row);
    const UnplugCase& c = cases().at(row);
    Scene s(c.model, c.setUp);
    c.strike(s);
    if (QTest::currentTestFailed()) return;

    if (!s.pluggedBack) {
        // The tool is gone: the detection dialog is back, reset, and has found no tool.
        QVERIFY(s.lossHandled());
        Ui_DialogScanForDrivers& ui = s.p.ui();
        QVERIFY(!ui.ButtonDriverType->isEnabled());
        QCOMPARE(ui.ButtonDriverType->text(), QStringLiteral("Detect"));
        QVERIFY(!ui.ComBoxDriverType->isEnabled());
        QVERIFY(!ui.btnStateToolConnected->isEnabled());
        QVERIFY(!ui.btnStateDriverConnected->isEnabled());
        QVERIFY(!ui.btnStateDriverType->isEnabled());
        QVERIFY(!s.p.link().isPortOpen());
        // Back in: found again.
        s.plugBackIn();
        QVERIFY(s.pluggedBack);
    }
    if (s.window) QVERIFY(s.window->isHidden());
    QCOMPARE(s.dialogClosed, c.opensDialog);
    QVERIFY(!QApplication::activeModalWidget());
    if (c.boxes) QCOMPARE(s.prompts.texts(), *c.boxes);

    // Nothing of what ran when the tool went out reaches it now: the wait covers every retry
    // and step the lost operations could still have had in them (a step follows the report of
    // the state before it, a retry its pause).
    QTest::qWait(6 * (faultTiming().retryPauseMs + faultTiming().reportDelayMs));
    QCOMPARE(s.p.tool.hostFrames(), QList<QByteArray>{CMDCheckTool()});

    DriverWindow* again = openReadWindow(s.p);
    QVERIFY(again);
    QCOMPARE(statusOf(again), QStringLiteral("Read information successfully."));
    QVERIFY(again->isVisible());
    QVERIFY2(s.loop.worstGapMs() < FrozenMs, qPrintable(QString::number(s.loop.worstGapMs())));
}

QTEST_MAIN(TestUnplugFaults)
#include "tst_unplugfaults.moc"
