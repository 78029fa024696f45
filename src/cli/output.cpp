/*
 * Prints a result as one compact JSON line or as aligned text.
 */
#include "output.h"

#include <QJsonDocument>

void Output::print(QTextStream& out, bool asJson) const {
    if (asJson) {
        out << QJsonDocument(json).toJson(QJsonDocument::Compact) << '\n';
        return;
    }
    // With "size" and "blocks", values start after 8 characters.
    int width = 0;
    for (const auto& l : lines)
        width = qMax(width, l.first.size());
    for (const auto& l : lines)
        out << l.first.leftJustified(width + 2) << l.second << '\n';
}
