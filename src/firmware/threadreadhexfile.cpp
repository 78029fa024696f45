/*
 * Reads and parses a HEX file in its own thread, then hands over the images and reports by signal;
 * an unreadable, oversized or unparsable file reports false.
 */
#include "threadreadhexfile.h"

#include "handover.h"

#include <QFile>

HexFileLoader::HexFileLoader(QString FileAddr, const HexLayout& layout, QObject* parent)
    : QThread(parent)
    , fileAddr(std::move(FileAddr))
    , layout(layout) {}

void HexFileLoader::run() {
    QFile file(fileAddr);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize) {
        report(false);
        return;
    }
    // One byte more than allowed is asked for, so that a file larger than size() said still shows
    // as too large.
    const QByteArray text = file.read(MaxFileSize + 1);
    std::optional<HexImages> parsed;
    if (file.error() == QFileDevice::NoError && text.size() <= MaxFileSize)
        parsed = parseHexImages(text, layout);
    if (parsed) images = std::move(*parsed);
    report(parsed.has_value());
}

void HexFileLoader::report(bool ok) {
    handOver(this); // the images, to whoever takes the result
    emit sigReadResult(ok);
    handOver(this); // and what a direct receiver did, to whoever waits for the thread
}

const HexImages& HexFileLoader::taken() const {
    takeOver(this);
    return images;
}

HexFileLoader::~HexFileLoader() {
    wait();
    takeOver(this);
}
