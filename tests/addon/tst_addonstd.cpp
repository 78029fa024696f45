// Smart timer dim: the mode with its midnight shift, the five-step schedule, failures part-way.

#include "addoncharts.h"
#include "addonrig.h"
#include "addonvalues.h"
#include "frames.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtTest>

using namespace frames;

namespace {
// Step indexes in the frames run from 0 to 4, while the widgets are numbered 1 to 5. The value is
// a raw byte: times count six-minute units, levels run from 0 to 255 and fades are ten times the
// number in the spin box.
QByteArray writeTime(int i, int v) {
    return AddonRig::frame({250, 8, 21, 27, 0, i, v});
}
QByteArray writeLevel(int i, int v) {
    return AddonRig::frame({250, 8, 21, 28, 0, i, v});
}
QByteArray writeFade(int i, int v) {
    return AddonRig::frame({250, 8, 21, 29, 0, i, v});
}
// Reads carry 16 where writes carry 0, and end with the step index, having no value to send. The
// third number selects the quantity: 27 for time, 28 for level, 29 for fade, as in the writes.
QByteArray readTime(int i) {
    return AddonRig::frame({250, 7, 21, 27, 16, i});
}
QByteArray readLevel(int i) {
    return AddonRig::frame({250, 7, 21, 28, 16, i});
}
QByteArray readFade(int i) {
    return AddonRig::frame({250, 7, 21, 29, 16, i});
}
// These three are written out with their checksums, for example 250+7+21+26+16+0 = 320, whose low
// byte is 64. A mode read sends them in the order switch, mode, shift.
const QByteArray readEnableFrame = bytes({250, 7, 21, 26, 16, 0, 64});
const QByteArray readModeFrame = bytes({250, 7, 21, 31, 16, 0, 69});
const QByteArray readShiftFrame = bytes({250, 7, 21, 30, 16, 0, 68});

// Looks widgets up by object name on each call and holds no state of its own. Step arguments run
// from 1 to 5, whereas the vectors returned by times, percents and fades start at index 0.
struct StdRig : AddonRig {
    QComboBox* mode() const { return find<QComboBox>("ComBoxSTDMode"); }
    QLineEdit* shift() const { return find<QLineEdit>("lineEditSTDMidnightShift"); }
    QTimeEdit* time(int step) const {
        // The pointer from qPrintable is valid only until the end of the full expression, so the
        // lookup has to happen inside the same one.
        return find<QTimeEdit>(qPrintable(QStringLiteral("timeEditSTDTime%1").arg(step)));
    }
    QSpinBox* percent(int step) const {
        return find<QSpinBox>(qPrintable(QStringLiteral("spinBoxSTDPercent%1").arg(step)));
    }
    QSpinBox* fade(int step) const {
        return find<QSpinBox>(qPrintable(QStringLiteral("spinBoxSTDFadeTime%1").arg(step)));
    }
    QVector<QTime> times() const {
        QVector<QTime> t;
        for (int s = 1; s <= 5; ++s)
            t << time(s)->time();
        return t;
    }
    QVector<int> percents() const {
        QVector<int> p;
        for (int s = 1; s <= 5; ++s)
            p << percent(s)->value();
        return p;
    }
    QVector<int> fades() const {
        QVector<int> f;
        for (int s = 1; s <= 5; ++s)
            f << fade(s)->value();
        return f;
    }
    // With no series in the chart, value(0) gives a null pointer and the cast passes it on. The
    // result is then an empty vector, so a test fails on the comparison instead of crashing.
    QVector<QPointF> curve() const {
        auto* series =
            qobject_cast<QLineSeries*>(find<QChartView>("ChartViewSTD")->chart()->series().value(0));
        return series ? pointsOf(series) : QVector<QPointF>{};
    }
    bool modeButtonsEnabled() const { return enabled("btnReadSTDMode") && enabled("btnWriteSTDMode"); }
    // Returns void because QVERIFY leaves the enclosing function with a plain return. A failure is
    // recorded, but it ends only this helper and not the test that called it.
    void verifyParametersEnabled() const {
        for (int s = 1; s <= 5; ++s)
            QVERIFY(time(s)->isEnabled() && percent(s)->isEnabled() && fade(s)->isEnabled());
        QVERIFY(enabled("btnReadSTD") && enabled("btnWriteSTD"));
    }
};
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each run builds a new StdRig, so widget contents, tool parameters and faults do not
// carry over between rows.
class TestAddonStd : public QObject {
    Q_OBJECT
private slots:
    void writeMode_data();
    void writeMode();
    void writeModeRejectsTheShift_data();
    void writeModeRejectsTheShift();
    void writeModeFailurePartWay();
    void readMode_data();
    void readMode();
    void readModeFailurePartWay();
    void shiftFieldFollowsTheMode();
    void writeSchedule_data();
    void writeSchedule();
    void writeScheduleFailurePartWay();
    void readSchedule_data();
    void readSchedule();
    void readScheduleFailurePartWay();
};

void TestAddonStd::writeMode_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QList<QByteArray>>("frames");
    // One choice in the combo box becomes two driver values. Disable sends switch 0 and mode 0;
    // the other entries send switch 1 and a mode one below their index, so index 3 goes out as
    // mode 2.
    QTest::newRow("Disable") << 0 << "0"
                             << QList<QByteArray>{bytes({250, 7, 21, 26, 0, 0, 48}),
                                                  bytes({250, 7, 21, 31, 0, 0, 53}),
                                                  bytes({250, 7, 21, 30, 0, 0, 52})};
    QTest::newRow("Disable writes the shift too")
        << 0 << "15"
        << QList<QByteArray>{bytes({250, 7, 21, 26, 0, 0, 48}), bytes({250, 7, 21, 31, 0, 0, 53}),
                             bytes({250, 7, 21, 30, 0, 15, 67})};
    // The shift travels as one two's complement byte: -120 is sent as 256-120 = 136, and -30 in
    // the next row as 226.
    QTest::newRow("Fixed timer, -120")
        << 1 << "-120"
        << QList<QByteArray>{bytes({250, 7, 21, 26, 0, 1, 49}), bytes({250, 7, 21, 31, 0, 0, 53}),
                             AddonRig::frame({250, 7, 21, 30, 0, 136})};
    QTest::newRow("Midnight centric timer, -30")
        << 2 << "-30"
        << QList<QByteArray>{bytes({250, 7, 21, 26, 0, 1, 49}), bytes({250, 7, 21, 31, 0, 1, 54}),
                             bytes({250, 7, 21, 30, 0, 226, 22})};
    QTest::newRow("Ratio rescale timer, 120")
        << 3 << "120"
        << QList<QByteArray>{bytes({250, 7, 21, 26, 0, 1, 49}), bytes({250, 7, 21, 31, 0, 2, 55}),
                             AddonRig::frame({250, 7, 21, 30, 0, 120})};
}

void TestAddonStd::writeMode() {
    QFETCH(int, index);
    QFETCH(QString, shift);
    QFETCH(QList<QByteArray>, frames);
    StdRig rig;
    // The mode is chosen before the shift text is set, so that anything the mode change does to
    // the form comes first.
    rig.mode()->setCurrentIndex(index);
    rig.shift()->setText(shift);
    rig.click("btnWriteSTDMode");
    QCOMPARE(rig.status(), QStringLiteral("Write STD mode."));
    QVERIFY(!rig.enabled("btnReadSTDMode") && !rig.enabled("btnWriteSTDMode"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write STD mode successfully."),
                              OperationTimeoutMs);
    QVERIFY(rig.modeButtonsEnabled());
    QCOMPARE(rig.frames(), frames);
    // The cast to quint8 gives the same wrapped byte as the frame, so "-30" is expected as 226 and
    // "15" as 15.
    QCOMPARE(rig.tool.param(ParamStdMidnightShift), quint32(quint8(shift.toInt())));
}

void TestAddonStd::writeModeRejectsTheShift_data() {
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QString>("status");
    const QString format = QStringLiteral("The content of midnight shift should be in format decimal.");
    const QString range = QStringLiteral("The value of midnight shift should be in the range of -120~120");
    // 121 and -121 are the first values outside the limits on either side; writeMode covers both
    // 120 and -120 as accepted.
    QTest::newRow("121") << "121" << range;
    QTest::newRow("-121") << "-121" << range;
    // This is 2^32 + 10. Cut down to 32 bits it would become 10 and pass, so the range check must
    // see the full number.
    QTest::newRow("wraps as a 32-bit int") << "4294967306" << range;
    QTest::newRow("abc") << "abc" << format;
    // A plus sign or a leading space counts as a format error, even though the number itself would
    // be in range.
    QTest::newRow("+5") << "+5" << format;
    QTest::newRow("leading space") << " 5" << format;
    QTest::newRow("empty") << "" << format;
}

void TestAddonStd::writeModeRejectsTheShift() {
    QFETCH(QString, shift);
    QFETCH(QString, status);
    StdRig rig;
    rig.mode()->setCurrentIndex(StdMidnightCentric);
    rig.shift()->setText(shift);
    rig.click("btnWriteSTDMode");
    // The status is compared without waiting, since a rejected shift must be reported within the
    // click itself, before an operation starts.
    QCOMPARE(rig.status(), status);
    QVERIFY(rig.modeButtonsEnabled());
    QVERIFY(rig.win->findChildren<Operation*>().isEmpty()); // nothing under way
    QVERIFY(rig.frames().isEmpty());
}

void TestAddonStd::writeModeFailurePartWay() {
    StdRig rig;
    rig.mode()->setCurrentIndex(StdMidnightCentric);
    // This is the second of the three frames: switch on, then mode 1. The switch has therefore
    // been accepted by the time the failure occurs.
    rig.tool.injectFault(SimFault::Silent, -1, AddonRig::is(bytes({250, 7, 21, 31, 0, 1, 54})));
    rig.click("btnWriteSTDMode");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write STD mode failed."), OperationTimeoutMs);
    QVERIFY(rig.modeButtonsEnabled());
    QCOMPARE(rig.frames().size(), 3); // the switch, the mode and its retry; no shift
    // Nothing is rolled back after the failure, so the driver keeps the switch value already
    // written.
    QCOMPARE(rig.tool.param(ParamStdSwitch), 1u);
}

void TestAddonStd::readMode_data() {
    QTest::addColumn<int>("enable");
    QTest::addColumn<int>("driverMode");
    QTest::addColumn<int>("shiftByte");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("frameCount");
    const QString full = QStringLiteral("Read STD mode successfully.");
    // A switch of 0 ends the read after one frame, with a status text of its own. The driver's
    // mode 1 and shift byte 226 are never fetched, and the field shows "0".
    QTest::newRow("switched off") << 0 << 1 << 226 << 0 << "0"
                                  << "Read smart time dim mode successfully." << 1;
    // Byte 128 is read as signed and shown as -128. Reading accepts values that writing would
    // refuse, as does the row with 127.
    QTest::newRow("fixed, -128") << 1 << 0 << 128 << 1 << "-128" << full << 3;
    QTest::newRow("centric, -30") << 1 << 1 << 226 << 2 << "-30" << full << 3;
    QTest::newRow("ratio, 127") << 1 << 2 << 127 << 3 << "127" << full << 3;
    // Any non-zero switch, here 5, is taken as on, and a mode the program does not know, here 9,
    // falls back to the fixed timer, index 1.
    QTest::newRow("switch 5, unknown mode") << 5 << 9 << 0 << 1 << "0" << full << 3;
}

void TestAddonStd::readMode() {
    QFETCH(int, enable);
    QFETCH(int, driverMode);
    QFETCH(int, shiftByte);
    QFETCH(int, index);
    QFETCH(QString, shift);
    QFETCH(QString, status);
    QFETCH(int, frameCount);
    StdRig rig;
    rig.mode()->setCurrentIndex(StdRatioRescale);
    if (index == StdRatioRescale) rig.mode()->setCurrentIndex(StdFixedTimer); // so that the read changes it
    rig.tool.setParam(ParamStdSwitch, 0, 0, quint32(enable));
    rig.tool.setParam(ParamStdMode, 0, 0, quint32(driverMode));
    rig.tool.setParam(ParamStdMidnightShift, 0, 0, quint32(shiftByte));
    rig.click("btnReadSTDMode");
    QCOMPARE(rig.status(), QStringLiteral("Read smart time dim mode."));
    QVERIFY(!rig.enabled("btnReadSTDMode") && !rig.enabled("btnWriteSTDMode"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), status, OperationTimeoutMs);
    QVERIFY(rig.modeButtonsEnabled());
    QCOMPARE(rig.mode()->currentIndex(), index);
    QCOMPARE(rig.shift()->text(), shift);
    // The frame count trims the full sequence: 1 leaves just the switch read, 3 keeps all of them.
    QCOMPARE(rig.frames(),
             (QList<QByteArray>{readEnableFrame, readModeFrame, readShiftFrame}.mid(0, frameCount)));
    // The read's mode brings its presets and its chart.
    QCOMPARE(rig.times(), stdPresetTimes(index));
    // Only the midnight centric mode leaves the shift editable, although a shift is read and shown
    // for the other timers too.
    QCOMPARE(rig.shift()->isEnabled(), index == StdMidnightCentric);
    QCOMPARE(rig.curve(), stdCurvePoints(index, rig.times(), rig.percents()));
}

void TestAddonStd::readModeFailurePartWay() {
    StdRig rig;
    rig.tool.setParam(ParamStdSwitch, 0, 0, 1);
    rig.tool.injectFault(SimFault::Silent, -1, AddonRig::is(readModeFrame));
    rig.click("btnReadSTDMode");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read smart time dim mode failed."),
                              OperationTimeoutMs);
    QVERIFY(rig.modeButtonsEnabled());
    // The switch had already answered 1, yet the combo box stays on its opening entry: the mode is
    // not changed from a partial answer. A schedule read differs, filling its fields step by step.
    QCOMPARE(rig.mode()->currentIndex(), 0);
    QCOMPARE(rig.frames(), (QList<QByteArray>{readEnableFrame, readModeFrame, readModeFrame}));
}

void TestAddonStd::shiftFieldFollowsTheMode() {
    StdRig rig;
    QVERIFY(rig.shift()->isEnabled()); // at opening, whatever the mode
    // Each entry differs from the one before it, and the first differs from the opening index 0.
    // This matters because QComboBox signals a change only when the index really changes.
    for (int index : {2, 1, 0, 3, 2}) {
        rig.mode()->setCurrentIndex(index);
        QCOMPARE(rig.shift()->isEnabled(), index == StdMidnightCentric);
        QCOMPARE(rig.times(), stdPresetTimes(index));
    }
    QVERIFY(rig.frames().isEmpty());
}

void TestAddonStd::writeSchedule_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QVector<QTime>>("times");
    QTest::addColumn<QVector<int>>("timeBytes");
    QTest::addColumn<QVector<QTime>>("snapped");
    // One unit is six minutes and exact halves go to the even unit: 0:09 is 1.5 units and 0:15 is
    // 2.5, so both become 2, shown as 0:12. 23:57 is 239.5 units and becomes 240, a full day,
    // shown as 0:00.
    QTest::newRow("Fixed timer") << int(StdFixedTimer)
                                 << QVector<QTime>{QTime(0, 3), QTime(0, 9), QTime(0, 15), QTime(23, 57),
                                                   QTime(2, 0)}
                                 << QVector<int>{0, 2, 2, 240, 20}
                                 << QVector<QTime>{QTime(0, 0), QTime(0, 12), QTime(0, 12), QTime(0, 0),
                                                   QTime(2, 0)};
    // In this mode units count from noon. 16:00 is four hours on, so 40; 5:00 is seventeen hours
    // on, so 170; 0:03 is 120.5 units, which goes to 120 and snaps back to midnight.
    QTest::newRow("Midnight centric timer")
        << int(StdMidnightCentric)
        << QVector<QTime>{QTime(16, 0), QTime(5, 0), QTime(12, 0), QTime(11, 54), QTime(0, 3)}
        << QVector<int>{40, 170, 0, 239, 120}
        << QVector<QTime>{QTime(16, 0), QTime(5, 0), QTime(12, 0), QTime(11, 54), QTime(0, 0)};
}

void TestAddonStd::writeSchedule() {
    QFETCH(int, index);
    QFETCH(QVector<QTime>, times);
    QFETCH(QVector<int>, timeBytes);
    QFETCH(QVector<QTime>, snapped);
    StdRig rig;
    // Must come before the fields are filled, because changing the mode loads its preset times
    // over whatever is there.
    rig.mode()->setCurrentIndex(index);
    const int percents[5] = {50, 70, 90, 0, 100};
    // A level is the percentage of 255, with these halves going to the even byte: 50% is 127.5 and
    // gives 128, 70% is 178.5 and gives 178, 90% is 229.5 and gives 230.
    const int levelBytes[5] = {128, 178, 230, 0, 255};
    const int fades[5] = {10, 0, 1, 5, 3};
    for (int s = 1; s <= 5; ++s) {
        rig.time(s)->setTime(times[s - 1]);
        rig.percent(s)->setValue(percents[s - 1]);
        rig.fade(s)->setValue(fades[s - 1]);
    }
    rig.click("btnWriteSTD");
    QCOMPARE(rig.status(), QStringLiteral("Writing STD parameters..."));
    QVERIFY(!rig.enabled("btnWriteSTD") && !rig.enabled("timeEditSTDTime1") &&
            !rig.enabled("spinBoxSTDFadeTime5"));
    // The times snap to the grid at once, and the chart shows them.
    QCOMPARE(rig.times(), snapped);
    QCOMPARE(rig.curve(), stdCurvePoints(index, snapped, rig.percents()));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write STD parameters successfully."),
                              OperationTimeoutMs);

    QList<QByteArray> expected;
    // The frames go step by step, with time, level and fade together, and not quantity by
    // quantity. The failure tests depend on this order.
    for (int i = 0; i < 5; ++i)
        expected << writeTime(i, timeBytes[i]) << writeLevel(i, levelBytes[i]) << writeFade(i, fades[i] * 10);
    QCOMPARE(rig.frames(), expected);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(rig.tool.param(ParamStdTimeStep, 0, i), quint32(timeBytes[i]));
        QCOMPARE(rig.tool.param(ParamStdLevelStep, 0, i), quint32(levelBytes[i]));
        QCOMPARE(rig.tool.param(ParamStdFadeTime, 0, i), quint32(fades[i] * 10));
    }
    rig.verifyParametersEnabled();
}

void TestAddonStd::writeScheduleFailurePartWay() {
    StdRig rig;
    // Just the first two percentages are set; the times and fades are the form's opening values,
    // 2:00 and 5:00 with fade 1, which appear below as 20, 50 and 10.
    rig.percent(1)->setValue(90);
    rig.percent(2)->setValue(70);
    // The fifth frame, the level of step 2, gets no answer.
    rig.tool.injectFault(SimFault::Silent, -1, AddonRig::is(writeLevel(1, 178)));
    rig.click("btnWriteSTD");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write STD parameters failed."),
                              OperationTimeoutMs);
    rig.verifyParametersEnabled();
    QCOMPARE(rig.frames(), (QList<QByteArray>{writeTime(0, 20), writeLevel(0, 230), writeFade(0, 10),
                                              writeTime(1, 50), writeLevel(1, 178), writeLevel(1, 178)}));
    // Step 1 and the time of step 2 stay written; steps 3 to 5 were never touched.
    QCOMPARE(rig.tool.param(ParamStdLevelStep, 0, 0), 230u);
    QCOMPARE(rig.tool.param(ParamStdTimeStep, 0, 1), 50u);
    // The simulator starts these steps at 60, 80 and 100. The form holds 9:00, 12:00 and 0:00 for
    // them, so a stray write would change the numbers.
    for (int i = 2; i < 5; ++i)
        QCOMPARE(rig.tool.param(ParamStdTimeStep, 0, i), quint32(20 + 20 * i));
    QVERIFY(rig.prompts.asked.isEmpty());
}

void TestAddonStd::readSchedule_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QVector<QTime>>("times");
    // Bytes 0, 40, 100, 239 and 255 at six minutes each. 255 is 1530 minutes, or 25:30, and wraps
    // past midnight to 1:30; counted from noon in the next list it becomes 13:30.
    const QVector<QTime> fixed{QTime(0, 0), QTime(4, 0), QTime(10, 0), QTime(23, 54), QTime(1, 30)};
    const QVector<QTime> centric{QTime(12, 0), QTime(16, 0), QTime(22, 0), QTime(11, 54), QTime(13, 30)};
    QTest::newRow("Disable counts from midnight") << int(StdDisable) << fixed;
    QTest::newRow("Fixed timer") << int(StdFixedTimer) << fixed;
    QTest::newRow("Midnight centric timer counts from noon") << int(StdMidnightCentric) << centric;
}

void TestAddonStd::readSchedule() {
    QFETCH(int, index);
    QFETCH(QVector<QTime>, times);
    StdRig rig;
    rig.mode()->setCurrentIndex(index);
    const int timeBytes[5] = {0, 40, 100, 239, 255};
    const int levelBytes[5] = {128, 127, 0, 255, 26};
    const int fadeBytes[5] = {15, 255, 0, 100, 9};
    for (int i = 0; i < 5; ++i) {
        rig.tool.setParam(ParamStdTimeStep, 0, i, quint32(timeBytes[i]));
        rig.tool.setParam(ParamStdLevelStep, 0, i, quint32(levelBytes[i]));
        rig.tool.setParam(ParamStdFadeTime, 0, i, quint32(fadeBytes[i]));
    }
    rig.click("btnReadSTD");
    QCOMPARE(rig.status(), QStringLiteral("Reading STD parameters..."));
    QVERIFY(!rig.enabled("btnReadSTD") && !rig.enabled("spinBoxSTDPercent3"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read STD parameters successfully."),
                              OperationTimeoutMs);

    QList<QByteArray> expected;
    for (int i = 0; i < 5; ++i)
        expected << readTime(i) << readLevel(i) << readFade(i);
    QCOMPARE(rig.frames(), expected);
    QCOMPARE(rig.times(), times);
    // Percentages are rounded to the nearest: 127 of 255 is 49.8 and 128 is 50.2, so both show 50,
    // and 26 shows 10.
    QCOMPARE(rig.percents(), (QVector<int>{50, 50, 0, 100, 10}));
    // Fades drop the fraction, so 15 gives 1 and 9 gives 0, and stop at 10: byte 255 would be
    // 25.5.
    QCOMPARE(rig.fades(), (QVector<int>{1, 10, 0, 10, 0}));
    QCOMPARE(rig.mode()->currentIndex(), index); // the driver's mode is not consulted
    QCOMPARE(rig.curve(), stdCurvePoints(index, times, rig.percents()));
    rig.verifyParametersEnabled();
}

void TestAddonStd::readScheduleFailurePartWay() {
    StdRig rig;
    rig.tool.setParam(ParamStdTimeStep, 0, 0, 10);
    rig.tool.setParam(ParamStdLevelStep, 0, 0, 255);
    rig.tool.setParam(ParamStdFadeTime, 0, 0, 50);
    rig.tool.setParam(ParamStdTimeStep, 0, 1, 30);
    rig.tool.setParam(ParamStdLevelStep, 0, 1, 0);
    // The fade of the second step is the sixth read, so that step's time and level have been
    // answered before the fault strikes.
    rig.tool.injectFault(SimFault::Silent, -1, AddonRig::is(readFade(1)));
    rig.click("btnReadSTD");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read STD parameters failed."),
                              OperationTimeoutMs);
    rig.verifyParametersEnabled();
    QCOMPARE(rig.frames().size(), 7); // five answered, the sixth and its retry
    // The first two times come from bytes 10 and 30. The other three are still the opening
    // presets, as are the last three percentages.
    QCOMPARE(rig.times(), (QVector<QTime>{QTime(1, 0), QTime(3, 0), QTime(9, 0), QTime(12, 0), QTime(0, 0)}));
    QCOMPARE(rig.percents(), (QVector<int>{100, 0, 30, 40, 50}));
    // Only the first step's fade was answered, 50 shown as 5. The second keeps its opening 1
    // although its time and percentage were updated.
    QCOMPARE(rig.fades(), (QVector<int>{5, 1, 1, 1, 1}));
    QVERIFY(rig.prompts.asked.isEmpty());

    // The user can edit and write at once.
    rig.tool.clearFaults();
    // Drops the seven read frames so that the count below covers the new write alone: three frames
    // for each of five steps.
    rig.clearFrames();
    rig.percent(5)->setValue(60);
    rig.click("btnWriteSTD");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write STD parameters successfully."),
                              OperationTimeoutMs);
    QCOMPARE(rig.frames().size(), 15);
    // 60% of 255 is exactly 153, which shows that the edit made after the failed read reached the
    // last step.
    QCOMPARE(rig.tool.param(ParamStdLevelStep, 0, 4), 153u);
}

// Supplies main for this test program. The moc output is included after it because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(TestAddonStd)
#include "tst_addonstd.moc"
