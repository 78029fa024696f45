#include "sqlconnection.h"

#include <QAtomicInt>
#include <QSqlError>
#include <utility>

namespace {
QAtomicInt connections;

// How long SQLite waits for another station's transaction before it gives up.
constexpr int SqliteBusyMs = 10000;
// How long a PostgreSQL server may take to answer a new connection.
constexpr int ConnectSeconds = 5;
} // namespace

SqlConnection::SqlConnection(const RecordTarget& target)
    : target(target)
    , dialect_(target.kind == RecordTarget::Kind::Postgres ? schema::Dialect::Postgres : schema::Dialect::Sqlite)
    , name(QStringLiteral("drelvo-record-%1").arg(connections.fetchAndAddRelaxed(1))) {
    if (dialect_ == schema::Dialect::Postgres) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (!target.host.isEmpty()) db.setHostName(target.host);
        if (target.port > 0) db.setPort(target.port);
        if (!target.user.isEmpty()) db.setUserName(target.user);
        db.setDatabaseName(target.database);
        // Without a typed password, libpq reads ~/.pgpass or PGPASSWORD by itself.
        if (!target.password.isEmpty()) db.setPassword(target.password);
        QString options = target.options;
        if (!options.contains(QLatin1String("connect_timeout")))
            options += (options.isEmpty() ? "" : ";") + QStringLiteral("connect_timeout=%1").arg(ConnectSeconds);
        db.setConnectOptions(options);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(target.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyMs));
    }
}

SqlConnection::~SqlConnection() {
    dropStatements();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

StoreResult SqlConnection::open() {
    if (!db.isValid())
        return StoreResult::fail(QStringLiteral("Qt's %1 driver is not installed.")
                                     .arg(dialect_ == schema::Dialect::Postgres ? "PostgreSQL" : "SQLite"));
    dropStatements();
    db.close();
    if (db.open()) {
        if (dialect_ == schema::Dialect::Sqlite) {
            // Rows that survive a power cut, and references that hold.
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
            q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        }
        return {};
    }
    const QString why = db.lastError().text().trimmed();
    if (dialect_ == schema::Dialect::Postgres)
        return StoreResult::unreachable(QStringLiteral("The database %1 cannot be reached: %2").arg(target.display(), why));
    return StoreResult::fail(QStringLiteral("The record file %1 cannot be opened: %2").arg(target.display(), why));
}

bool SqlConnection::answers() {
    QSqlQuery probe(db);
    return db.isOpen() && probe.exec(QStringLiteral("SELECT 1"));
}

StoreResult SqlConnection::failure(const QSqlError& error) {
    const QString why = error.text().trimmed();
    // A failed statement ends its transaction: PostgreSQL answers nothing else in it.
    if (inTransaction) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        inTransaction = false;
    }
    dropStatements();
    // A statement that failed on a connection that still answers was refused; one whose
    // connection is gone failed for want of the database.
    if (answers()) return StoreResult::fail(why);
    return StoreResult::unreachable(QStringLiteral("The database %1 cannot be reached: %2").arg(target.display(), why));
}

StoreResult SqlConnection::exec(SqlRows& rows, const QString& sql, const QVariantList& values) {
    // Outside a transaction a statement is used once: a SQLite statement kept open would hold
    // its read, or leave its write uncommitted, until it ran again.
    std::shared_ptr<QSqlQuery> query = inTransaction ? statements.value(sql) : nullptr;
    if (!query) {
        query = std::make_shared<QSqlQuery>(db);
        if (!query->prepare(sql)) return failure(query->lastError());
        if (inTransaction) statements.insert(sql, query);
    }
    rows.query = query;
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (!query->exec()) return failure(query->lastError());
    return {};
}

void SqlConnection::finishStatements() {
    for (const std::shared_ptr<QSqlQuery>& q : std::as_const(statements))
        q->finish();
}

void SqlConnection::dropStatements() {
    statements.clear();
}

StoreResult SqlConnection::transact(const std::function<StoreResult()>& body, Commit commit) {
    QSqlQuery q(db);
    const bool sqlite = dialect_ == schema::Dialect::Sqlite;
    // Set between transactions: SQLite takes no change of it inside one.
    if (sqlite && !q.exec(commit == Commit::Synced ? QStringLiteral("PRAGMA synchronous = FULL")
                                                   : QStringLiteral("PRAGMA synchronous = NORMAL")))
        return failure(q.lastError());
    if (!q.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))) return failure(q.lastError());
    inTransaction = true;
    StoreResult result = body();
    finishStatements();
    if (result.ok() && !q.exec(QStringLiteral("COMMIT"))) result = failure(q.lastError());
    if (inTransaction && !result.ok()) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    inTransaction = false;
    return result;
}
