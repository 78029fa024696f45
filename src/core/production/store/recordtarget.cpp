/*
 * Sorts the text of --record into a CSV file, a SQLite file or a PostgreSQL URL, and gives a short
 * form of it for messages. A URL is recognised by its scheme and taken apart piece by piece; other
 * text is judged by its file suffix alone, without looking at the disk. Parsing stops at the first
 * part it refuses, with the reason in error.
 */
#include "recordtarget.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {
// The URL query parameters passed on to libpq: how to reach the server and how to trust it.
// Anything else (a password above all) is refused rather than silently dropped.
const QStringList PassedOn = {"sslmode",  "sslrootcert", "sslcert", "sslkey", "connect_timeout",
                              "host",     "application_name"};

const QString Usage = QStringLiteral(
    "--record takes FILE.csv, FILE.sqlite, FILE.db or postgresql://user@host:port/dbname");
} // namespace

std::optional<RecordTarget> RecordTarget::parse(const QString& text, QString* error) {
    RecordTarget t;
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid()) {
            *error = QStringLiteral("%1: '%2' is not a connection URL (%3)").arg(Usage, text, url.errorString());
            return std::nullopt;
        }
        if (!url.password().isEmpty()) {
            // Not echoed: the text holds a password.
            *error = QStringLiteral("A password does not belong in the record's URL: give it in ~/.pgpass "
                                    "or PGPASSWORD.");
            return std::nullopt;
        }
        t.kind = Kind::Postgres;
        t.host = url.host();
        // -1 when the URL gives no port, the same as the field's default; display() shows only
        // ports above 0.
        t.port = url.port(-1);
        t.user = url.userName();
        // Drops the leading slash: "/record" becomes "record". An empty path is accepted and gives
        // an empty name, while "/a/b" becomes "a/b" and is refused below.
        t.database = url.path().mid(1);
        if (t.database.contains(QLatin1Char('/'))) {
            *error = QStringLiteral("%1: '%2' names no database").arg(Usage, text);
            return std::nullopt;
        }
        QStringList options;
        for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            // Comes before the general check so that the message can say where a password belongs.
            // Its value is not repeated.
            if (item.first == QLatin1String("password")) {
                *error = QStringLiteral("A password does not belong in the record's URL: give it in "
                                        "~/.pgpass or PGPASSWORD.");
                return std::nullopt;
            }
            if (!PassedOn.contains(item.first)) {
                *error = QStringLiteral("The record's URL takes %1, not '%2'.").arg(PassedOn.join(", "), item.first);
                return std::nullopt;
            }
            if (item.first == QLatin1String("host"))
                t.host = item.second; // a socket folder, as libpq takes it
            else
                options << item.first + QLatin1Char('=') + item.second;
        }
        // Qt takes connection options separated by semicolons:
        // "?sslmode=require&connect_timeout=3" becomes "sslmode=require;connect_timeout=3".
        t.options = options.join(QLatin1Char(';'));
        return t;
    }
    // Only the last suffix counts, in any case: "Line.CSV" is a CSV file and "line.csv.db" a
    // SQLite one.
    const QString suffix = QFileInfo(text).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        t.kind = Kind::Csv;
    } else if (suffix == QLatin1String("sqlite") || suffix == QLatin1String("db") ||
               suffix == QLatin1String("sqlite3")) {
        t.kind = Kind::Sqlite;
    } else {
        *error = QStringLiteral("%1, not '%2'").arg(Usage, text);
        return std::nullopt;
    }
    t.path = text;
    return t;
}

QString RecordTarget::display() const {
    if (kind != Kind::Postgres) return QFileInfo(path).fileName();
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty()) text += user + QLatin1Char('@');
    // A socket folder is left out, as its slashes would read as part of the path.
    if (!host.startsWith(QLatin1Char('/'))) text += host;
    if (port > 0) text += QLatin1Char(':') + QString::number(port);
    return text + QLatin1Char('/') + database;
}
