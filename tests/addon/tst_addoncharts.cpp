// The two charts: their curves as point lists, their axes, and what the dialog shows.

#include "addoncharts.h"
#include "addonrig.h"
#include "addonvalues.h"

#include <QComboBox>
#include <QTimeEdit>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>
#include <time.h>

// A point of the schedule chart as the axis shows it: local date, time of day, level.
struct At {
    QDate date;
    QTime time;
    int level;
    bool operator==(const At& o) const { return date == o.date && time == o.time && level == o.level; }
};
Q_DECLARE_METATYPE(At)

namespace {
QList<At> shown(const QVector<QPointF>& points) {
    QList<At> list;
    for (const QPointF& p : points) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64(p.x()));
        list << At{t.date(), t.time(), int(p.y())};
    }
    return list;
}

const QDate jan1(1970, 1, 1), jan2(1970, 1, 2), jan3(1970, 1, 3);

// The opening values (durations 2:00, 5:00, 9:00, 12:00; levels 10 to 50): 10 % until 2:00,
// 20 % until 7:00, 30 % until 16:00, 40 % to the end; the fourth duration ends at 4:00 of the
// next day, past the window.
const QList<At> openingCurve{{jan2, QTime(0, 0), 10},  {jan2, QTime(2, 0), 10}, {jan2, QTime(2, 0), 20},
                             {jan2, QTime(7, 0), 20},  {jan2, QTime(7, 0), 30}, {jan2, QTime(16, 0), 30},
                             {jan2, QTime(16, 0), 40}, {jan3, QTime(4, 0), 40}, {jan3, QTime(4, 0), 50},
                             {jan3, QTime(0, 0), 50}};

// The midnight centric timer's presets (16:00, 20:00, 01:00, 03:00, 05:00) with levels 10 to 50:
// the fifth level from 12:00 to 16:00 and from 05:00 to 12:00, the first four in between.
const QList<At> centricPresetCurve{
    {jan1, QTime(12, 0), 50}, {jan1, QTime(16, 0), 50}, {jan1, QTime(16, 0), 10}, {jan1, QTime(20, 0), 10},
    {jan1, QTime(20, 0), 20}, {jan2, QTime(1, 0), 20},  {jan2, QTime(1, 0), 30},  {jan2, QTime(3, 0), 30},
    {jan2, QTime(3, 0), 40},  {jan2, QTime(5, 0), 40},  {jan2, QTime(5, 0), 50},  {jan2, QTime(12, 0), 50}};

const QVector<QTime> openingTimes{QTime(2, 0), QTime(5, 0), QTime(9, 0), QTime(12, 0), QTime(0, 0)};
const QVector<QTime> centricPresets{QTime(16, 0), QTime(20, 0), QTime(1, 0), QTime(3, 0), QTime(5, 0)};
const QVector<int> openingLevels{10, 20, 30, 40, 50};

QLineSeries* onlySeries(QChart* chart) {
    if (chart->series().size() != 1) return nullptr;
    return qobject_cast<QLineSeries*>(chart->series().first());
}

QStringList categoryLabels(QAbstractAxis* axis) {
    auto* c = qobject_cast<QCategoryAxis*>(axis);
    return c ? c->categoriesLabels() : QStringList{QStringLiteral("not a category axis")};
}

void useZone(const QByteArray& tz) {
    qputenv("TZ", tz);
    tzset();
}
} // namespace

namespace QTest {
template <> char* toString(const At& a) {
    return qstrdup(
        qPrintable(QStringLiteral("%1 %2 %3")
                       .arg(a.date.toString(Qt::ISODate), a.time.toString(), QString::number(a.level))));
}
} // namespace QTest

class TestAddonCharts : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void scheduleCurves_data();
    void scheduleCurves();
    void windowHoursWhateverTheZone_data();
    void windowHoursWhateverTheZone();
    void cloChartOpens();
    void stdChartOpens();
    void modeChangeDrawsThePresets();
    void modeChangeRedrawsWhenNoTimeMoves();
};

void TestAddonCharts::cleanup() {
    useZone(QByteArray());
}

void TestAddonCharts::scheduleCurves_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVector<QTime>>("times");
    QTest::addColumn<QVector<int>>("levels");
    QTest::addColumn<QList<At>>("curve");
    QTest::newRow("opening values, Disable")
        << int(StdDisable) << openingTimes << openingLevels << openingCurve;
    QTest::newRow("opening values, Ratio rescale")
        << int(StdRatioRescale) << openingTimes << openingLevels << openingCurve;
    QTest::newRow("centric presets") << int(StdMidnightCentric) << centricPresets << openingLevels
                                     << centricPresetCurve;
    // Durations that all fit: the fifth level shows from 16:00 to the end.
    QTest::newRow("fixed presets") << int(StdFixedTimer)
                                   << QVector<QTime>{QTime(2, 0), QTime(5, 0), QTime(6, 0), QTime(3, 0),
                                                     QTime(16, 0)}
                                   << QVector<int>{100, 80, 60, 40, 20}
                                   << QList<At>{{jan2, QTime(0, 0), 100}, {jan2, QTime(2, 0), 100},
                                                {jan2, QTime(2, 0), 80},  {jan2, QTime(7, 0), 80},
                                                {jan2, QTime(7, 0), 60},  {jan2, QTime(13, 0), 60},
                                                {jan2, QTime(13, 0), 40}, {jan2, QTime(16, 0), 40},
                                                {jan2, QTime(16, 0), 20}, {jan3, QTime(0, 0), 20}};
    // Noon itself belongs to the first day of the window, 11:59 to the second.
    QTest::newRow("centric around noon")
        << int(StdMidnightCentric)
        << QVector<QTime>{QTime(12, 0), QTime(18, 30), QTime(0, 0), QTime(6, 6), QTime(11, 59)}
        << QVector<int>{0, 25, 50, 75, 100}
        << QList<At>{{jan1, QTime(12, 0), 100}, {jan1, QTime(12, 0), 100},  {jan1, QTime(12, 0), 0},
                     {jan1, QTime(18, 30), 0},  {jan1, QTime(18, 30), 25},  {jan2, QTime(0, 0), 25},
                     {jan2, QTime(0, 0), 50},   {jan2, QTime(6, 6), 50},    {jan2, QTime(6, 6), 75},
                     {jan2, QTime(11, 59), 75}, {jan2, QTime(11, 59), 100}, {jan2, QTime(12, 0), 100}};
}

void TestAddonCharts::scheduleCurves() {
    QFETCH(int, mode);
    QFETCH(QVector<QTime>, times);
    QFETCH(QVector<int>, levels);
    QFETCH(QList<At>, curve);
    QCOMPARE(shown(stdCurvePoints(mode, times, levels)), curve);
}

void TestAddonCharts::windowHoursWhateverTheZone_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("offsetMinutes"); // east of UTC
    QTest::newRow("UTC") << QByteArray("UTC0") << 0;
    QTest::newRow("UTC-10") << QByteArray("<-10>10") << -600;
    QTest::newRow("UTC+5:30") << QByteArray("<+0530>-5:30") << 330;
    QTest::newRow("UTC+14") << QByteArray("<+14>-14") << 840;
}

void TestAddonCharts::windowHoursWhateverTheZone() {
    QFETCH(QByteArray, zone);
    QFETCH(int, offsetMinutes);
    useZone(zone);
    // The zone is really in force (otherwise this test would prove nothing).
    QCOMPARE(QDateTime(jan2, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch(),
             (qint64(24 * 60) - offsetMinutes) * 60 * 1000);

    for (int mode : {int(StdFixedTimer), int(StdMidnightCentric)}) {
        const QVector<QTime> times = mode == StdMidnightCentric ? centricPresets : openingTimes;
        const QList<At> curve = mode == StdMidnightCentric ? centricPresetCurve : openingCurve;
        const QVector<QPointF> points = stdCurvePoints(mode, times, openingLevels);
        QCOMPARE(shown(points), curve);

        std::unique_ptr<QChart> chart(newStdChart());
        drawStdCurve(chart.get(), mode, points);
        auto* x = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        const QDateTime left(mode == StdMidnightCentric ? jan1 : jan2,
                             mode == StdMidnightCentric ? QTime(12, 0) : QTime(0, 0));
        QCOMPARE(x->min(), left);
        QCOMPARE(x->max(), left.addDays(1));
        // 13 ticks over 24 hours: one every two hours, labelled on the hour.
        QCOMPARE(x->tickCount(), 13);
        QCOMPARE(x->min().msecsTo(x->max()), qint64(24 * 3600 * 1000));
    }
}

void TestAddonCharts::cloChartOpens() {
    AddonRig rig;
    auto* view = rig.find<QChartView>("ChartViewCLO");
    QVERIFY(view->renderHints().testFlag(QPainter::Antialiasing));
    QChart* chart = view->chart();
    QVERIFY(!chart->legend()->isVisible());

    QLineSeries* series = onlySeries(chart);
    QVERIFY(series);
    QCOMPARE(
        pointsOf(series),
        (QVector<QPointF>{{0, 50}, {10, 55}, {20, 60}, {30, 65}, {40, 70}, {50, 75}, {60, 80}, {70, 85}}));
    QCOMPARE(series->color(), QColor(71, 163, 255));

    auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
    QVERIFY(x);
    QCOMPARE(series->attachedAxes().size(), 2);
    QCOMPARE(x->tickCount(), 11);
    QCOMPARE(x->minorTickCount(), 1);
    QCOMPARE(x->labelFormat(), QStringLiteral("%d"));
    QCOMPARE(x->min(), 0.0);
    QCOMPARE(x->max(), 255.0);
    QCOMPARE(x->titleText(), QStringLiteral("Operation Time (K Hours)"));
    QCOMPARE(x->titleFont().family(), QStringLiteral("Arial"));
    QCOMPARE(x->titleFont().pointSize(), 10);

    QAbstractAxis* y = chart->axes(Qt::Vertical).value(0);
    QCOMPARE(categoryLabels(y), (QStringList{"50", "60", "80", "100", "120", "140", "150"}));
    auto* cy = qobject_cast<QCategoryAxis*>(y);
    QCOMPARE(cy->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
    QCOMPARE(cy->endValue(QStringLiteral("120")), 120.0);
    QCOMPARE(cy->min(), 50.0);
    QCOMPARE(cy->max(), 150.0);
    QCOMPARE(y->titleText(), QStringLiteral("Output Level (%)"));
}

void TestAddonCharts::stdChartOpens() {
    AddonRig rig;
    auto* view = rig.find<QChartView>("ChartViewSTD");
    QVERIFY(view->renderHints().testFlag(QPainter::Antialiasing));
    QChart* chart = view->chart();
    QVERIFY(!chart->legend()->isVisible());
    QLineSeries* series = onlySeries(chart);
    QVERIFY(series);
    QCOMPARE(shown(pointsOf(series)), openingCurve);
    QCOMPARE(series->color(), QColor(71, 163, 255));

    auto* x = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
    QVERIFY(x);
    QCOMPARE(chart->axes(Qt::Horizontal).value(0)->alignment(), Qt::AlignBottom);
    QCOMPARE(x->format(), QStringLiteral("hh:mm"));
    QCOMPARE(x->tickCount(), 13);
    QCOMPARE(x->labelsFont().pointSize(), 7);
    QCOMPARE(x->min(), QDateTime(jan2, QTime(0, 0)));
    QCOMPARE(x->max(), QDateTime(jan3, QTime(0, 0)));
    QCOMPARE(x->titleText(), QStringLiteral("Operation Time (HH:MM)"));

    QAbstractAxis* y = chart->axes(Qt::Vertical).value(0);
    QCOMPARE(categoryLabels(y), (QStringList{"0", "20", "40", "60", "80", "100"}));
    QCOMPARE(qobject_cast<QCategoryAxis*>(y)->max(), 100.0);
    QCOMPARE(y->titleText(), QStringLiteral("Output Level (%)"));
}

void TestAddonCharts::modeChangeDrawsThePresets() {
    AddonRig rig;
    rig.find<QComboBox>("ComBoxSTDMode")->setCurrentIndex(StdMidnightCentric);
    QChart* chart = rig.find<QChartView>("ChartViewSTD")->chart();
    QCOMPARE(shown(pointsOf(onlySeries(chart))), centricPresetCurve);
    auto* x = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
    QCOMPARE(x->min(), QDateTime(jan1, QTime(12, 0)));
    QCOMPARE(x->max(), QDateTime(jan2, QTime(12, 0)));
    QVERIFY(rig.frames().isEmpty());
}

void TestAddonCharts::modeChangeRedrawsWhenNoTimeMoves() {
    AddonRig rig;
    auto* mode = rig.find<QComboBox>("ComBoxSTDMode");
    mode->setCurrentIndex(StdMidnightCentric);
    // The user puts the other modes' presets into the midnight centric schedule...
    const QVector<QTime> others = stdPresetTimes(StdFixedTimer);
    for (int i = 0; i < StdSteps; ++i)
        rig.find<QTimeEdit>(qPrintable(QStringLiteral("timeEditSTDTime%1").arg(i + 1)))->setTime(others[i]);
    // ...then picks a duration mode: no time moves, yet the chart is the duration mode's.
    mode->setCurrentIndex(StdFixedTimer);
    QChart* chart = rig.find<QChartView>("ChartViewSTD")->chart();
    auto* x = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
    QCOMPARE(x->min(), QDateTime(jan2, QTime(0, 0)));
    QCOMPARE(shown(pointsOf(onlySeries(chart))),
             shown(stdCurvePoints(StdFixedTimer, others, openingLevels)));
    QCOMPARE(shown(pointsOf(onlySeries(chart))).size(), 10);
}

QTEST_MAIN(TestAddonCharts)
#include "tst_addoncharts.moc"
