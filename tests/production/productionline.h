#pragma once

// What the production tests share: drivers fresh from the factory, the drivers that fail, and
// what the record file and the wire show afterwards.

#include "csv.h"
#include "frames.h"
#include "simtool.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QVector>

namespace productionline {

// A driver of `model` with its factory values.
inline SimDriver fresh(SimModel model = SimModel::TX3) {
    SimTool factory;
    factory.setDrivers(model, 1);
    return factory.driver();
}

// Makes `d` (about to be connected to `tool`) fail as `fault` says: "ignores level" keeps its
// own level, "silent from current" answers nothing from the first current write on.
inline void arm(const QString& fault, SimDriver& d, SimTool& tool) {
    if (fault == QLatin1String("ignores level")) d.ignoresWrites << frames::ParamPowerOnLevel;
    if (fault == QLatin1String("silent from current"))
        tool.injectFault(SimFault::Silent, -1, [](const QByteArray& f) {
            return f.size() == 8 && quint8(f.at(3)) == frames::ParamOutputCurrent;
        });
}

// The drivers that fail, as test rows: the fault (see arm()), the one-line summary of the driver
// and the failed step its record row gives.
inline void failureRows() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("failedStep");
    QTest::newRow("keeps another value") << "ignores level"
                                         << "FAIL  driver 1, address 1: level CH01 written 200, read back 255"
                                         << "level CH01";
    QTest::newRow("pulled mid-write") << "silent from current"
                                      << "FAIL  driver 1, address 1: no answer at current CH01"
                                      << "no answer at current CH01";
}

// The rows of the record file, its header first.
inline QVector<QStringList> rows(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? csv::parse(f.readAll()) : QVector<QStringList>();
}

// The writes of a parameter the tool received, in order.
inline QList<QByteArray> writesOf(const SimTool& tool, quint8 param) {
    QList<QByteArray> out;
    for (const QByteArray& f : tool.hostFrames())
        if (f.size() > 4 && quint8(f.at(2)) == frames::CmdParameter && quint8(f.at(3)) == param &&
            quint8(f.at(4)) < frames::ReadAccess)
            out << f;
    return out;
}

} // namespace productionline
