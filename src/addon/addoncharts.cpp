/*
 * Turns the values of the dialog's boxes into point lists and draws them in two charts. Each chart
 * is built with its axes and one empty series, handed to a view, and after that only its points
 * are replaced, plus the time axis range for the schedule. The schedule's points and its window go
 * through the same conversion from minutes to local time, so they line up. The drawing functions
 * find series and axis by position and need a chart built by the matching function here.
 */
#include "addoncharts.h"

#include "addonvalues.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

namespace {
const QDate ReferenceDay(1970, 1, 1);

// Local wall-clock time `minutes` after midnight starting the reference day, in milliseconds
// since the epoch.
qreal wallClockMs(int minutes) {
    // Whole days go into the date because QTime takes no hour past 23: 2160 minutes become 2
    // January 12:00, and 2880 become 3 January 00:00. `minutes` must not be negative.
    const QDate day = ReferenceDay.addDays(minutes / MinutesPerDay);
    const int inDay = minutes % MinutesPerDay;
    return qreal(QDateTime(day, QTime(inDay / 60, inDay % 60), Qt::LocalTime).toMSecsSinceEpoch());
}

int windowLeftMinutes(int modeIndex) {
    return modeIndex == StdMidnightCentric ? 12 * 60 : MinutesPerDay;
}

QFont titleFont() {
    return QFont(QStringLiteral("Arial"), 10);
}

// One empty curve in the program's colour, attached to both axes of `chart`.
void addCurve(QChart* chart, QAbstractAxis* x, QAbstractAxis* y) {
    auto* series = new QLineSeries;
    series->setColor(QColor(CurveRed, CurveGreen, CurveBlue));
    // The chart takes ownership of the series. Axes can be attached only when they and the series
    // belong to the same chart, so callers add their axes first.
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// The cast holds because addCurve puts the only series into these charts.
QLineSeries* curveOf(QChart* chart) {
    return static_cast<QLineSeries*>(chart->series().constFirst());
}

// A category axis whose labels stand on their values.
QCategoryAxis* levelAxis(const QVector<int>& marks, int min, int max) {
    auto* y = new QCategoryAxis;
    // Marks must be distinct and ascending: QCategoryAxis ignores a label whose end value does not
    // exceed the one before it.
    for (int m : marks)
        y->append(QString::number(m), m);
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setRange(min, max);
    y->setTitleText(QStringLiteral("Output Level (%)"));
    y->setTitleFont(titleFont());
    return y;
}
} // namespace

QVector<QPointF> cloCurvePoints(const QVector<int>& kHours, const QVector<int>& percents) {
    QVector<QPointF> points;
    for (int i = 0; i < kHours.size() && i < percents.size(); ++i)
        points << QPointF(kHours[i], percents[i]);
    return points;
}

StdChartWindow stdChartWindow(int modeIndex) {
    const int left = windowLeftMinutes(modeIndex);
    return {QDateTime::fromMSecsSinceEpoch(qint64(wallClockMs(left))),
            QDateTime::fromMSecsSinceEpoch(qint64(wallClockMs(left + MinutesPerDay)))};
}

QVector<QPointF> stdCurvePoints(int modeIndex, const QVector<QTime>& times, const QVector<int>& levels) {
    Q_ASSERT(times.size() == StdSteps && levels.size() == StdSteps);
    const int left = windowLeftMinutes(modeIndex);
    const qreal l = wallClockMs(left);
    const qreal r = wallClockMs(left + MinutesPerDay);
    QVector<QPointF> p;
    if (modeIndex == StdMidnightCentric) {
        // Afternoon times fall on the first day of the window, morning times on the second.
        auto at = [](const QTime& t) {
            // 18:00 becomes minute 1080, on 1 January; 06:00 becomes 1440 + 360 = 1800, which is 2
            // January 06:00.
            return wallClockMs((t.hour() >= 12 ? 0 : MinutesPerDay) + minutesOf(t));
        };
        p << QPointF(l, levels[4]);
        qreal before = levels[4];
        for (int i = 0; i < StdSteps; ++i) {
            const qreal x = at(times[i]);
            p << QPointF(x, before) << QPointF(x, levels[i]);
            before = levels[i];
        }
        p << QPointF(r, levels[4]);
        return p;
    }
    p << QPointF(l, levels[0]);
    int end = left;
    for (int i = 0; i < StdSteps - 1; ++i) {
        // Durations of 2:00 and 3:00 from the left edge at 1440 put the first steps at 1560 and
        // 1740, which are 02:00 and 05:00 on 2 January. The fifth time is not used here.
        end += minutesOf(times[i]);
        const qreal x = wallClockMs(end);
        p << QPointF(x, levels[i]) << QPointF(x, levels[i + 1]);
    }
    p << QPointF(r, levels[4]);
    return p;
}

QChart* newCloChart() {
    auto* chart = new QChart;
    chart->legend()->hide();

    auto* x = new QValueAxis;
    x->setTickCount(11);
    x->setMinorTickCount(1);
    x->setLabelFormat(QStringLiteral("%d"));
    x->setRange(0, 255);
    x->setTitleText(QStringLiteral("Operation Time (K Hours)"));
    x->setTitleFont(titleFont());
    chart->addAxis(x, Qt::AlignBottom);

    QCategoryAxis* y = levelAxis({50, 60, 80, 100, 120, 140, 150}, 50, 150);
    chart->addAxis(y, Qt::AlignLeft);

    addCurve(chart, x, y);
    return chart;
}

QChart* newStdChart() {
    auto* chart = new QChart;
    chart->legend()->hide();

    auto* x = new QDateTimeAxis;
    // Thirteen ticks over a 24-hour window fall two hours apart. The range depends on the mode, so
    // drawStdCurve sets it.
    x->setTickCount(13);
    x->setFormat(QStringLiteral("hh:mm"));
    x->setLabelsFont(QFont(QStringLiteral("Arial"), 7));
    x->setTitleText(QStringLiteral("Operation Time (HH:MM)"));
    x->setTitleFont(titleFont());
    chart->addAxis(x, Qt::AlignBottom);

    QCategoryAxis* y = levelAxis({0, 20, 40, 60, 80, 100}, 0, 100);
    chart->addAxis(y, Qt::AlignLeft);

    addCurve(chart, x, y);
    return chart;
}

void drawCloCurve(QChart* chart, const QVector<QPointF>& points) {
    curveOf(chart)->replace(points);
}

void drawStdCurve(QChart* chart, int modeIndex, const QVector<QPointF>& points) {
    curveOf(chart)->replace(points);
    const StdChartWindow window = stdChartWindow(modeIndex);
    // The cast relies on newStdChart adding the date-time axis as the sole horizontal one.
    static_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).constFirst())
        ->setRange(window.left, window.right);
}

void showChart(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    // The view gets its new chart before the old one is deleted, so it never points at a deleted
    // chart. `chart` must not be the one already shown.
    view->setChart(chart);
    delete old;
}
