/*
 * Appends to a read-only text the entries gained since the last one shown, on each signal from the
 * log while visible and once on being shown; clearing the log empties the text even while hidden.
 */
#include "wirelogview.h"

#include "wirelog.h"

#include <QFontDatabase>

WireLogView::WireLogView(WireLog& log, QWidget* parent)
    : QPlainTextEdit(parent)
    , wireLog(log) {
    setObjectName(QStringLiteral("wireLogView"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setMaximumBlockCount(log.capacity());
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(&wireLog, &WireLog::cleared, this, &QPlainTextEdit::clear);
}

void WireLogView::catchUp() {
    const QVector<WireLog::Entry> entries = wireLog.since(seen, &seen);
    if (entries.isEmpty()) return;
    QStringList lines;
    lines.reserve(entries.size());
    for (const WireLog::Entry& entry : entries)
        lines << WireLog::line(entry);
    appendPlainText(lines.join(QLatin1Char('\n')));
}

void WireLogView::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    // Queued, so appending waits for the event loop; after a burst the first call takes everything
    // and the rest find nothing.
    if (!following)
        following = connect(&wireLog, &WireLog::grew, this, &WireLogView::catchUp, Qt::QueuedConnection);
    catchUp();
}

void WireLogView::hideEvent(QHideEvent* event) {
    QPlainTextEdit::hideEvent(event);
    disconnect(following);
    following = {};
}
