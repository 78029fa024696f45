#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Comma-separated values as RFC 4180 has them: a field holding a comma, a double quote or a
// line break is quoted, with its quotes doubled; records end with CR LF.
namespace csv {

QByteArray record(const QStringList& fields);

// `field` as a spreadsheet takes it for text: one that begins like a formula (=, +, -, @, a tab
// or a carriage return) gets a leading apostrophe, which spreadsheets read as "text follows".
QString asText(const QString& field);

// The records of `text`, whole ones only: a last record without its line break (a write cut
// short) is left out. Quoted fields may hold line breaks. `wholeLength`, if given, is set to the
// length of the text that the whole records take.
QVector<QStringList> parse(const QByteArray& text, int* wholeLength = nullptr);

} // namespace csv
