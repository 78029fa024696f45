/*
 * Builds CSV rows as UTF-8 bytes and reads them back. record() quotes the fields that need it and
 * ends the row; parse() undoes that and reports where the last complete record ends, so that a
 * caller can cut off a torn tail before it appends. asText() is a separate step: record() does not
 * apply it, and parse() leaves the apostrophe in place.
 */
#include "csv.h"

namespace csv {

namespace {
QString quoted(const QString& field) {
    const bool needsQuotes = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                             field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!needsQuotes) return field;
    QString doubled = field;
    // The field say "hi" ends up as "say ""hi""" once the outer quotes are on.
    doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}
} // namespace

QString asText(const QString& field) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (field.isEmpty() || !formulaStarts.contains(field.at(0))) return field;
    return QLatin1Char('\'') + field;
}

QByteArray record(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out << quoted(f);
    return out.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QVector<QStringList> parse(const QByteArray& text, int* wholeLength) {
    // Delimiters are ASCII, so the text is walked byte by byte and each field decoded whole.
    QVector<QStringList> records;
    QStringList fields;
    QByteArray field;
    bool inQuotes = false;
    if (wholeLength) *wholeLength = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inQuotes) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text.at(i + 1) == '"')
                field += text.at(++i);
            else
                inQuotes = false;
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            fields << QString::fromUtf8(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // CR LF ends a record; a bare LF does too, for files edited elsewhere.
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') ++i;
            fields << QString::fromUtf8(field);
            records << fields;
            fields.clear();
            field.clear();
            // For "a,b", CR, LF, "c" this ends at 5: the lone "c" is not counted.
            if (wholeLength) *wholeLength = i + 1;
        } else {
            field += c;
        }
    }
    // Whatever is still in `field` and `fields` belongs to an unfinished record and is dropped.
    return records;
}

} // namespace csv
