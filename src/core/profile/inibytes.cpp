/*
 * Turns INI bytes into pure ASCII, by escapes when saving and by '_' when reading.
 */
#include "inibytes.h"

#include <QString>

namespace inibytes {

QByteArray asWrittenByQt5(const QByteArray& written) {
    const QString text = QString::fromUtf8(written);
    QByteArray out;
    out.reserve(written.size());
    bool escapeHexDigit = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool hexDigit = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        // "ä1g" becomes \xe4\x31g: a bare 1 would extend the escape, while g ends it.
        if (u >= 0x7f || (escapeHexDigit && hexDigit)) {
            out += "\\x" + QByteArray::number(u, 16);
            escapeHexDigit = true;
        } else {
            out += char(u);
            escapeHexDigit = false;
        }
    }
    return out;
}

QByteArray asciiOnly(QByteArray ini) {
    // Has to come before the loop, which would turn the mark into "___".
    if (ini.startsWith("\xef\xbb\xbf")) ini.remove(0, 3);
    for (char& byte : ini)
        if (static_cast<unsigned char>(byte) >= 0x80) byte = '_';
    return ini;
}

} // namespace inibytes
