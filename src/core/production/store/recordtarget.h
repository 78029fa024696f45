#pragma once

#include <QString>
#include <optional>

// Where a production record lives, as --record names it: a CSV file, a SQLite file, or a
// PostgreSQL database given as libpq spells a connection URL. A password never comes this way:
// libpq takes it from the password file (~/.pgpass) or PGPASSWORD, so it stays off the command
// line, out of logs and out of saved settings.
struct RecordTarget {
    enum class Kind { Csv, Sqlite, Postgres };
    Kind kind = Kind::Csv;
    QString path; // Csv, Sqlite
    // Postgres: what the URL gives; empty parts are left to libpq's defaults (PGHOST, PGUSER, ...).
    QString host;
    int port = -1;
    QString user;
    QString database;
    QString options; // libpq connection options from the URL's query, "sslmode=require;..."
    // Postgres: the password a person typed into the production dialog, held in memory for the
    // connection only; never parsed from text, never shown by display(). Empty: libpq's own.
    QString password;

    // The target `text` names, or nothing with `error` set.
    static std::optional<RecordTarget> parse(const QString& text, QString* error);
    // The target for messages: a file's name, or the URL without anything secret.
    QString display() const;
};
