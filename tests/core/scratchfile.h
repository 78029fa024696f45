#pragma once

#include <QFile>
#include <QTemporaryDir>

// Writes `text` to the file `name` in `dir`; its path, or nothing when it could not be written.
inline QString writeScratchFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return {};
    return f.fileName();
}
