#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL cluster of its own for a test or a benchmark: made with initdb in a temporary
// folder, listening on 127.0.0.1 at a free port (and a socket in that folder), stopped and
// dropped when this goes. PostgreSQL refuses to run as root, so under root (as in CI) its
// programs run as the user nobody. Its administrator's password is made up here, at random; it
// is written only for initdb, to a file in the cluster's own folder, removed once initdb has run.
class ThrowawayCluster {
public:
    ThrowawayCluster();
    ~ThrowawayCluster();

    // The server programs of the newest PostgreSQL installed, or an empty text.
    static QString serverBin();

    // initdb and start, waiting (bounded) until it accepts connections. `durable` keeps fsync on,
    // for figures that mean something; tests turn it off.
    bool start(QString* error, bool durable = false);
    // pg_ctl start and stop (fast), each waited for within a bound.
    bool resume(QString* error);
    bool halt(QString* error);

    int port() const { return port_; }
    // A connection URL for `role` on `database`, over TCP.
    QString url(const QString& role, const QString& database) const;
    // Runs statements as the administrator on `database`, one by one; the first failure ends it.
    bool admin(const QString& database, const QStringList& statements, QString* error) const;
    // A password made up for a role of the test, and the environment that gives it to libpq.
    static QString madeUpPassword();
    static QProcessEnvironment withPassword(const QString& password);

private:
    bool pgCtl(const QStringList& args, QString* error);
    bool runServerProgram(const QString& program, const QStringList& args, QString* error, int timeoutMs);

    QTemporaryDir dir;
    QString bin;
    QString adminPassword;
    int port_ = 0;
    bool running = false;
    bool durable = false;
};
