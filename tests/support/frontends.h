#pragma once

// What the equivalence tests share: one operation run by a window (or dialog) and by the driver
// session, each on a fresh simulated tool, and the two compared as the tool recorded them: the
// same frames, and the same gap between each two within a few milliseconds. Both run under one
// shortened timing table, so a pause that one front end skips, or keeps in a constant of its own,
// shows as a difference.

#include "simtool.h"
#include "timing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The frames the host sent, with the times the tool took them.
struct Trace {
    QList<QByteArray> frames;
    QList<qint64> atUs;
};
Trace hostTrace(const SimTool& tool);

// The table both front ends run under: the program's figures divided by four (a step pause of
// 50 ms), so that a skipped pause stands well clear of the tolerance, but the poll of 10 ms, so
// that a wait count that differs by a poll shows where an exchange goes unanswered; the retry
// pause is 150 ms.
Timing frontEndTiming();
// How far two gaps may differ and still count as the same: 15 ms, and 4 % of a long gap (an
// unanswered exchange's, a quarter of a second and more, waits on the link thread's sleeps).
int gapToleranceMs(qint64 gapMs);

// What differs between the two traces; empty when they agree.
QString traceDifference(const Trace& window, const Trace& session);

// Runs the event loop until `done` holds (looked at every millisecond) or `timeoutMs` ran out;
// whether it holds. Unlike QTest::qWaitFor, which sleeps between its looks, it leaves every timer
// of the front end on time.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Runs both ways of an operation and compares them. A gap out of tolerance is measured twice more
// before it counts: a loaded machine can hold a thread up now and then, while a pause that one
// front end keeps of its own shows every time. Empty when they agree, else what differs.
QString compareFrontEnds(const std::function<Trace()>& window, const std::function<Trace()>& session);
