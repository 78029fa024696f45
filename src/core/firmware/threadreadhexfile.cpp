#include "threadreadhexfile.h"

#include "handover.h"

#include <QFile>

HexFileLoader::HexFileLoader(QString FileAddr, const HexLayout& layout, QObject* parent)
    : QThread(parent)
    , fileAddr(std::move(FileAddr))
    , layout(layout) {}

void HexFileLoader::run() {
    QFile file(fileAddr);
    if (!file.open(QIODevice::ReadOnly)) {
        report(false);
        return;
    }
    // A file that grows while it is read is caught by the read's length.
    oversized = file.size() > MaxFileSize;
    const QByteArray text = oversized ? QByteArray() : file.read(MaxFileSize + 1);
    oversized = oversized || text.size() > MaxFileSize;
    std::optional<HexImages> parsed;
    if (!oversized && file.error() == QFileDevice::NoError) parsed = parseHexImages(text, layout);
    if (parsed) images = std::move(*parsed);
    report(parsed.has_value());
}

void HexFileLoader::report(bool ok) {
    handOver(this); // the images, to whoever takes the result
    emit sigReadResult(ok);
    handOver(this); // and what a direct receiver did, to whoever waits for the thread
}

bool HexFileLoader::tooLarge() const {
    takeOver(this);
    return oversized;
}

const HexImages& HexFileLoader::taken() const {
    takeOver(this);
    return images;
}

HexFileLoader::~HexFileLoader() {
    wait();
    takeOver(this);
}
