// drelvo-cli's record command: record init, record export.

#include "commandrun.h"
#include "recordexport.h"
#include "recordtarget.h"
#include "schema.h"
#include "sqlconnection.h"

namespace {
// The record's tables made or brought to this version, by a role that may (the owner), so that
// the stations can work under a role that may not.
int runRecordInit(CommandRun& cmd) {
    QString error;
    const std::optional<RecordTarget> target = RecordTarget::parse(cmd.request.record, &error);
    if (!target) return cmd.usage(error);
    if (target->kind == RecordTarget::Kind::Csv) return cmd.usage(QStringLiteral("A CSV record needs no set-up."));
    SqlConnection link(*target);
    StoreResult result = link.open();
    if (result.ok()) result = schema::prepare(link.database(), link.dialect());
    if (!result.ok()) return cmd.failure(result.error);
    cmd.err << "The record " << target->display() << " holds version " << schema::currentVersion()
            << " of our tables.\n";
    return ExitOk;
}
} // namespace

int runRecord(CommandRun& cmd) {
    const Request& r = cmd.request;
    if (r.recordInit) return runRecordInit(cmd);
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
