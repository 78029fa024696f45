/*
 * Creates a private PostgreSQL server and drives it through the server's own programs, while SQL
 * statements go through Qt's QPSQL driver. start() prepares the folder, the password file and the
 * data directory, picks a port and ends in resume(). The port and the durable flag are kept, so a
 * halted cluster resumes with the same settings. A step that fails returns false and puts its
 * reason in *error, so that pointer must not be null.
 */
#include "throwawaycluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Admin = QStringLiteral("drelvo_admin");

// A port nothing listens on now: the system picks one for a socket bound to port 0.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    // bind() does not tell which port was picked, so getsockname() reads it back. It comes in
    // network byte order: without ntohs(), 5432 (0x1538) would read as 14357 (0x3815) on a
    // little-endian machine. A failure leaves 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool asRoot() {
    return ::geteuid() == 0;
}
} // namespace

ThrowawayCluster::ThrowawayCluster()
    : bin(serverBin())
    , adminPassword(madeUpPassword()) {}

ThrowawayCluster::~ThrowawayCluster() {
    QString ignored;
    // The destructor body runs before the members go, so the server is stopped before `dir`
    // removes the folder under it.
    if (running) halt(&ignored);
}

QString ThrowawayCluster::serverBin() {
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "9" would sort ahead of "16". A name that is no number
    // counts as 0 and goes last.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions)
        if (QFile::exists(root.filePath(v + QStringLiteral("/bin/initdb")))) return root.filePath(v + QStringLiteral("/bin"));
    return {};
}

QString ThrowawayCluster::madeUpPassword() {
    // Both parts hold only letters and digits, so the password needs no quoting in SQL or in a
    // URL.
    return QUuid::createUuid().toString(QUuid::Id128) + QString::number(QRandomGenerator::system()->generate64(), 36);
}

QProcessEnvironment ThrowawayCluster::withPassword(const QString& password) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), password);
    // No password file or service of the machine's user gets in the way.
    env.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/dev/null"));
    env.remove(QStringLiteral("PGSERVICE"));
    return env;
}

bool ThrowawayCluster::runServerProgram(const QString& program, const QStringList& args, QString* error,
                                        int timeoutMs) {
    QProcess p;
    // Error output joins standard output, so the readAll() below carries the program's complaint
    // into *error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = bin + QLatin1Char('/') + program;
    if (asRoot())
        p.start(QStringLiteral("runuser"), QStringList{"-u", "nobody", "--", path} + args);
    else
        p.start(path, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        *error = QStringLiteral("%1 did not finish within %2 s").arg(program).arg(timeoutMs / 1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    *error = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAll()).trimmed());
    return false;
}

bool ThrowawayCluster::pgCtl(const QStringList& args, QString* error) {
    // pg_ctl gives up by itself after 60 s; the outer limit of 90 s leaves it time to report that
    // before it is killed.
    return runServerProgram(QStringLiteral("pg_ctl"), QStringList{"-D", dir.filePath("data"), "-w", "-t", "60"} + args,
                            error, 90000);
}

bool ThrowawayCluster::start(QString* error, bool durableFigures) {
    durable = durableFigures;
    if (bin.isEmpty()) {
        *error = QStringLiteral("No PostgreSQL server is installed (scripts/install-deps installs it).");
        return false;
    }
    if (!dir.isValid()) {
        *error = QStringLiteral("No temporary folder: %1").arg(dir.errorString());
        return false;
    }
    // The temporary folder belongs to root with access for its owner alone, so nobody could not
    // create the data directory in it.
    if (asRoot()) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(QFile::encodeName(dir.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            *error = QStringLiteral("The cluster's folder cannot be handed to the user nobody.");
            return false;
        }
    }
    const QString pwfile = dir.filePath(QStringLiteral("pw"));
    {
        // The inner block closes the file, which flushes the password to disk before initdb reads
        // it.
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly) || f.write(adminPassword.toUtf8()) < 0) {
            *error = QStringLiteral("The administrator's password file cannot be written.");
            return false;
        }
    }
    // Stays null when not running as root, which skips the change of owner; the mode is set in
    // both cases.
    const passwd* nobody = asRoot() ? ::getpwnam("nobody") : nullptr;
    if ((nobody && ::chown(QFile::encodeName(pwfile).constData(), nobody->pw_uid, nobody->pw_gid) != 0) ||
        ::chmod(QFile::encodeName(pwfile).constData(), 0600) != 0) {
        *error = QStringLiteral("The administrator's password file cannot be handed over.");
        return false;
    }
    if (!runServerProgram(QStringLiteral("initdb"),
                          {"-D", dir.filePath("data"), "-U", Admin, "--pwfile", pwfile, "-E", "UTF8",
                           "--auth-local=trust", "--auth-host=scram-sha-256", "--no-instructions"},
                          error, 120000))
        return false;
    QFile::remove(pwfile);
    port_ = freePort();
    return resume(error);
}

bool ThrowawayCluster::resume(QString* error) {
    QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1").arg(port_).arg(dir.path());
    if (!durable) options += QStringLiteral(" -c fsync=off -c synchronous_commit=off");
    // The whole option text goes to pg_ctl as the one argument after -o, and pg_ctl passes it on
    // to the server.
    running = pgCtl({"-l", dir.filePath("log"), "-o", options, "start"}, error);
    return running;
}

bool ThrowawayCluster::halt(QString* error) {
    const bool stopped = pgCtl({"-m", "fast", "stop"}, error);
    // A failed stop leaves `running` set, so the destructor tries once more.
    if (stopped) running = false;
    return stopped;
}

QString ThrowawayCluster::url(const QString& role, const QString& database) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(role).arg(port_).arg(database);
}

bool ThrowawayCluster::admin(const QString& database, const QStringList& statements, QString* error) const {
    bool ok = true;
    // The inner block destroys the query and the connection object before removeDatabase(), which
    // needs the name to be out of use.
    const QString name = QStringLiteral("throwaway-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port_);
        db.setUserName(Admin);
        db.setPassword(adminPassword);
        db.setDatabaseName(database);
        ok = db.open();
        if (!ok) *error = db.lastError().text();
        QSqlQuery q(db);
        for (const QString& s : statements) {
            // A failed open skips the whole list. No transaction is opened here: if the second of
            // three statements fails, the third is not run and the first stays in effect, unless
            // the list opens a transaction itself.
            if (!ok) break;
            ok = q.exec(s);
            if (!ok) *error = QStringLiteral("%1: %2").arg(s, q.lastError().text());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
