#pragma once

#include "recordstore.h"
#include "sqlconnection.h"

#include <QSet>

// The record in a database that every station of a factory may share (SQLite on one bench,
// PostgreSQL for many). The address plan lives there too: a station takes the next address in a
// transaction that holds the run's row (locked by its update; SQLite: BEGIN IMMEDIATE), and holds
// it as a claim until the driver's rows are committed. The plan's next address is the first of the run's
// that no passed driver has and no living station holds: a failed driver's address, or that of a
// station that died mid-driver, is handed out again.
class SqlStore : public RecordStore {
public:
    static std::unique_ptr<SqlStore> open(const RecordTarget& target, const RunInfo& info, const RunChoice& choice,
                                          QString* error);
    ~SqlStore() override;

    qint64 runId() const override { return id; }
    RunInfo run() const override { return info; }
    QString continuation() const override { return joined; }
    StoreResult take(std::optional<DriverSlot>* slot) override;
    StoreResult append(const DriverRecord& record) override;
    bool reconnect() override;
    void leave() override;

    // How long after a server restart the claims made before it are kept for their stations to
    // take back, before they count as abandoned.
    static constexpr int RestartGraceSeconds = 20;

private:
    explicit SqlStore(const RecordTarget& target);
    StoreResult createRun(const RunInfo& info);
    StoreResult joinRun(const RunChoice& choice, const RunInfo& mine);
    // Learns this connection's server process and the server's start (PostgreSQL), which name
    // this station's claims while the connection lasts.
    StoreResult identify();
    // Stamps this station's claims with its connection, after the connection was made again.
    StoreResult restamp();

    // An address held by a station while its driver is being programmed.
    struct Claim {
        int address = 0;
        QString token;
        QString host;
        qint64 pid = 0;
        qint64 backend = 0;
        QString serverStart;
    };
    // Whether the station holding a claim is still there. `backends` and `uptime` are the
    // server's (PostgreSQL), read only when a claim of another station needs them.
    bool alive(const Claim& claim, const QSet<qint64>& backends, double uptime) const;

    SqlConnection link;
    RunInfo info;
    qint64 id = 0;
    QString joined;
    QString token; // this station's name on its claims
    QString host;
    qint64 backend = 0;  // this connection's server process (PostgreSQL)
    QString serverStart; // when the server it is on started (PostgreSQL)
    bool left = false;
    // The drivers whose rows' commit went unanswered (a station's tools may each have one).
    QSet<int> unanswered;
};
