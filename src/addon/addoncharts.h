#pragma once

#include <QDateTime>
#include <QPointF>
#include <QTime>
#include <QVector>

#include "chartscompat.h"

// The curves of the two charts of the add-on dialog, as point lists, and the charts that
// carry them.

// The colour of both curves.
constexpr int CurveRed = 71, CurveGreen = 163, CurveBlue = 255;

// Constant lumen output: (thousands of hours, percent) of each point, in point order.
QVector<QPointF> cloCurvePoints(const QVector<int>& kHours, const QVector<int>& percents);

// Smart timer dim. The schedule is drawn over one day of a fixed reference date: 2 January
// 1970 from 00:00 to 24:00, or 1 January 12:00 to 2 January 12:00 for the midnight centric
// timer. The date-time axis labels its ticks in the machine's local time, so the points are
// local wall-clock times of those dates, whatever the machine's zone.
struct StdChartWindow {
    QDateTime left;
    QDateTime right;
};
StdChartWindow stdChartWindow(int modeIndex);

// The points of the schedule's curve, x in milliseconds since the epoch, in drawing order
// (not sorted: points past the window are cut off by the plot area).
// Midnight centric timer: the five times are clock times; the fifth level holds outside the
// schedule, the first four between consecutive times. Other modes: the first four times are
// durations that add up from the window's left edge; the level steps from the first to the
// fifth at the end of each, and the fifth holds to the right edge.
QVector<QPointF> stdCurvePoints(int modeIndex, const QVector<QTime>& times, const QVector<int>& levels);

// New charts with their axes, titles, no legend, and one curve, empty until it is drawn.
QChart* newCloChart();
QChart* newStdChart();

// Puts `points` into the chart's curve; the schedule's chart also shows the mode's window.
// The chart itself stays: only what changed is laid out and painted again.
void drawCloCurve(QChart* chart, const QVector<QPointF>& points);
void drawStdCurve(QChart* chart, int modeIndex, const QVector<QPointF>& points);

// Hands `chart` to `view` and deletes the chart it showed before (the view lets go of it).
void showChart(QChartView* view, QChart* chart);
