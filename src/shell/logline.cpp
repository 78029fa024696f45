#include "logline.h"

QString logLine(const QTime& at, const QString& message) {
    // Built by hand rather than through QTime::toString, which follows the system locale.
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3.%4 ")
               .arg(at.hour(), 2, 10, zero)
               .arg(at.minute(), 2, 10, zero)
               .arg(at.second(), 2, 10, zero)
               .arg(at.msec(), 3, 10, zero) +
           message;
}
