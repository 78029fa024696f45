#pragma once

#include "recordstore.h"
#include "recordtarget.h"
#include "schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>

// One connection to the record's database through Qt's SQL module (QSQLITE or QPSQL), with
// statements always bound to their values, never built from them. A failure is told apart as
// the database out of reach (the connection cannot be made again) or a refusal of the statement.
class SqlConnection {
public:
    explicit SqlConnection(const RecordTarget& target);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    schema::Dialect dialect() const { return dialect_; }
    QSqlDatabase& database() { return db; }

    // Opens the connection; Unreachable when the server does not answer.
    StoreResult open();
    // Runs `sql` with `values` bound in order; `query` holds the rows after.
    StoreResult exec(QSqlQuery& query, const QString& sql, const QVariantList& values = {});
    // Runs `body` in one transaction that no other station interleaves with on the rows it locks
    // (SQLite: the whole file, from BEGIN IMMEDIATE on). Commits when `body` gives Ok.
    StoreResult transact(const std::function<StoreResult()>& body);
    // The reason a statement failed, as a result: out of reach when the connection is lost.
    StoreResult failure(const QSqlError& error);

private:
    RecordTarget target;
    schema::Dialect dialect_;
    QString name;
    QSqlDatabase db;
    bool inTransaction = false;
};
