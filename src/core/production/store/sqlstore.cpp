#include "sqlstore.h"

#include "addressplan.h"
#include "sqlnull.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <signal.h>
#include <unistd.h>

namespace {
QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

const QString Passed = QStringLiteral("PASS");

// The channel a value's name carries ("address CH02": 1), or none.
QVariant channelOf(const QString& column) {
    static const QRegularExpression Channel(QStringLiteral(" CH(\\d\\d)$"));
    const QRegularExpressionMatch m = Channel.match(column);
    return m.hasMatch() ? QVariant(m.captured(1).toInt() - 1) : sqlNull<int>();
}

QString stateOf(const QString& written) {
    if (written == DriverRecord::NotWritten || written == DriverRecord::NotApplicable) return written;
    return QStringLiteral("written");
}

// Text for a NOT NULL column: a null string binds as NULL, so an empty one is bound instead.
QVariant text(const QString& s) {
    return s.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(s);
}

QVariant orNull(int v) {
    return v > 0 ? QVariant(v) : sqlNull<int>();
}

// Values a statement inserts at most: well within SQLite's 999 bound values.
constexpr int ValuesPerInsert = 100;

// The statement that inserts `rows` values of a driver.
QString valuesInsert(int rows) {
    QString sql = QStringLiteral("INSERT INTO driver_values (driver, position, parameter, channel, written, "
                                 "read_back, state) VALUES ");
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?)");
    return sql;
}
} // namespace

SqlStore::SqlStore(const RecordTarget& target)
    : link(target)
    , token(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , host(QSysInfo::machineHostName()) {}

SqlStore::~SqlStore() {
    leave();
}

std::unique_ptr<SqlStore> SqlStore::open(const RecordTarget& target, const RunInfo& info, const RunChoice& choice,
                                         QString* error) {
    std::unique_ptr<SqlStore> store(new SqlStore(target));
    StoreResult r = store->link.open();
    if (r.ok()) r = store->identify();
    if (r.ok()) r = schema::prepare(store->link.database(), store->link.dialect());
    if (r.ok() && store->link.dialect() == schema::Dialect::Sqlite) {
        // Only a file that is ours is switched to write-ahead logging: one sync a commit instead
        // of several, readers never blocked by a station's write.
        SqlRows q;
        r = store->link.exec(q, QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    if (r.ok()) r = choice.kind == RunChoice::Kind::New ? store->createRun(info) : store->joinRun(choice, info);
    if (r.ok()) return store;
    store->left = true;
    *error = r.error;
    return nullptr;
}

StoreResult SqlStore::createRun(const RunInfo& mine) {
    info = mine;
    SqlRows q;
    const StoreResult r = link.exec(
        q,
        QStringLiteral("INSERT INTO runs (station, operator, program_version, model, profile_sha256, address_start, "
                       "address_step, address_span, parameters, started, next_number, stations) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1) RETURNING id"),
        {text(mine.station), text(mine.operatorName), text(mine.programVersion), text(mine.model),
         text(mine.profileSha256), mine.addressStart, mine.addressStep, mine.addressSpan,
         text(mine.parameters.join(QLatin1Char('\n'))), now()});
    if (!r.ok()) return r;
    if (!q.next()) return StoreResult::fail(QStringLiteral("The database gave the new run no number."));
    id = q.value(0).toLongLong();
    return {};
}

StoreResult SqlStore::joinRun(const RunChoice& choice, const RunInfo& mine) {
    return link.transact([&]() -> StoreResult {
        SqlRows q;
        const QString columns = QStringLiteral(
            "SELECT id, model, profile_sha256, address_start, address_step, address_span, parameters, station, "
            "operator, program_version FROM runs ");
        const StoreResult r =
            choice.kind == RunChoice::Kind::Latest
                ? link.exec(q, columns + QStringLiteral("WHERE ended IS NULL ORDER BY id DESC LIMIT 1"))
                : link.exec(q, columns + QStringLiteral("WHERE id = ?"), {choice.id});
        if (!r.ok()) return r;
        if (!q.next())
            return StoreResult::fail(choice.kind == RunChoice::Kind::Latest
                                         ? QStringLiteral("The record holds no open run to join.")
                                         : QStringLiteral("The record holds no run %1.").arg(choice.id));
        id = q.value(0).toLongLong();
        info = mine;
        info.model = q.value(1).toString();
        info.profileSha256 = q.value(2).toString();
        info.addressStart = q.value(3).toInt();
        info.addressStep = q.value(4).toInt();
        info.addressSpan = q.value(5).toInt();
        info.parameters = q.value(6).toString().split(QLatin1Char('\n'));
        info.station = q.value(7).toString();
        info.operatorName = q.value(8).toString();
        info.programVersion = q.value(9).toString();
        if (info.model != mine.model)
            return StoreResult::fail(
                QStringLiteral("Run %1 programs %2 drivers, not %3.").arg(id).arg(info.model, mine.model));
        if (info.profileSha256 != mine.profileSha256 || info.parameters != mine.parameters)
            return StoreResult::fail(QStringLiteral("Run %1 was started with another profile: join it with the "
                                                    "same profile file.")
                                         .arg(id));
        SqlRows count;
        StoreResult c = link.exec(count, QStringLiteral("SELECT COUNT(*) FROM drivers WHERE run = ?"), {id});
        if (!c.ok()) return c;
        count.next();
        c = link.exec(q, QStringLiteral("UPDATE runs SET stations = stations + 1, ended = NULL WHERE id = ?"), {id});
        if (!c.ok()) return c;
        joined = QStringLiteral("Joined run %1 (addresses from %2 in steps of %3): it holds %4 rows so far.")
                     .arg(id)
                     .arg(info.addressStart)
                     .arg(info.addressStep)
                     .arg(count.value(0).toLongLong());
        return {};
    });
}

bool SqlStore::alive(const Claim& claim, const QSet<qint64>& backends, double uptime) const {
    if (claim.token == token) return true;
    if (link.dialect() == schema::Dialect::Postgres) {
        // Its connection still open: alive. Made before the server's restart: its station gets a
        // while to connect again and stamp it afresh.
        if (claim.serverStart == serverStart) return backends.contains(claim.backend);
        return uptime < RestartGraceSeconds;
    }
    // One SQLite file, one machine's stations: a station whose process is gone holds nothing.
    if (claim.host != host) return true;
    return ::kill(pid_t(claim.pid), 0) == 0 || errno == EPERM;
}

StoreResult SqlStore::take(std::optional<DriverSlot>* slot) {
    slot->reset();
    // Unsynced: a claim that a power cut takes away belonged to a station that went down with
    // it (on SQLite, every station is on the machine that holds the file).
    return link.transact(
        [&]() -> StoreResult {
            SqlRows q;
            // The run's row, locked until the commit by this update: no other station takes an
            // address meanwhile.
            StoreResult r = link.exec(
                q, QStringLiteral("UPDATE runs SET next_number = next_number + 1 WHERE id = ? RETURNING next_number - 1"),
                {id});
            if (!r.ok()) return r;
            if (!q.next()) return StoreResult::fail(QStringLiteral("Run %1 is no longer in the record.").arg(id));
            const int number = q.value(0).toInt();

            // The passed drivers' addresses and the claims, in one answer.
            QSet<int> held;
            QVector<Claim> claims;
            r = link.exec(q,
                          QStringLiteral("SELECT address, NULL, NULL, NULL, NULL, NULL FROM drivers "
                                         "WHERE run = ? AND result = ? AND address IS NOT NULL "
                                         "UNION ALL SELECT address, token, host, pid, backend, server_start "
                                         "FROM claims WHERE run = ?"),
                          {id, Passed, id});
            if (!r.ok()) return r;
            bool others = false;
            while (q.next()) {
                if (q.isNull(1)) {
                    held.insert(q.value(0).toInt());
                    continue;
                }
                claims << Claim{q.value(0).toInt(),      q.value(1).toString(),    q.value(2).toString(),
                                q.value(3).toLongLong(), q.value(4).toLongLong(), q.value(5).toString()};
                others = others || claims.last().token != token;
            }

            QSet<qint64> backends;
            double uptime = 0;
            if (others && link.dialect() == schema::Dialect::Postgres) {
                r = link.exec(q, QStringLiteral("SELECT pid, EXTRACT(EPOCH FROM now() - pg_postmaster_start_time()) "
                                                "FROM pg_stat_activity"));
                if (!r.ok()) return r;
                while (q.next()) {
                    backends.insert(q.value(0).toLongLong());
                    uptime = q.value(1).toDouble();
                }
            }
            for (const Claim& c : claims) {
                if (alive(c, backends, uptime)) {
                    held.insert(c.address);
                    continue;
                }
                r = link.exec(q, QStringLiteral("DELETE FROM claims WHERE run = ? AND address = ?"), {id, c.address});
                if (!r.ok()) return r;
            }

            const AddressPlan plan{info.addressStart, info.addressStep, info.addressSpan};
            std::optional<int> address;
            for (int k = 1; !address; ++k) {
                const std::optional<int> a = plan.addressOf(k);
                if (!a) {
                    // None left: committed with the abandoned claims cleared, and no number used.
                    return link.exec(q, QStringLiteral("UPDATE runs SET next_number = next_number - 1 WHERE id = ?"),
                                     {id});
                }
                if (info.addressStep == 0) {
                    address = a; // every driver shares one address: nothing to hold
                    break;
                }
                if (!held.contains(*a)) address = a;
            }
            if (info.addressStep != 0) {
                r = link.exec(q,
                              QStringLiteral("INSERT INTO claims (run, address, token, host, pid, backend, server_start) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              {id, *address, token, text(host), qint64(::getpid()), backend, text(serverStart)});
                if (!r.ok()) return r;
            }
            *slot = DriverSlot{number, *address};
            return {};
        },
        SqlConnection::Commit::Unsynced);
}

StoreResult SqlStore::append(const DriverRecord& d) {
    // Tried again after the connection was lost: the commit may have gone through unanswered.
    const bool again = d.number > 0 && unanswered.contains(d.number);
    if (d.number > 0) unanswered.insert(d.number);
    const StoreResult result = link.transact([&]() -> StoreResult {
        SqlRows q;
        if (again) {
            const StoreResult r = link.exec(q, QStringLiteral("SELECT 1 FROM drivers WHERE run = ? AND number = ?"),
                                            {id, d.number});
            if (!r.ok() || q.next()) return r;
        }
        StoreResult r = link.exec(
            q,
            QStringLiteral("INSERT INTO drivers (run, number, unit, tool, station, model, product_index, "
                           "firmware_before, firmware_after, address, result, failed_step, duration_ms, time) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
            {id, orNull(d.number), text(d.unit), text(d.tool), text(host), text(d.model), text(d.productIndex),
             text(d.firmwareBefore), text(d.firmwareAfter), orNull(d.address),
             d.refused  ? QStringLiteral("REFUSED")
             : d.passed ? Passed
                        : QStringLiteral("FAIL"),
             text(d.failedStep), d.durationMs, d.time.toUTC().toString(Qt::ISODateWithMs)});
        if (!r.ok()) return r;
        if (!q.next()) return StoreResult::fail(QStringLiteral("The database gave the driver's row no number."));
        const qint64 driver = q.value(0).toLongLong();
        // The values go in a few statements of many rows each, not one a value.
        for (int first = 0; first < d.values.size(); first += ValuesPerInsert) {
            const int rows = std::min(ValuesPerInsert, int(d.values.size()) - first);
            QVariantList bound;
            for (int i = first; i < first + rows; ++i) {
                const DriverRecord::Value& v = d.values.at(i);
                const QString column = info.parameters.value(i);
                const QString state = stateOf(v.written);
                bound << driver << i << text(column) << channelOf(column)
                      << (state == QLatin1String("written") ? QVariant(v.written) : sqlNull<QString>())
                      << (v.readBack.isEmpty() ? sqlNull<QString>() : QVariant(v.readBack)) << state;
            }
            r = link.exec(q, valuesInsert(rows), bound);
            if (!r.ok()) return r;
        }
        // The driver's address is no longer held: a pass keeps it by its row, a failure gives it back.
        if (d.address > 0)
            r = link.exec(q, QStringLiteral("DELETE FROM claims WHERE run = ? AND address = ? AND token = ?"),
                          {id, d.address, token});
        return r;
    });
    if (result.kind != StoreResult::Kind::Unreachable) unanswered.remove(d.number);
    return result;
}

StoreResult SqlStore::identify() {
    if (link.dialect() != schema::Dialect::Postgres) return {};
    SqlRows q;
    const StoreResult r =
        link.exec(q, QStringLiteral("SELECT pg_backend_pid(), pg_postmaster_start_time()::text"));
    if (!r.ok()) return r;
    if (!q.next()) return StoreResult::fail(QStringLiteral("The database did not say which connection this is."));
    backend = q.value(0).toLongLong();
    serverStart = q.value(1).toString();
    return {};
}

StoreResult SqlStore::restamp() {
    if (link.dialect() != schema::Dialect::Postgres) return {};
    SqlRows q;
    return link.exec(q, QStringLiteral("UPDATE claims SET backend = ?, server_start = ? WHERE token = ?"),
                     {backend, serverStart, token});
}

bool SqlStore::reconnect() {
    // A station's tools each try again: a connection that another one made again is kept. A new
    // one would leave this station's claims stamped with a closed connection until the restamp,
    // and another station may take them for abandoned in between.
    if (link.answers()) return true;
    return link.open().ok() && identify().ok() && restamp().ok();
}

void SqlStore::leave() {
    if (left) return;
    left = true;
    // The last station to leave closes the run; a station that died leaves it open to join.
    SqlRows q;
    link.transact([&]() -> StoreResult {
        StoreResult r = link.exec(q, QStringLiteral("UPDATE runs SET stations = stations - 1 WHERE id = ?"), {id});
        if (r.ok())
            r = link.exec(q, QStringLiteral("UPDATE runs SET ended = ? WHERE id = ? AND stations <= 0"), {now(), id});
        if (r.ok()) r = link.exec(q, QStringLiteral("DELETE FROM claims WHERE run = ? AND token = ?"), {id, token});
        return r;
    });
}
