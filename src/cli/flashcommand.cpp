// drelvo-cli's firmware command: flash.

#include "commandrun.h"
#include "firmwarerefusal.h"
#include "imagesummary.h"
#include "models.h"

#include <QJsonArray>

namespace {
QString fromHexDownloadStep(DownloadStep step) {
    switch (step) {
    case DownloadStep::Erase:
        return QStringLiteral("erase");
    case DownloadStep::BlockInfo:
        return "block information";
    case DownloadStep::Block:
        return "block";
    case DownloadStep::BootFlag:
        return "boot flag";
    case DownloadStep::ImageSize:
        return "image size record";
    case DownloadStep::InfoWord:
        return "information word record";
    case DownloadStep::Version:
        return "version";
    }
    return {};
}

// What the file holds, as the firmware dialog's panel shows it: each region, the stored fields.
void describeImage(Output& o, const ImageSummary& s) {
    const QPair<QString, const RegionSummary*> regions[] = {
        {"bootloader", &s.bootloader}, {"application", &s.application}, {"information-block", &s.info}};
    QJsonObject file;
    for (const auto& [name, region] : regions) {
        if (!region->found) {
            file.insert(name, QJsonValue());
            o.line(name, QStringLiteral("not in the file"));
            continue;
        }
        file.insert(name, QJsonObject{{"first", hexText(region->first)},
                                      {"last", hexText(region->last)},
                                      {"size", region->size},
                                      {"gaps", region->gaps}});
        o.line(name, QStringLiteral("%1 to %2, %3 bytes, %4 gaps")
                         .arg(hexText(region->first), hexText(region->last))
                         .arg(region->size)
                         .arg(region->gaps));
    }
    if (s.info.found) {
        const QPair<QString, const StoredImageInfo*> stored[] = {{"bootloader", &s.storedBootloader},
                                                                 {"application", &s.storedApplication}};
        for (const auto& [name, info] : stored) {
            file.insert("stored-" + name, QJsonObject{{"size", double(info->size)},
                                                      {"version", info->version},
                                                      {"information-word", hexText(info->word)}});
            o.line("stored-" + name,
                   QStringLiteral("%1, version %2, information word %3")
                       .arg(storedSizeText(info->size), hexText(info->version, 2), hexText(info->word)));
        }
    }
    file.insert("wrong-checksums", s.wrongChecksums);
    o.line("wrong-checksums", QString::number(s.wrongChecksums));
    file.insert("warnings", QJsonArray::fromStringList(imageWarnings(s)));
    o.set("file", file);
}

// Why the file cannot serve: for the model given, or, before detection has named one, for any
// model; empty when it can. Of the refusals of the models, the one of a model whose layout the
// file has is told (its layout makes it that model's file).
QString refusalBeforeDetection(const Request& request, FlashKind kind) {
    if (request.model) return firmwareRefusal(request.path, *request.model, kind);
    QString told;
    for (const ModelInfo& m : models()) {
        const FirmwareCheck check = checkFirmware(request.path, m.model, kind);
        if (check.reason == FirmwareCheck::Serves) return {};
        if (told.isEmpty() || check.reason != FirmwareCheck::OtherLayout) told = check.text;
    }
    return told;
}

} // namespace

int runFlash(CommandRun& run) {
    const QString& path = run.request.path;
    const bool bootloaderImage = run.request.bootloaderImage;
    const FlashKind kind = bootloaderImage ? FlashKind::Bootloader : FlashKind::Application;
    // Everything the file can be refused for is told before the first frame.
    if (const QString refusal = refusalBeforeDetection(run.request, kind); !refusal.isEmpty())
        return run.usage(refusal);
    if (const int status = run.connectTool()) return status;
    if (const int status = run.detectModel(true)) return status;
    const DriverModel model = *run.model;
    // The detected model may lay its flash out otherwise than the one the file suits: refused
    // before the driver is brought into update mode (only the detection has gone out).
    FirmwareFile file;
    if (const QString refusal = firmwareRefusal(path, model, kind, &file); !refusal.isEmpty())
        return run.usage(refusal);
    const QByteArray& image = file.image;
    // What the file holds is told before anything of it is sent.
    const ImageSummary summary = summarizeImages(file.images, modelInfo(model).hexLayout);
    for (const QString& warning : imageWarnings(summary))
        run.err << "drelvo-cli: warning: " << warning << '\n';
    if (summary.wrongChecksums > 0)
        run.err << "drelvo-cli: warning: " << summary.wrongChecksums << " records have a wrong checksum\n";
    run.err.flush();
    const FlashReport report =
        run.session->flash(model, image, file.images.info, kind, run.detection.mode == Detection::Update);
    Output o;
    describeImage(o, summary);
    o.set("image", bootloaderImage ? "bootloader" : "application");
    o.set("size", image.size());
    o.set("blocks", report.blockCount);
    o.set("result", outcomeName(report.outcome));
    o.line("image", bootloaderImage ? "bootloader" : "application");
    o.line("size", QStringLiteral("%1 bytes").arg(image.size()));
    o.line("blocks", QString::number(report.blockCount));
    if (report.failure == FlashReport::Download) {
        o.set("failed-step", fromHexDownloadStep(report.step));
        if (report.block >= 0) o.set("failed-block", report.block + 1);
    }
    if (report.outcome == Outcome::Failed && report.cause != ExchangeFailure::None)
        o.set("failure", failureName(report.cause));
    // The result is printed whatever the outcome; the diagnosis follows on standard error.
    run.print(o);
    if (report.outcome == Outcome::Stopped)
        return run.stoppedAt(QStringLiteral("at %1 % of the download").arg(report.percent));
    // A driver that stayed silent "did not acknowledge"; a refusal, a garbled answer and a lost
    // tool are said as such.
    const auto unanswered = [&](const QString& silentText, const QString& what) {
        if (report.cause == ExchangeFailure::Silent || report.cause == ExchangeFailure::None)
            return run.failure(silentText);
        return run.failure(failureMessage(report.cause, what));
    };
    switch (report.failure) {
    case FlashReport::None:
        return ExitOk;
    case FlashReport::EnterFailed:
        return unanswered(QStringLiteral("the driver did not take the enter-update-mode frame"),
                          QStringLiteral("the enter-update-mode frame"));
    case FlashReport::NotInUpdateMode:
        return unanswered(QStringLiteral("the driver is not in update mode"), QStringLiteral("the mode check"));
    case FlashReport::SizeMismatch:
        return run.failure(QStringLiteral("the image size does not match the size the file records"));
    case FlashReport::Download:
        break;
    }
    QString what = QStringLiteral("the %1").arg(fromHexDownloadStep(report.step));
    if (report.step == DownloadStep::BlockInfo || report.step == DownloadStep::Block)
        what += QStringLiteral(" of block %1 of %2").arg(report.block + 1).arg(report.blockCount);
    return unanswered(QStringLiteral("the driver did not acknowledge ") + what, what);
}

