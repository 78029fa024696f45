#pragma once

#include <QString>
#include <QTime>

// One line of the detection log: the time of day as hh:mm:ss.zzz (24-hour clock, milliseconds
// truncated, leading zeros kept), one blank, the message.
QString logLine(const QTime& at, const QString& message);
