/*
 * Reduces a simulated tool's records to the host's frames with their times, then compares two such
 * traces, frames first and gaps second. compareFrontEnds runs both callbacks, hands their traces
 * to traceDifference and judges by the wording of the result whether to measure again. Only
 * distances between neighbouring frames count, so the two runs may start at different times.
 */
#include "frontends.h"

#include <QEventLoop>
#include <QTimer>

Trace hostTrace(const SimTool& tool) {
    Trace t;
    for (const SimRecord& r : tool.records())
        if (r.fromHost) {
            // Both lists grow together, so one index names a frame and its time.
            t.frames << r.bytes;
            t.atUs << r.atUs;
        }
    return t;
}

Timing frontEndTiming() {
    Timing t = Timing().scaledDown(4);
    // Polls as long as the program's, so that a wait count shows in an unanswered exchange (a poll
    // more or less is 10 ms), and a retry pause short enough for many of them.
    t.pollMs = Timing().pollMs;
    t.retryPauseMs = 150;
    return t;
}

namespace {
QString framesText(const QList<QByteArray>& frames) {
    QStringList out;
    for (const QByteArray& f : frames)
        out << QString::fromLatin1(f.toHex(' '));
    return out.join(QStringLiteral(" | "));
}
} // namespace

int gapToleranceMs(qint64 gapMs) {
    // Whole-number arithmetic: a 50 ms gap allows 15 + 200 / 100 = 17 ms, a 1000 ms gap 55 ms.
    return 15 + int(gapMs * 4 / 100);
}

QString traceDifference(const Trace& window, const Trace& session) {
    if (window.frames != session.frames)
        return QStringLiteral("frames differ:\n  window:  %1\n  session: %2")
            .arg(framesText(window.frames), framesText(session.frames));
    // The frame lists are equal here, so each index fits both traces; a single frame has no gap to
    // compare.
    for (int i = 1; i < window.frames.size(); ++i) {
        const qint64 w = (window.atUs.at(i) - window.atUs.at(i - 1)) / 1000;
        const qint64 s = (session.atUs.at(i) - session.atUs.at(i - 1)) / 1000;
        if (qAbs(w - s) > gapToleranceMs(qMax(w, s)))
            return QStringLiteral("the gap before frame %1 (%2) is %3 ms in the window, %4 ms in the session")
                .arg(i + 1)
                .arg(QString::fromLatin1(window.frames.at(i).toHex(' ')))
                .arg(w)
                .arg(s);
    }
    return {};
}

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done()) return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    look.start(1);
    // The loop is the context object, so a shot still pending is dropped when the loop goes out of
    // scope.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

QString compareFrontEnds(const std::function<Trace()>& window, const std::function<Trace()>& session) {
    // The window first: its trace may tell how much of the session's to compare.
    const auto once = [&] {
        const Trace w = window();
        const Trace s = session();
        if (qEnvironmentVariableIsSet("DRELVO_TRACE_GAPS")) {
            QStringList gw, gs;
            for (int i = 1; i < w.atUs.size(); ++i) gw << QString::number((w.atUs[i] - w.atUs[i - 1]) / 1000);
            for (int i = 1; i < s.atUs.size(); ++i) gs << QString::number((s.atUs[i] - s.atUs[i - 1]) / 1000);
            qInfo("window gaps %s\nsession gaps %s", qPrintable(gw.join(' ')), qPrintable(gs.join(' ')));
        }
        return traceDifference(w, s);
    };
    QString difference = once();
    // Relies on how traceDifference opens its gap message: differing frames are reported at once,
    // and the first pass that agrees ends the repeats.
    for (int again = 0; again < 2 && difference.startsWith(QLatin1String("the gap")); ++again)
        difference = once();
    return difference;
}
