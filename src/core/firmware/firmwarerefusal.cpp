/*
 * Decides whether a HEX file can supply the image asked for, and stops at the first test that
 * fails. The file is opened, measured and read, then parsed by the model's layout, and only then
 * are the image's presence, position and recorded size compared. checkFirmware does this work;
 * firmwareRefusal passes on just its sentence.
 */
#include "firmwarerefusal.h"

#include "imagesummary.h"
#include "models.h"
#include "threadreadhexfile.h"

#include <QFile>
#include <QFileInfo>

QString firmwareRefusal(const QString& path, DriverModel model, FlashKind kind, FirmwareFile* file) {
    return checkFirmware(path, model, kind, file).text;
}

FirmwareCheck checkFirmware(const QString& path, DriverModel model, FlashKind kind, FirmwareFile* file) {
    using C = FirmwareCheck;
    const QString name = QFileInfo(path).fileName();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return {C::Unreadable, QStringLiteral("cannot read %1: %2").arg(path, in.errorString())};
    if (in.size() > HexFileLoader::MaxFileSize)
        return {C::TooLarge, QStringLiteral("%1 is too large for a firmware file (more than %2 bytes)")
                                 .arg(name)
                                 .arg(HexFileLoader::MaxFileSize)};
    // The cap bounds the memory used even if the file grows after the size test.
    const QByteArray text = in.read(HexFileLoader::MaxFileSize + 1);
    if (in.error() != QFileDevice::NoError)
        return {C::Unreadable, QStringLiteral("cannot read %1: %2").arg(path, in.errorString())};
    const HexLayout layout = modelInfo(model).hexLayout;
    const std::optional<HexImages> images = parseHexImages(text, layout);
    if (!images) return {C::NotHex, QStringLiteral("%1 is not an Intel HEX file").arg(name)};

    const bool application = kind == FlashKind::Application;
    const QString what = application ? QStringLiteral("application") : QStringLiteral("bootloader");
    // Tested before the offset and size, which mean something only for an image that exists.
    if (!(application ? images->hasApp() : images->hasBootloader()))
        return {C::NoImage, QStringLiteral("%1 holds no %2 image").arg(name, what)};
    const ImageSummary summary = summarizeImages(*images, layout);
    // An update carries no address: an image that does not start at the window would be
    // programmed where it does not belong. A file made for another model's layout looks so.
    if (application && summary.applicationOffset != 0)
        return {C::OtherLayout,
                QStringLiteral("the application image of %1 starts %2 bytes into the %3's application window, "
                               "at %4: the file is not laid out for this model")
                    .arg(name)
                    .arg(summary.applicationOffset)
                    .arg(modelInfo(model).name, hexText(summary.application.first))};
    const QByteArray image = application ? images->app : images->bootloader;
    const quint32 recorded = storedImageSize(images->info, kind);
    // The image runs from its first written byte to its last, gaps included, so records covering
    // offsets 0 to 99 and 200 to 299 need a recorded size of 300.
    if (recorded != quint32(image.size()))
        return {C::SizeDiffers, QStringLiteral("the %1 image of %2 holds %3 bytes, but the file records %4")
                                    .arg(what, name)
                                    .arg(image.size())
                                    .arg(storedSizeText(recorded))};
    // Filled only after the last test, so a refusal leaves the caller's object as it was.
    if (file) *file = {*images, image};
    // The defaults stand for success: Serves with an empty text.
    return {};
}
