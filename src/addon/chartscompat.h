#pragma once

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QXYSeries>
#include <QtGlobal>

// Qt 5 keeps the chart classes in the namespace QtCharts, Qt 6 in the global one. Code and the
// add-on form name them unqualified (QChart, QChartView, QLineSeries, ...) and include this header
// first, so both Qts read them the same way.
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
using namespace QtCharts;
#endif

// A series' points as a vector: Qt 5's points() is a QList, Qt 6 deprecates pointsVector() (its
// QList is the vector).
inline QVector<QPointF> pointsOf(const QXYSeries* series) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return series->pointsVector();
#else
    return series->points();
#endif
}
