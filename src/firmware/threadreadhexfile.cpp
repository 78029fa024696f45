#include "threadreadhexfile.h"

#include <QFile>

HexFileLoader::HexFileLoader(QString FileAddr, const HexLayout& layout, QObject* parent)
    : QThread(parent)
    , fileAddr(std::move(FileAddr))
    , layout(layout) {}

void HexFileLoader::run() {
    QFile file(fileAddr);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize) {
        emit sigReadResult(false);
        return;
    }
    const QByteArray text = file.read(MaxFileSize + 1);
    std::optional<HexImages> parsed;
    if (file.error() == QFileDevice::NoError && text.size() <= MaxFileSize)
        parsed = parseHexImages(text, layout);
    if (parsed) images = std::move(*parsed);
    emit sigReadResult(parsed.has_value());
}
