#pragma once

#include <QElapsedTimer>
#include <QObject>

// The longest time the user-interface thread went without running a 5 ms timer.
class Responsiveness : public QObject {
public:
    Responsiveness();
    int worstGapMs() const { return worst; }

private:
    QElapsedTimer clock;
    qint64 last = 0;
    int worst = 0;
};

// A gap longer than this would show as a frozen window. The program's own blocking pauses on
// the shortened table are a few tens of milliseconds; the bound leaves room for a loaded
// machine and the sanitizers.
constexpr int FrozenMs = 1500;
