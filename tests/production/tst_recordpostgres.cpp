// The record on a real PostgreSQL server: a throwaway cluster of the test's own, set up by the
// tables' owner, with stations working under the least-privileged role of docs/record-role.sql.
// Two drelvo-cli processes on simulated tools share one run's address plan; one killed mid-run
// loses nothing committed; the server stopped and started mid-run makes the stations wait and
// go on.
#include "stationrig.h"
#include "throwawaycluster.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString Database = QStringLiteral("records");
const QString Owner = QStringLiteral("drelvo_owner");
const QString StationRole = QStringLiteral("drelvo_station");
// Sixteen three-channel drivers from address 1: 1, 4, ... 46.
const int Drivers = 16;

QList<int> unbrokenAddresses() {
    QList<int> a;
    for (int k = 0; k < Drivers; ++k)
        a << 1 + 3 * k;
    return a;
}

// The statements of an SQL file without its comments, one by one.
QStringList statementsOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
        if (!line.trimmed().startsWith(QLatin1String("--"))) text += line + '\n';
    QStringList out;
    for (const QString& s : text.split(';'))
        if (!s.trimmed().isEmpty()) out << s.trimmed();
    return out;
}

// One drelvo-cli on its own simulated tool.
struct Station_ {
    QProcess process;
    QByteArray err;
    QByteArray out;
    // A test that failed midway leaves no station running behind it.
    ~Station_() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(10000);
    }
    void collect() {
        err += process.readAllStandardError();
        out += process.readAllStandardOutput();
    }
    // The JSON lines it printed: one a driver whose rows were committed.
    QList<QJsonObject> lines() {
        collect();
        QList<QJsonObject> l;
        for (const QByteArray& line : out.split('\n'))
            if (!line.trimmed().isEmpty()) l << QJsonDocument::fromJson(line).object();
        return l;
    }
};
} // namespace

class TestRecordPostgres : public QObject {
    Q_OBJECT

    ThrowawayCluster cluster;
    QTemporaryDir dir;
    QString stationPassword = ThrowawayCluster::madeUpPassword();
    QString ownerPassword = ThrowawayCluster::madeUpPassword();
    QString profile;

    // A station of `tools` simulated tools (one: the single-tool run).
    // `serverGoes`: the server is stopped under the station. Qt's PostgreSQL driver then warns that
    // it cannot free the statements it had prepared on the lost connection (they went with the
    // server's session): a warning that must not abort the station as it aborts a test.
    std::unique_ptr<Station_> station(const QStringList& extra, int count, int tools = 1,
                                      bool serverGoes = false) {
        auto s = std::make_unique<Station_>();
        QProcessEnvironment env = ThrowawayCluster::withPassword(stationPassword);
        if (serverGoes) env.remove(QStringLiteral("QT_FATAL_WARNINGS"));
        s->process.setProcessEnvironment(env);
        s->process.start(
            QStringLiteral(DRELVO_CLI),
            QStringList{"--sim", "tx3", "--json", "produce", profile, "--model", "tx3", "--address-start",
                        "1", "--record", cluster.url(StationRole, Database), "--count", QString::number(count)} +
                (tools > 1 ? QStringList{"--tools", QString::number(tools)} : QStringList()) + extra);
        return s;
    }

    // Waits (bounded) until `done` holds, reading what the stations print meanwhile.
    static bool waitFor(const std::function<bool()>& done, QList<Station_*> stations, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            for (Station_* s : stations) {
                s->process.waitForReadyRead(50);
                s->collect();
            }
            QTest::qWait(50);
        }
        return true;
    }

    static bool finished(Station_& s, int ms) {
        const bool ended = waitFor([&] { return s.process.state() == QProcess::NotRunning; }, {&s}, ms);
        s.collect();
        return ended;
    }

    // The run a station created, from its "run N" line.
    static qint64 runOf(Station_& s) {
        qint64 run = 0;
        waitFor(
            [&] {
                const QRegularExpressionMatch m =
                    QRegularExpression("(?m)^run (\\d+)$").match(QString::fromUtf8(s.err));
                if (m.hasMatch()) run = m.captured(1).toLongLong();
                return run > 0 || s.process.state() == QProcess::NotRunning;
            },
            {&s}, 60000);
        return run;
    }

    // Runs a query as the station's role; the first column of every row.
    QVariantList asStation(const QString& sql, QString* error = nullptr) {
        QVariantList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "station");
            db.setHostName("127.0.0.1");
            db.setPort(cluster.port());
            db.setUserName(StationRole);
            db.setPassword(stationPassword);
            db.setDatabaseName(Database);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql)) {
                    while (q.next())
                        rows << q.value(0);
                } else if (error) {
                    *error = q.lastError().text();
                }
            } else if (error) {
                *error = db.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase("station");
        return rows;
    }

    QList<int> passedAddresses(qint64 run) {
        QList<int> a;
        for (const QVariant& v :
             asStation(QStringLiteral("SELECT address FROM drivers WHERE run = %1 AND result = "
                                      "'PASS' ORDER BY address")
                           .arg(run)))
            a << v.toInt();
        return a;
    }

private slots:
    void initTestCase() {
        if (ThrowawayCluster::serverBin().isEmpty()) {
            if (!qEnvironmentVariableIsEmpty("CI"))
                QFAIL("PostgreSQL is not installed: scripts/install-deps installs it.");
            QSKIP("PostgreSQL is not installed: scripts/install-deps installs it.");
        }
        QString error;
        QVERIFY2(cluster.start(&error), qPrintable(error));
        // The owner of the record's tables, and the stations' role as the documents give it.
        QVERIFY2(
            cluster.admin("postgres",
                          {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(Owner, ownerPassword),
                           QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(Database, Owner)},
                          &error),
            qPrintable(error));
        QProcess init;
        init.setProcessEnvironment(ThrowawayCluster::withPassword(ownerPassword));
        init.start(QStringLiteral(DRELVO_CLI), {"record", "init", "--record", cluster.url(Owner, Database)});
        QVERIFY(init.waitForFinished(60000));
        const QByteArray said = init.readAllStandardError();
        QVERIFY2(init.exitCode() == 0, said.constData());
        QCOMPARE(said, QByteArray("The record postgresql://drelvo_owner@127.0.0.1:") +
                           QByteArray::number(cluster.port()) + "/records holds version 2 of our tables.\n");
        const QStringList grants = statementsOf(QStringLiteral(DRELVO_SOURCE "/docs/record-role.sql"));
        QVERIFY(grants.size() > 3);
        QVERIFY2(cluster.admin(Database,
                               grants + QStringList{QStringLiteral("ALTER ROLE %1 PASSWORD '%2'")
                                                        .arg(StationRole, stationPassword)},
                               &error),
                 qPrintable(error));

        profile = dir.filePath("tx3.ini");
        QProcess save;
        save.start(QStringLiteral(DRELVO_CLI), {"--sim", "tx3", "save", profile});
        QVERIFY(save.waitForFinished(60000));
        QCOMPARE(save.exitCode(), 0);
    }

    void stationRoleChangesNoTable_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("create") << "CREATE TABLE notes (a INTEGER)";
        QTest::newRow("drop") << "DROP TABLE drivers";
        QTest::newRow("alter") << "ALTER TABLE runs ADD COLUMN x INTEGER";
        QTest::newRow("delete a row") << "DELETE FROM drivers";
        QTest::newRow("rewrite a row") << "UPDATE drivers SET result = 'PASS'";
        QTest::newRow("move the version") << "UPDATE drelvo_schema SET version = 1";
    }
    void stationRoleChangesNoTable() {
        QFETCH(QString, sql);
        QString error;
        asStation(sql, &error);
        QVERIFY2(error.contains("permission denied") || error.contains("must be owner"), qPrintable(error));
    }

    // libpq gets the URL's sslmode: a server without TLS is refused when the URL requires it.
    void sslModeOfTheUrlIsHonoured_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("said"); // empty: a refusal naming SSL
        QTest::newRow("require") << "?sslmode=require" << QByteArray();
        // Connected: the record has no run yet.
        QTest::newRow("disable") << "?sslmode=disable"
                                 << QByteArray("drelvo-cli: The record holds no run.\n");
    }
    void sslModeOfTheUrlIsHonoured() {
        QFETCH(QString, query);
        QFETCH(QByteArray, said);
        QProcess p;
        p.setProcessEnvironment(ThrowawayCluster::withPassword(stationPassword));
        p.start(QStringLiteral(DRELVO_CLI),
                {"record", "export", "--record", cluster.url(StationRole, Database) + query});
        QVERIFY(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitCode(), 1);
        if (said.isEmpty()) {
            QVERIFY2(err.contains("cannot be reached") && err.contains("SSL"), err.constData());
            QVERIFY(!err.contains(stationPassword.toUtf8()));
        } else {
            QCOMPARE(err, said);
        }
    }

    void twoStationsProgramOneUnbrokenRun_data() {
        QTest::addColumn<int>("tools");
        QTest::newRow("one tool each") << 1;
        QTest::newRow("four tools each") << 4;
    }
    void twoStationsProgramOneUnbrokenRun() {
        QFETCH(int, tools);
        auto a = station({}, Drivers / 2, tools);
        const qint64 run = runOf(*a);
        QVERIFY2(run > 0, a->err.constData());
        auto b = station({"--join-run", QString::number(run)}, Drivers / 2, tools);
        QVERIFY2(finished(*a, 240000), a->err.constData());
        QVERIFY2(finished(*b, 240000), b->err.constData());
        QVERIFY2(a->process.exitCode() == 0, a->err.constData());
        QVERIFY2(b->process.exitCode() == 0, b->err.constData());
        QVERIFY(b->err.startsWith(QByteArray("Joined run ") + QByteArray::number(run)));
        QCOMPARE(a->lines().size(), Drivers / 2);
        QCOMPARE(b->lines().size(), Drivers / 2);
        for (const QJsonObject& line : a->lines() + b->lines())
            QCOMPARE(qint64(line.value("run").toDouble()), run);
        // The password reached libpq through the environment and went nowhere else.
        for (Station_* s : {a.get(), b.get()})
            QVERIFY(!s->err.contains(stationPassword.toUtf8()) && !s->out.contains(stationPassword.toUtf8()));
        QCOMPARE(passedAddresses(run), unbrokenAddresses());
        if (tools > 1) {
            // Every row of a station names its tool, and more than one tool wrote.
            QStringList used;
            for (const QVariant& v :
                 asStation(QStringLiteral("SELECT DISTINCT tool FROM drivers WHERE run = %1").arg(run)))
                used << v.toString();
            QVERIFY2(!used.contains(QString()) && used.size() > 1, qPrintable(used.join(' ')));
        }
        // The last station to leave closed the run.
        QVERIFY(
            !asStation(QStringLiteral("SELECT ended FROM runs WHERE id = %1").arg(run)).value(0).isNull());
    }

    void killedStationLosesNoRowAndNoAddress() {
        auto a = station({}, Drivers / 2);
        const qint64 run = runOf(*a);
        QVERIFY2(run > 0, a->err.constData());
        auto b = station({"--join-run", QString::number(run)}, Drivers / 2);
        QVERIFY2(waitFor([&] { return a->lines().size() >= 2; }, {a.get(), b.get()}, 120000),
                 a->err.constData());
        a->process.kill(); // SIGKILL, mid-run
        QVERIFY(a->process.waitForFinished(10000));
        const QList<QJsonObject> committed = a->lines();
        QVERIFY2(finished(*b, 240000), b->err.constData());
        QCOMPARE(b->process.exitCode(), 0);
        // Every row the killed station reported is in the record.
        for (const QJsonObject& line : committed)
            QCOMPARE(asStation(QStringLiteral("SELECT address FROM drivers WHERE run = %1 AND number = %2")
                                   .arg(run)
                                   .arg(line.value("number").toInt()))
                         .value(0)
                         .toInt(),
                     line.value("address").toInt());
        // A third station finishes the run: the killed one's address is handed out again.
        const int left = Drivers - passedAddresses(run).size();
        QVERIFY(left > 0);
        auto c = station({"--join-run", "latest"}, left);
        QVERIFY2(finished(*c, 240000), c->err.constData());
        QVERIFY2(c->process.exitCode() == 0, c->err.constData());
        QCOMPARE(passedAddresses(run), unbrokenAddresses());
    }

    void serverStoppedAndStartedMidRun_data() {
        QTest::addColumn<int>("tools");
        QTest::newRow("one tool each") << 1;
        QTest::newRow("four tools each") << 4;
    }
    void serverStoppedAndStartedMidRun() {
        QFETCH(int, tools);
        auto a = station({}, Drivers / 2, tools, true);
        const qint64 run = runOf(*a);
        QVERIFY2(run > 0, a->err.constData());
        auto b = station({"--join-run", QString::number(run)}, Drivers / 2, tools, true);
        QVERIFY(
            waitFor([&] { return a->lines().size() + b->lines().size() >= 3; }, {a.get(), b.get()}, 120000));
        QString error;
        QVERIFY2(cluster.halt(&error), qPrintable(error));
        // A check that fails below leaves the server running for the rows and tests after it.
        bool halted = true;
        auto resumeOnFailure = qScopeGuard([&] {
            QString ignored;
            if (halted) cluster.resume(&ignored);
        });
        // Both stations notice, say so and wait: neither ends, neither programs on.
        const QByteArray away = "cannot be reached";
        // Each notices at its next call on the record: after the driver in flight, however slow
        // the machine (a sanitizer build takes several times longer for a driver).
        QVERIFY2(waitFor([&] { return a->err.contains(away) && b->err.contains(away); }, {a.get(), b.get()},
                         240000),
                 (a->err + "\n---\n" + b->err).constData());
        const int doneWhileAway = a->lines().size() + b->lines().size();
        QTest::qWait(1500);
        QCOMPARE(a->process.state(), QProcess::Running);
        QCOMPARE(b->process.state(), QProcess::Running);
        QCOMPARE(a->lines().size() + b->lines().size(), doneWhileAway);
        halted = false;
        QVERIFY2(cluster.resume(&error), qPrintable(error));
        QVERIFY2(finished(*a, 240000), a->err.constData());
        QVERIFY2(finished(*b, 240000), b->err.constData());
        QVERIFY2(a->process.exitCode() == 0, a->err.constData());
        QVERIFY2(b->process.exitCode() == 0, b->err.constData());
        QVERIFY(a->err.contains("The record can be reached again: production goes on."));
        QCOMPARE(passedAddresses(run), unbrokenAddresses());
    }

    // The production dialog's password goes to the connection in memory: with no password in
    // the environment or a password file, a station given the right one records, and one given a
    // wrong one is refused before any driver, its message without the password.
    void passwordGivenInMemory_data() {
        QTest::addColumn<bool>("right");
        QTest::newRow("right") << true;
        QTest::newRow("wrong") << false;
    }
    void passwordGivenInMemory() {
        QFETCH(bool, right);
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", dir.filePath("no-such-pgpass").toUtf8());
        Rig rig(1, 2);
        rig.setup.production.recordPath = cluster.url(StationRole, Database);
        rig.setup.recordPassword = right ? stationPassword : stationPassword + "x";
        Station station(rig.setup);
        const QString refusal = station.prepare();
        if (!right) {
            QVERIFY2(refusal.contains("password authentication failed"), qPrintable(refusal));
            QVERIFY(!refusal.contains(stationPassword));
            return;
        }
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(Rig::run(station), QString());
        QCOMPARE(station.passed(), 2);
        QCOMPARE(passedAddresses(station.runId()), (QList<int>{1, 4}));
    }
};

QTEST_GUILESS_MAIN(TestRecordPostgres)
#include "tst_recordpostgres.moc"
