/*
 * Turns the user's texts for a record and a run into an open store: the target's kind decides
 * between CsvStore and SqlStore, and a null store comes with the reason in error.
 */
#include "recordstore.h"

#include "csvstore.h"
#include "recordtarget.h"
#include "sqlstore.h"

RecordStore::~RecordStore() = default;

std::optional<RunChoice> RunChoice::parse(const QString& text) {
    if (text == QLatin1String("latest")) return RunChoice{Kind::Latest, 0};
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    // Run ids start at 1, so "0" and "-3" are refused. toLongLong would take "+12" as 12, hence
    // the check for the sign.
    if (!ok || id < 1 || text.startsWith(QLatin1Char('+'))) return std::nullopt;
    return RunChoice{Kind::Id, id};
}

std::unique_ptr<RecordStore> RecordStore::open(const QString& text, const RunInfo& info,
                                               const RunChoice& choice, QString* error,
                                               const QString& password) {
    std::optional<RecordTarget> target = RecordTarget::parse(text, error);
    if (!target) return nullptr;
    // Set after parsing, because the target's text never supplies a password.
    target->password = password;
    if (target->kind == RecordTarget::Kind::Csv) {
        if (choice.kind != RunChoice::Kind::New) {
            *error = QStringLiteral("A CSV record has no runs to join: it is continued as it is.");
            return nullptr;
        }
        return CsvStore::open(target->path, info, error);
    }
    return SqlStore::open(*target, info, choice, error);
}
