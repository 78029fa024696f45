// Answers as USB adapters hand them over: in pieces, byte by byte, or in packets sent whenever
// the adapter's latency timer expires. The whole program, on the simulated tool in-process and
// on the real serial device through a pseudo-terminal, with every answer in pieces: detection,
// the three-channel start-up read and a counter read of the add-on dialog. Gaps shorter than
// the link's quiet time give the whole answer; a longer gap after the first byte cuts it, and
// the read fails without showing a made-up value.

#include "detectionlog.h"
#include "frames.h"
#include "qtdevice.h"
#include "responsiveness.h"
#include "simprogram.h"
#include "simpty.h"
#include "testsupport.h"
#include "widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace frames;

Q_DECLARE_METATYPE(SimFault)

namespace {
const quint32 CounterSeconds[3] = {5400, 100, 1};
const QString CounterField = QStringLiteral("lineEditCLOCurrentTimes%1");

QStringList counterFields(const QStringList& texts) {
    QStringList entries;
    for (int i = 0; i < texts.size(); ++i)
        entries << CounterField.arg(i + 1) + QLatin1Char('=') + texts.at(i);
    return entries;
}
} // namespace

class TestPiecedAnswers : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // The terminal and the bridge behind it take a few milliseconds each way: the scan waits
        // its full 0.1 s and a poll is long (an answer is taken as soon as it lands all the same).
        Timing t = faultTiming();
        t.toolAnswerWaitMs = Timing().toolAnswerWaitMs;
        t.pollMs = 40;
        setTiming(t);
    }
    void cleanup() { setTiming(Timing()); }
    void detectReadAndCount_data();
    void detectReadAndCount();
};

void TestPiecedAnswers::detectReadAndCount_data() {
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("whole");
    for (bool terminal : {false, true}) {
        const char* where = terminal ? "pseudo-terminal" : "in-process";
        for (int gap : {1, 5, 16})
            QTest::addRow("%s, first byte, %d ms, the rest", where, gap)
                << terminal << SimFault::Split << gap << true;
        QTest::addRow("%s, byte by byte, 5 ms apart", where) << terminal << SimFault::ByteByByte << 5 << true;
        QTest::addRow("%s, first byte, 40 ms, the rest", where) << terminal << SimFault::Split << 40 << false;
    }
}

void TestPiecedAnswers::detectReadAndCount() {
    QFETCH(bool, terminal);
    QFETCH(SimFault, fault);
    QFETCH(int, gapMs);
    QFETCH(bool, whole);

    QTemporaryDir dir;
    SimTool tool;
    tool.setPorts({{"ttyUSB0", SimPortKind::Tool}});
    tool.setDrivers(SimModel::TX3);
    tool.setParam(ParamDmxAddress, 0, 0, 300);
    tool.setParam(ParamPowerOnLevel, 0, 0, 9);
    for (int ch = 0; ch < 3; ++ch)
        tool.setParam(ParamOperatingTime, ch, 0, CounterSeconds[ch]);
    std::unique_ptr<SimPtyBridge> bridge;
    if (terminal) {
        bridge = std::make_unique<SimPtyBridge>(tool, "ttyUSB0", dir.filePath("ttyTOOL"));
        QVERIFY(bridge->isRunning());
    }
    tool.injectFault(fault, -1, {}, gapMs);
    ScriptedPrompts prompts;
    MainWin back(terminal ? pathBackend(bridge->linkPath()) : simBackend(tool));
    Responsiveness loop; // from the end of start-up, which blocks by design
    WinScanDriver& dialog = back.scanWin();
    Ui_DialogScanForDrivers& ui = *dialog.uiScanDriverType;
    QVERIFY(ui.ButtonDriverType->isEnabled()); // the tool check's answer is one byte

    // Detection.
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ui.ButtonDriverType->text(), QStringLiteral("OK"), 10000);
    QTRY_VERIFY(ui.ButtonDriverType->isEnabled());
    if (whole) {
        QCOMPARE(logAfter(dialog, ToolFound), (QStringList{Start, "DRELVO-TX3 has been detected."}));
        QCOMPARE(dialog.DriverType, 1);
    } else {
        // The product index came as its first byte alone: no model is made up from it.
        QCOMPARE(logAfter(dialog, ToolFound),
                 (QStringList{Start, NotNormal, CheckUpdating, FirstFailed, TryAgain} + Manual));
        QCOMPARE(dialog.DriverType, 255);
        // Detected again with whole answers, so that the start-up read runs: Broadcast ticked
        // and unticked brings the Detect button back.
        tool.clearFaults();
        ui.checkBoxCommWay->click();
        ui.checkBoxCommWay->click();
        QCOMPARE(ui.ButtonDriverType->text(), QStringLiteral("Detect"));
        QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ui.ButtonDriverType->text(), QStringLiteral("OK"), 10000);
        QTRY_VERIFY(ui.ButtonDriverType->isEnabled());
        QCOMPARE(dialog.DriverType, 1);
        tool.injectFault(fault, -1, {}, gapMs);
    }

    // The three-channel window's start-up read.
    QTest::mouseClick(ui.ButtonDriverType, Qt::LeftButton);
    DriverWindow* window = back.modelWindow();
    QVERIFY(window);
    const QString read = whole ? QStringLiteral("Read information successfully.")
                               : QStringLiteral("Part of the parameters read failed.");
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), read, 15000);
    const QString shows = mismatch(window, whole ? QStringList{"spinBoxAddress=300", "spinDefaultlevel=9"}
                                                 : QStringList{"spinBoxAddress=1", "spinDefaultlevel=255"});
    QVERIFY2(shows.isEmpty(), qPrintable(shows));

    // The operating-time counters, in the add-on dialog.
    withModal(buttonOf(window, "btnAddonFunctions"), [&](QDialog* addon) {
        press(addon, "btnReadCLOCurrentTime_2");
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(addon),
                                  whole ? QStringLiteral("Read CLO current time successfully.")
                                        : QStringLiteral("Read CLO current time failed."),
                                  15000);
        const QString counters = mismatch(addon, counterFields(whole ? QStringList{"1.5", "0.0278", "0.0003"}
                                                                     : QStringList{"0", "0", "0"}));
        QVERIFY2(counters.isEmpty(), qPrintable(counters));
        QCOMPARE(disabledButtons(addon), QStringList());
    });

    QVERIFY2(loop.worstGapMs() < FrozenMs, qPrintable(QString::number(loop.worstGapMs())));
    QVERIFY(prompts.asked.isEmpty());
}

QTEST_MAIN(TestPiecedAnswers)
#include "tst_piecedanswers.moc"
