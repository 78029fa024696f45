#include "frontends.h"

Trace hostTrace(const SimTool& tool) {
    Trace t;
    for (const SimRecord& r : tool.records())
        if (r.fromHost) {
            t.frames << r.bytes;
            t.atUs << r.atUs;
        }
    return t;
}

Timing frontEndTiming() {
    return Timing().scaledDown(4);
}

namespace {
QString framesText(const QList<QByteArray>& frames) {
    QStringList out;
    for (const QByteArray& f : frames)
        out << QString::fromLatin1(f.toHex(' '));
    return out.join(QStringLiteral(" | "));
}
} // namespace

QString traceDifference(const Trace& window, const Trace& session) {
    if (window.frames != session.frames)
        return QStringLiteral("frames differ:\n  window:  %1\n  session: %2")
            .arg(framesText(window.frames), framesText(session.frames));
    for (int i = 1; i < window.frames.size(); ++i) {
        const qint64 w = (window.atUs.at(i) - window.atUs.at(i - 1)) / 1000;
        const qint64 s = (session.atUs.at(i) - session.atUs.at(i - 1)) / 1000;
        if (qAbs(w - s) > GapToleranceMs)
            return QStringLiteral("the gap before frame %1 (%2) is %3 ms in the window, %4 ms in the session")
                .arg(i + 1)
                .arg(QString::fromLatin1(window.frames.at(i).toHex(' ')))
                .arg(w)
                .arg(s);
    }
    return {};
}

QString compareFrontEnds(const std::function<Trace()>& window, const std::function<Trace()>& session) {
    QString difference = traceDifference(window(), session());
    if (difference.startsWith(QLatin1String("the gap"))) difference = traceDifference(window(), session());
    return difference;
}
