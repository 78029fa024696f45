/*
 * Keeps the longest interval between ticks of a timer; a stall is counted only when the next tick
 * runs.
 */
#include "responsiveness.h"

#include <QTimer>

Responsiveness::Responsiveness() {
    clock.start();
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this] {
        const qint64 now = clock.elapsed();
        worst = qMax(worst, int(now - last));
        last = now;
    });
    timer->start(5);
}
