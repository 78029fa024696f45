// The constant lumen output curve: read, write, the minimum chain of the times, the first
// point's time, the switch, and failures part-way.

#include "addonrig.h"
#include "chartscompat.h"
#include "frames.h"
#include "timing.h"

#include <QSpinBox>
#include <QTabWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtTest>

using namespace frames;

namespace {
QString hourBox(int point) {
    return QStringLiteral("spinBoxCLOHour%1").arg(point);
}
QString percentBox(int point) {
    return QStringLiteral("spinBoxCLOPercent%1").arg(point);
}

QByteArray readTime(int i) {
    return AddonRig::frame({250, 7, 21, 23, 16, i});
}
QByteArray readLevel(int i) {
    return AddonRig::frame({250, 7, 21, 24, 16, i});
}
QByteArray writeTime(int i, int v) {
    return AddonRig::frame({250, 8, 21, 23, 0, i, v});
}
QByteArray writeLevel(int i, int v) {
    return AddonRig::frame({250, 8, 21, 24, 0, i, v});
}

QList<QByteArray> fullRead() {
    QList<QByteArray> f;
    for (int i = 0; i < 8; ++i)
        f << readTime(i) << readLevel(i);
    return f;
}

struct CloRig : AddonRig {
    CloRig() { find<QTabWidget>("tabWidget")->setCurrentIndex(0); }
    QSpinBox* hour(int point) const { return find<QSpinBox>(qPrintable(hourBox(point))); }
    QSpinBox* percent(int point) const { return find<QSpinBox>(qPrintable(percentBox(point))); }
    QVector<QPointF> curve() const {
        auto* series =
            qobject_cast<QLineSeries*>(find<QChartView>("ChartViewCLO")->chart()->series().value(0));
        return series ? pointsOf(series) : QVector<QPointF>{};
    }
    QVector<QPointF> boxes() const {
        QVector<QPointF> points;
        for (int p = 1; p <= 8; ++p)
            points << QPointF(hour(p)->value(), percent(p)->value());
        return points;
    }
    void verifyGroupEnabled() const {
        for (int p = 1; p <= 8; ++p) {
            QVERIFY(hour(p)->isEnabled());
            QVERIFY(percent(p)->isEnabled());
        }
        QVERIFY(enabled("btnReadCLO"));
        QVERIFY(enabled("btnWriteCLO"));
    }
};
} // namespace

class TestAddonClo : public QObject {
    Q_OBJECT
private slots:
    void readShowsTheDriversCurve();
    void readWaitCounts_data();
    void readWaitCounts();
    void readFailurePartWay();
    void writeSendsSixteenFramesInOrder();
    void writeFailurePartWay();
    void firstTimeIsForcedToZero();
    void closingWhileTheFirstTimeBoxIsOpenWritesNothing();
    void timesNeverDecrease();
    void typedHoursEndAsStepped_data();
    void typedHoursEndAsStepped();
    void switchCLO_data();
    void switchCLO();
};

void TestAddonClo::readShowsTheDriversCurve() {
    CloRig rig;
    // Point 3 is stored before point 2: it shows at point 2's time. Level bytes below 127
    // show the percent boxes' minimum.
    const int times[8] = {7, 40, 30, 60, 80, 100, 120, 255};
    const int levels[8] = {127, 128, 140, 100, 178, 230, 217, 255};
    for (int i = 0; i < 8; ++i) {
        rig.tool.setParam(ParamCloTimeStep, 0, i, quint32(times[i]));
        rig.tool.setParam(ParamCloLevelStep, 0, i, quint32(levels[i]));
    }
    rig.click("btnReadCLO");
    QCOMPARE(rig.status(), QStringLiteral("Reading CLO information..."));
    QVERIFY(!rig.enabled("btnReadCLO"));
    QVERIFY(!rig.enabled("spinBoxCLOPercent8"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read CLO info successfully."),
                              OperationTimeoutMs);

    QCOMPARE(rig.frames(), fullRead());
    const QVector<QPointF> shown{{0, 50},  {40, 50},  {40, 55},  {60, 50},
                                 {80, 70}, {100, 90}, {120, 85}, {255, 100}};
    QCOMPARE(rig.boxes(), shown);
    QCOMPARE(rig.curve(), shown);
    rig.verifyGroupEnabled();
    QVERIFY(rig.prompts.asked.isEmpty());
}

void TestAddonClo::readWaitCounts_data() {
    // An answer 300 ms late is still taken by a wait of 100 polls (1 s), and missed by one of
    // 5 or 10 polls, whose frame then goes again.
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("retried");
    QTest::newRow("time of point 1: 5 polls") << readTime(0) << true;
    QTest::newRow("time of point 2: 100 polls") << readTime(1) << false;
    QTest::newRow("time of point 3: 10 polls") << readTime(2) << true;
    QTest::newRow("time of point 6: 5 polls") << readTime(5) << true;
    QTest::newRow("level of point 2: 10 polls") << readLevel(1) << true;
}

void TestAddonClo::readWaitCounts() {
    QFETCH(QByteArray, frame);
    QFETCH(bool, retried);
    CloRig rig;
    rig.tool.injectFault(SimFault::Late, 1, AddonRig::is(frame), 300);
    rig.click("btnReadCLO");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read CLO info successfully."),
                              OperationTimeoutMs);
    QCOMPARE(rig.frames().count(frame), retried ? 2 : 1);
    QCOMPARE(rig.frames().size(), retried ? 17 : 16);
}

void TestAddonClo::readFailurePartWay() {
    CloRig rig;
    rig.tool.setParam(ParamCloTimeStep, 0, 1, 33);
    rig.tool.setParam(ParamCloLevelStep, 0, 0, 255);
    rig.tool.injectFault(SimFault::Silent, -1, AddonRig::is(readLevel(1)));
    QString statusAtBox;
    rig.prompts.onAsk = [&](const ScriptedPrompts::Asked&) { statusAtBox = rig.status(); };
    rig.click("btnReadCLO");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read CLO info failed."), OperationTimeoutMs);

    QCOMPARE(rig.prompts.asked.size(), 1);
    QCOMPARE(rig.prompts.asked[0].title, QStringLiteral("Tip"));
    QCOMPARE(rig.prompts.asked[0].text, QStringLiteral("Read CLO info failed."));
    QCOMPARE(statusAtBox, QStringLiteral("Reading CLO information...")); // the status follows the box
    // The frame that failed went twice (the link's retry), nothing after it.
    QCOMPARE(rig.frames(),
             (QList<QByteArray>{readTime(0), readLevel(0), readTime(1), readLevel(1), readLevel(1)}));
    // What was read stays; the rest is as it was.
    QCOMPARE(rig.percent(1)->value(), 100);
    QCOMPARE(rig.hour(2)->value(), 33);
    QCOMPARE(rig.percent(2)->value(), 55);
    QCOMPARE(rig.hour(3)->value(), 33); // raised by the chain, as is point 4 (30)
    QCOMPARE(rig.hour(4)->value(), 33);
    QCOMPARE(rig.hour(5)->value(), 40);
    rig.verifyGroupEnabled();

    // A second read walks the sixteen frames once each.
    rig.tool.clearFaults();
    rig.clearFrames();
    rig.click("btnReadCLO");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read CLO info successfully."),
                              OperationTimeoutMs);
    QCOMPARE(rig.frames(), fullRead());
    QCOMPARE(rig.prompts.asked.size(), 1);
}

void TestAddonClo::writeSendsSixteenFramesInOrder() {
    CloRig rig;
    const int hours[8] = {0, 12, 24, 36, 48, 200, 220, 255};
    const int percents[8] = {50, 55, 60, 65, 70, 75, 90, 100};
    const int levelBytes[8] = {128, 140, 153, 166, 178, 191, 230, 255};
    for (int p = 8; p >= 1; --p) { // last first, so that no minimum holds a value up
        rig.hour(p)->setValue(hours[p - 1]);
        rig.percent(p)->setValue(percents[p - 1]);
    }
    QCOMPARE(rig.hour(6)->value(), 200);
    rig.click("btnWriteCLO");
    QCOMPARE(rig.status(), QStringLiteral("Writing CLO info..."));
    QVERIFY(!rig.enabled("btnWriteCLO"));
    QVERIFY(!rig.enabled("spinBoxCLOHour3"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write CLO info successfully."),
                              OperationTimeoutMs);

    QList<QByteArray> expected;
    for (int i = 0; i < 8; ++i)
        expected << writeTime(i, hours[i]) << writeLevel(i, levelBytes[i]);
    QCOMPARE(rig.frames(), expected);
    QCOMPARE(expected.first(), bytes({250, 8, 21, 23, 0, 0, 0, 46}));
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(rig.tool.param(ParamCloTimeStep, 0, i), quint32(hours[i]));
        QCOMPARE(rig.tool.param(ParamCloLevelStep, 0, i), quint32(levelBytes[i]));
    }
    rig.verifyGroupEnabled();
    QVERIFY(rig.prompts.asked.isEmpty());
}

void TestAddonClo::writeFailurePartWay() {
    CloRig rig;
    for (int p = 8; p >= 2; --p)
        rig.hour(p)->setValue(100 + p);
    rig.percent(1)->setValue(90);
    rig.percent(2)->setValue(70);
    // The fifth frame, the time of point 3, gets no answer.
    rig.tool.injectFault(SimFault::Silent, -1, AddonRig::is(writeTime(2, 103)));
    QString statusAtBox;
    rig.prompts.onAsk = [&](const ScriptedPrompts::Asked&) { statusAtBox = rig.status(); };
    rig.click("btnWriteCLO");
    QTRY_COMPARE_WITH_TIMEOUT(rig.prompts.asked.size(), 1, OperationTimeoutMs);

    QCOMPARE(rig.prompts.asked[0].title, QStringLiteral("Tip"));
    QCOMPARE(rig.prompts.asked[0].text, QStringLiteral("Write CLO info failed."));
    QCOMPARE(statusAtBox, QStringLiteral("Write CLO info failed.")); // set before the box
    QCOMPARE(rig.status(), QStringLiteral("Write CLO info failed."));
    QCOMPARE(rig.frames(), (QList<QByteArray>{writeTime(0, 0), writeLevel(0, 230), writeTime(1, 102),
                                              writeLevel(1, 178), writeTime(2, 103), writeTime(2, 103)}));
    // Points 1 and 2 stay written; points 4 to 8 were never touched.
    QCOMPARE(rig.tool.param(ParamCloLevelStep, 0, 0), 230u);
    QCOMPARE(rig.tool.param(ParamCloTimeStep, 0, 1), 102u);
    QCOMPARE(rig.tool.param(ParamCloLevelStep, 0, 1), 178u);
    for (int i = 3; i < 8; ++i)
        QCOMPARE(rig.tool.param(ParamCloTimeStep, 0, i), quint32(i * 10));
    rig.verifyGroupEnabled();
}

void TestAddonClo::firstTimeIsForcedToZero() {
    CloRig rig;
    rig.click("btnReadCLO"); // enables hour box 1
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read CLO info successfully."),
                              OperationTimeoutMs);
    QVERIFY(rig.hour(1)->isEnabled());
    rig.hour(1)->setValue(3);
    rig.clearFrames();

    QString statusAtBox;
    int framesAtBox = -1;
    rig.prompts.onAsk = [&](const ScriptedPrompts::Asked&) {
        statusAtBox = rig.status();
        framesAtBox = rig.frames().size();
    };
    rig.click("btnWriteCLO");
    QCOMPARE(rig.prompts.asked.size(), 1);
    QCOMPARE(rig.prompts.asked[0].title, QStringLiteral("Tip"));
    QCOMPARE(rig.prompts.asked[0].text, QStringLiteral("First time step should always be 0."));
    QCOMPARE(statusAtBox, QStringLiteral("Writing CLO info..."));
    QCOMPARE(framesAtBox, 0);
    QCOMPARE(rig.hour(1)->value(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write CLO info successfully."),
                              OperationTimeoutMs);
    QCOMPARE(rig.frames().size(), 16);
    QCOMPARE(rig.frames().first(), writeTime(0, 0));
}

void TestAddonClo::closingWhileTheFirstTimeBoxIsOpenWritesNothing() {
    CloRig rig;
    rig.click("btnReadCLO");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read CLO info successfully."),
                              OperationTimeoutMs);
    rig.hour(1)->setValue(3);
    rig.clearFrames();
    rig.prompts.onAsk = [&](const ScriptedPrompts::Asked&) { emit rig.port->SigConnectedState(false); };
    rig.click("btnWriteCLO");
    QCOMPARE(rig.prompts.asked.size(), 1);
    QVERIFY(!rig.win->isVisible());
    QVERIFY(rig.win->findChildren<Operation*>().isEmpty());
    QTest::qWait(5 * timing().stepPauseMs);
    QVERIFY(rig.frames().isEmpty());
}

void TestAddonClo::timesNeverDecrease() {
    CloRig rig;
    // Point 2 moved to 100 pushes every later point up to it.
    rig.hour(2)->setValue(100);
    for (int p = 3; p <= 8; ++p)
        QCOMPARE(rig.hour(p)->value(), 100);
    // A point moved before its predecessor is held at the predecessor's time.
    rig.hour(5)->setValue(50);
    QCOMPARE(rig.hour(5)->value(), 100);
    // Lowering a point frees the next to go down to it, no further.
    rig.hour(2)->setValue(60);
    rig.hour(3)->setValue(10);
    QCOMPARE(rig.hour(3)->value(), 60);
    rig.hour(8)->setValue(200);
    QCOMPARE(rig.boxes(),
             (QVector<QPointF>{
                 {0, 50}, {60, 55}, {60, 60}, {100, 65}, {100, 70}, {100, 75}, {100, 80}, {200, 85}}));
    QCOMPARE(rig.curve(), rig.boxes());
    QVERIFY(rig.frames().isEmpty());
}

void TestAddonClo::typedHoursEndAsStepped_data() {
    QTest::addColumn<int>("point");      // the hour box the user edits
    QTest::addColumn<QString>("typed");  // typed key by key over the box's whole text; empty: none
    QTest::addColumn<QString>("finish"); // "enter", "tab", "write" (a click on Write), "up", "down"
    QTest::addColumn<QVector<int>>("hours");
    // The form's times: 0, 10, 20, ... 70.
    QTest::newRow("25 in box 3, Enter") << 3 << "25"
                                        << "enter" << QVector<int>{0, 10, 25, 30, 40, 50, 60, 70};
    QTest::newRow("25 in box 3, Tab") << 3 << "25"
                                      << "tab" << QVector<int>{0, 10, 25, 30, 40, 50, 60, 70};
    QTest::newRow("25 in box 3, then Write") << 3 << "25"
                                             << "write" << QVector<int>{0, 10, 25, 30, 40, 50, 60, 70};
    // Typing below the predecessor's time ends where stepping down ends: at that time.
    QTest::newRow("5 in box 3, Enter") << 3 << "5"
                                       << "enter" << QVector<int>{0, 10, 10, 30, 40, 50, 60, 70};
    QTest::newRow("box 3 down") << 3 << ""
                                << "down" << QVector<int>{0, 10, 19, 30, 40, 50, 60, 70};
    // A finished value still pushes the later points up.
    QTest::newRow("100 in box 2, Enter") << 2 << "100"
                                         << "enter" << QVector<int>{0, 100, 100, 100, 100, 100, 100, 100};
    QTest::newRow("35 in box 3, Tab") << 3 << "35"
                                      << "tab" << QVector<int>{0, 10, 35, 35, 40, 50, 60, 70};
    QTest::newRow("box 3 up") << 3 << ""
                              << "up" << QVector<int>{0, 10, 21, 30, 40, 50, 60, 70};
    QTest::newRow("up after typing 29") << 3 << "29"
                                        << "up" << QVector<int>{0, 10, 30, 30, 40, 50, 60, 70};
}

// A typed time is taken when the user has finished with the box, as a stepped one is: the
// times in between are not held to the predecessor's time digit by digit, and the write sends
// what the boxes show.
void TestAddonClo::typedHoursEndAsStepped() {
    QFETCH(int, point);
    QFETCH(QString, typed);
    QFETCH(QString, finish);
    QFETCH(QVector<int>, hours);
    CloRig rig;
    QApplication::setActiveWindow(rig.win.get());
    QVERIFY(QTest::qWaitForWindowActive(rig.win.get()));
    QSpinBox* box = rig.hour(point);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    if (!typed.isEmpty()) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); // the whole text, to be typed over
        QTest::keyClicks(box, typed);
    }
    if (finish == "enter")
        QTest::keyClick(box, Qt::Key_Return);
    else if (finish == "tab")
        QTest::keyClick(box, Qt::Key_Tab);
    else if (finish == "up")
        QTest::keyClick(box, Qt::Key_Up);
    else if (finish == "down")
        QTest::keyClick(box, Qt::Key_Down);
    if (finish != "write") {
        QVector<int> shown;
        for (int p = 1; p <= 8; ++p)
            shown << rig.hour(p)->value();
        QCOMPARE(shown, hours);
        QCOMPARE(rig.curve(), rig.boxes());
    }
    rig.click("btnWriteCLO");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write CLO info successfully."),
                              OperationTimeoutMs);
    QList<QByteArray> times;
    for (const QByteArray& f : rig.frames())
        if (quint8(f.at(3)) == ParamCloTimeStep) times << f;
    QList<QByteArray> expected;
    for (int i = 0; i < 8; ++i)
        expected << writeTime(i, hours[i]);
    QCOMPARE(times, expected);
}

void TestAddonClo::switchCLO_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("enableAfter");
    QTest::addColumn<bool>("disableAfter");
    const QByteArray on = bytes({250, 7, 21, 22, 0, 1, 45});
    const QByteArray off = bytes({250, 7, 21, 22, 0, 0, 44});
    QTest::newRow("enable") << "btnCLOEnable" << false << on << "Enable CLO." << false << true;
    QTest::newRow("enable fails") << "btnCLOEnable" << true << on << "Enable CLO failed." << true << false;
    QTest::newRow("disable") << "btnCLODisable" << false << off << "Disable CLO." << true << false;
    QTest::newRow("disable fails") << "btnCLODisable" << true << off << "Disable CLO failed." << false
                                   << true;
}

void TestAddonClo::switchCLO() {
    QFETCH(QString, button);
    QFETCH(bool, fails);
    QFETCH(QByteArray, frame);
    QFETCH(QString, status);
    QFETCH(bool, enableAfter);
    QFETCH(bool, disableAfter);
    CloRig rig;
    if (fails) rig.tool.injectFault(SimFault::WrongFirstByte);
    rig.click(qPrintable(button));
    QVERIFY(!rig.enabled("btnCLOEnable") && !rig.enabled("btnCLODisable"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.enabled("btnCLOEnable") || rig.enabled("btnCLODisable"), OperationTimeoutMs);
    QCOMPARE(rig.enabled("btnCLOEnable"), enableAfter);
    QCOMPARE(rig.enabled("btnCLODisable"), disableAfter);
    QCOMPARE(rig.status(), status);
    QCOMPARE(rig.frames(),
             (QList<QByteArray>() << frame << (fails ? QList<QByteArray>{frame} : QList<QByteArray>{})));
    QVERIFY(rig.prompts.asked.isEmpty());
}

QTEST_MAIN(TestAddonClo)
#include "tst_addonclo.moc"
