/*
 * Turns parsed HEX images into addresses, sizes and gap counts, and compares the sizes with those
 * the information block records. summarizeImages puts all of it into one ImageSummary, and
 * imageWarnings works from that summary alone, so the images need not be kept for it. Whether a
 * region counts as found comes from its written stretches, since an empty region still has a
 * buffer of full length.
 */
#include "imagesummary.h"

namespace {

// The stretches of erased flash between `start` and `end` that none of `written` covers.
// `written` is in address order and joined, as the parser returns it.
int gapsIn(const QVector<HexSpan>& written, int start, int end) {
    // `at` is the end of what has been covered so far. With stretches 0 to 16 and 32 to 48 in a
    // span of 0 to 64, the step from 16 to 32 counts one gap and the tail from 48 to 64 a second.
    int gaps = 0;
    int at = start;
    for (const HexSpan& s : written) {
        if (s.start > at) ++gaps;
        at = qMax(at, s.end);
    }
    return at < end ? gaps + 1 : gaps;
}

// A trimmed image `size` bytes long that begins `start` bytes into its window.
RegionSummary imageRegion(bool found, quint32 window, int start, int size, const QVector<HexSpan>& written) {
    RegionSummary r;
    // A region not found keeps its default zeros. Refusing a size of 0 also keeps `last` from
    // falling one below `first`.
    if (!found || size <= 0) return r;
    r.found = true;
    r.first = window + quint32(start);
    r.last = r.first + quint32(size) - 1;
    r.size = size;
    r.gaps = gapsIn(written, start, start + size);
    return r;
}

QString mismatch(const QString& image, const RegionSummary& region, const StoredImageInfo& stored) {
    return QStringLiteral("The %1 image holds %2 bytes, but the information block records %3.")
        .arg(image)
        .arg(region.size)
        .arg(storedSizeText(stored.size));
}

} // namespace

ImageSummary summarizeImages(const HexImages& images, const HexLayout& layout) {
    ImageSummary s;
    s.bootloader = imageRegion(images.hasBootloader(), HexBootloaderFirst, images.bootloaderStart,
                               images.bootloader.size(), images.bootloaderWritten);
    s.application =
        imageRegion(images.hasApp(), layout.appFirst, images.appStart, images.app.size(), images.appWritten);
    // The block is kept whole; what counts is the part that records wrote.
    if (images.hasInfo()) {
        // Both calls need a non-empty list, which hasInfo() ensures. Stretches 0 to 16 and 32 to
        // 48 give a start of 0, a size of 48 and one gap.
        const int start = images.infoWritten.first().start, end = images.infoWritten.last().end;
        s.info = imageRegion(true, HexInfoFirst, start, end - start, images.infoWritten);
    }
    s.storedBootloader = storedImageInfo(images.info, FlashKind::Bootloader);
    s.storedApplication = storedImageInfo(images.info, FlashKind::Application);
    // False for an image that was not found as well, so a reader must test `found` before taking
    // it for a mismatch.
    s.bootloaderSizeMatches = s.bootloader.found && s.storedBootloader.size == quint32(s.bootloader.size);
    s.applicationSizeMatches = s.application.found && s.storedApplication.size == quint32(s.application.size);
    s.applicationWindow = layout.appFirst;
    s.applicationOffset = s.application.found ? int(s.application.first - layout.appFirst) : 0;
    s.wrongChecksums = images.wrongChecksums;
    return s;
}

QString hexText(quint32 value, int digits) {
    // Padding never shortens: 0x2f with 4 digits becomes 0x002F. The prefix is joined on after
    // toUpper(), so its x stays small.
    return QStringLiteral("0x") +
           QString::number(value, 16).rightJustified(digits, QLatin1Char('0')).toUpper();
}

QString storedSizeText(quint32 size) {
    return size == StoredNothing ? QStringLiteral("no size") : QStringLiteral("%1 bytes").arg(size);
}

QStringList imageWarnings(const ImageSummary& s) {
    QStringList warnings;
    if (!s.bootloader.found && !s.application.found) return warnings;
    if (!s.info.found) {
        warnings << QStringLiteral("The file has no information block: it records no image size, "
                                   "information word or version, so an update will be refused.");
    } else {
        if (s.bootloader.found && !s.bootloaderSizeMatches)
            warnings << mismatch(QStringLiteral("bootloader"), s.bootloader, s.storedBootloader);
        if (s.application.found && !s.applicationSizeMatches)
            warnings << mismatch(QStringLiteral("application"), s.application, s.storedApplication);
    }
    // Tested apart from the information block, because the placement matters with or without one.
    if (s.application.found && s.applicationOffset != 0)
        warnings << QStringLiteral("The application image starts %1 bytes into its window, at %2: an update "
                                   "carries no address, so the driver would place it at %3.")
                        .arg(s.applicationOffset)
                        .arg(hexText(s.application.first), hexText(s.applicationWindow));
    return warnings;
}
