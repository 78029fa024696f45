#pragma once

#include <QByteArray>

// A profile's bytes, made the same whichever Qt writes or reads them. QSettings' INI format is
// one format in Qt 5 and Qt 6 but for characters outside ASCII: Qt 5 writes them as escapes,
// Qt 6 as UTF-8, and the two read stray bytes differently. Profiles travel between technicians
// and installations built on either, so both builds write the one form and read any file alike.
namespace inibytes {

// `written` (QSettings' INI output) with every character from U+007F up as Qt 5 writes it: an
// escape of its UTF-16 code unit in lower-case hex (\xe4, \x20ac, \xd83d\xde00), and each hex
// digit right after such an escape escaped too, so that it does not read as part of it. Qt 5's
// own output has no such character and passes unchanged; both Qts read the result as the text
// that was saved.
QByteArray asWrittenByQt5(const QByteArray& written);

// `ini` as a profile is read from: a leading UTF-8 byte order mark left out (Qt 6 skips it,
// Qt 5 takes it into the first key) and every other byte from 0x80 up made '_' (Qt 6 drops an
// invalid UTF-8 sequence at the end of a value, so "12\xe4" read as 12, where Qt 5 keeps the
// character). Every value the program takes from a profile is ASCII digits, so only texts that
// fail their test change, and they fail it in both.
QByteArray asciiOnly(QByteArray ini);

} // namespace inibytes
