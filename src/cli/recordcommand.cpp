// drelvo-cli's record command: record export.

#include "commandrun.h"
#include "recordexport.h"

int runRecordExport(CommandRun& cmd) {
    const Request& r = cmd.request;
    QByteArray text;
    const StoreResult result = recordexport::exportRun(
        r.record, r.run, r.jsonFormat ? recordexport::Format::Json : recordexport::Format::Csv, &text);
    if (!result.ok()) return cmd.failure(result.error);
    // Bytes as they are: a CSV hand-over is compared byte for byte.
    cmd.out.flush();
    if (QIODevice* device = cmd.out.device())
        device->write(text);
    else
        cmd.out << QString::fromUtf8(text);
    return ExitOk;
}
