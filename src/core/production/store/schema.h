#pragma once

#include "recordstore.h"

#include <QStringList>

class QSqlDatabase;

// The record's tables in a database, versioned by the program that writes them: runs, drivers and
// their values, and the addresses stations hold while they program. A database is brought to
// the current version before a run uses it: an empty one gets every table, an older version of
// ours is upgraded, all in one transaction; a newer version, or tables that are not ours, are
// refused with nothing changed.
namespace schema {

enum class Dialect { Sqlite, Postgres };

// The version this program writes.
int currentVersion();

// The statements that bring version `to` - 1 to `to` (1: an empty database to the first version).
QStringList steps(int to, Dialect dialect);

// Brings the database to the current version, or says why it will not.
StoreResult prepare(QSqlDatabase& db, Dialect dialect);

// The version the database holds: 0 for an empty one, -1 for one whose tables are not ours.
int versionOf(QSqlDatabase& db, QString* error);

} // namespace schema
