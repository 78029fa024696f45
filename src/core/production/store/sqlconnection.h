#pragma once

#include "recordstore.h"
#include "recordtarget.h"
#include "schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <memory>

// The rows a statement left, read through the statement itself: inside a transaction that is
// the connection's prepared statement, shared by every run of the same text (read its rows
// before running it again); outside one, a statement of their own.
class SqlRows {
public:
    bool next() { return query && query->next(); }
    QVariant value(int column) const { return query ? query->value(column) : QVariant(); }
    bool isNull(int column) const { return !query || query->isNull(column); }

private:
    friend class SqlConnection;
    std::shared_ptr<QSqlQuery> query;
};

// One connection to the record's database through Qt's SQL module (QSQLITE or QPSQL), with
// statements always bound to their values, never built from them. A failure is told apart as
// the database out of reach (the connection cannot be made again) or a refusal of the statement.
// A statement run inside a transaction is prepared once per connection and reused: a station
// runs the same few for every driver, and each PostgreSQL prepare and release is a round trip.
class SqlConnection {
public:
    explicit SqlConnection(const RecordTarget& target);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    schema::Dialect dialect() const { return dialect_; }
    QSqlDatabase& database() { return db; }

    // Opens the connection (anew, when it was open); Unreachable when the server does not answer.
    StoreResult open();
    // Whether the open connection answers a statement.
    bool answers();
    // Runs `sql` with `values` bound in order; `rows` holds its rows after (until the same
    // statement runs again, or the transaction ends).
    StoreResult exec(SqlRows& rows, const QString& sql, const QVariantList& values = {});

    // How a transaction's commit must last. Synced: on disk before the commit returns, through a
    // power cut. Unsynced (SQLite only): kept through the crash of any program, on disk with the
    // next synced commit; for what a power cut takes away anyway, such as a claim of a station
    // whose machine went down with it. PostgreSQL always syncs: its server may fail alone.
    enum class Commit { Synced, Unsynced };
    // Runs `body` in one transaction that no other station interleaves with on the rows it locks
    // (SQLite: the whole file, from BEGIN IMMEDIATE on). Commits when `body` gives Ok.
    StoreResult transact(const std::function<StoreResult()>& body, Commit commit = Commit::Synced);
    // The reason a statement failed, as a result: out of reach when the connection is lost.
    StoreResult failure(const QSqlError& error);

private:
    // The reused statements end their result sets, so that no SQLite read stays open past the
    // transaction; after a failure they are let go altogether, to be prepared afresh.
    void finishStatements();
    void dropStatements();

    RecordTarget target;
    schema::Dialect dialect_;
    QString name;
    QSqlDatabase db;
    bool inTransaction = false;
    // Prepared, by their text. Held by pointer: a query cannot be copied meaningfully (Qt 6 says
    // so), and the rows a caller reads are those of the statement itself.
    QHash<QString, std::shared_ptr<QSqlQuery>> statements;
};
