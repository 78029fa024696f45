/*
 * Converts decimal values to bytes and back to text, through quint8 so that 250 does not print as
 * -6.
 */
#include "bytes.h"

#include <QStringList>

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(quint8(v)));
    return b;
}

QString decimal(const QByteArray& b) {
    QStringList parts;
    for (char c : b)
        parts << QString::number(quint8(c));
    return parts.join(QStringLiteral(", "));
}
