// The cost of the record to a production cycle: the time to take a driver's address and commit
// its rows (a three-channel driver's values), on a SQLite file and on a PostgreSQL cluster of its
// own on this machine (fsync on), median and worst over 1 000 drivers.
//
//   build/bench/production/bench_recordstore [CYCLE_MS]
//
// With CYCLE_MS (a production cycle's length, e.g. from bench_productioncycle at the pace in
// use), it also says whether both stay under 1 % of it.
#include "recordstore.h"
#include "throwawaycluster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int Drivers = 1000;
// One run holds 512 single-address drivers at most: a new run every so many.
constexpr int PerRun = 500;

const QStringList Parameters = {"address-mode", "level CH01", "level CH02", "level CH03", "address CH01",
                                "current CH01", "current CH02", "current CH03", "ntc-type", "fade"};

RunInfo info() {
    RunInfo i;
    i.station = QStringLiteral("bench");
    i.model = QStringLiteral("DRELVO-TX3");
    i.profileSha256 = QString(64, QLatin1Char('0'));
    i.addressStart = 1;
    i.addressStep = 1;
    i.parameters = Parameters;
    return i;
}

DriverRecord driver(const DriverSlot& slot) {
    DriverRecord r;
    r.time = QDateTime::currentDateTimeUtc();
    r.number = slot.number;
    r.address = slot.address;
    r.model = QStringLiteral("DRELVO-TX3");
    r.productIndex = QStringLiteral("166");
    r.firmwareBefore = r.firmwareAfter = QStringLiteral("3");
    r.unit = QStringLiteral("LX-%1").arg(slot.number, 6, 10, QLatin1Char('0'));
    r.tool = QStringLiteral("/dev/ttyUSB0");
    for (int i = 0; i < Parameters.size(); ++i)
        r.values << DriverRecord::Value{QString::number(i * 7), QString::number(i * 7)};
    r.passed = true;
    r.durationMs = 4200;
    return r;
}

// Milliseconds each driver's take and commit took; empty, with `error` set, on a failure.
QVector<double> measure(const QString& target, QString* error) {
    QVector<double> times;
    std::unique_ptr<RecordStore> store;
    for (int k = 0; k < Drivers; ++k) {
        if (k % PerRun == 0) {
            store.reset();
            store = RecordStore::open(target, info(), {}, error);
            if (!store) return {};
        }
        QElapsedTimer clock;
        clock.start();
        std::optional<DriverSlot> slot;
        StoreResult r = store->take(&slot);
        if (r.ok() && slot) r = store->append(driver(*slot));
        const double ms = clock.nsecsElapsed() / 1e6;
        if (!r.ok() || !slot) {
            *error = r.ok() ? QStringLiteral("the plan ran out of addresses") : r.error;
            return {};
        }
        times << ms;
    }
    return times;
}

void report(QTextStream& out, const QString& name, QVector<double> times, double cycleMs) {
    std::sort(times.begin(), times.end());
    const double median = times.at(times.size() / 2);
    const double worst = times.last();
    // Beside the worst: the worst but one in a hundred. The first driver of a connection prepares
    // the statements the others reuse, and a disk sync now and then takes longer than the rest.
    const double p99 = times.at(times.size() * 99 / 100);
    out << QStringLiteral("%1  median %2 ms  99 %3 ms  worst %4 ms  (%5 drivers)")
               .arg(name.leftJustified(12))
               .arg(median, 0, 'f', 2)
               .arg(p99, 0, 'f', 2)
               .arg(worst, 0, 'f', 2)
               .arg(times.size());
    if (cycleMs > 0)
        out << QStringLiteral("  worst is %1 % of a %2 ms cycle: %3")
                   .arg(100.0 * worst / cycleMs, 0, 'f', 3)
                   .arg(cycleMs)
                   .arg(worst < cycleMs / 100 ? "under 1 %" : "OVER 1 %");
    out << '\n' << Qt::flush;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const double cycleMs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 0;
    QString error;

    QTemporaryDir dir;
    const QVector<double> sqlite = measure(dir.filePath(QStringLiteral("bench.sqlite")), &error);
    if (sqlite.isEmpty()) {
        out << "SQLite: " << error << '\n';
        return 1;
    }
    report(out, QStringLiteral("SQLite"), sqlite, cycleMs);

    ThrowawayCluster cluster;
    const QString password = ThrowawayCluster::madeUpPassword();
    if (!cluster.start(&error, true) ||
        !cluster.admin(QStringLiteral("postgres"),
                       {QStringLiteral("CREATE ROLE bench LOGIN PASSWORD '%1'").arg(password),
                        QStringLiteral("CREATE DATABASE records OWNER bench")},
                       &error)) {
        out << "PostgreSQL: " << error << '\n';
        return 1;
    }
    qputenv("PGPASSWORD", password.toUtf8());
    qputenv("PGPASSFILE", "/dev/null");
    const QVector<double> pg = measure(cluster.url(QStringLiteral("bench"), QStringLiteral("records")), &error);
    if (pg.isEmpty()) {
        out << "PostgreSQL: " << error << '\n';
        return 1;
    }
    report(out, QStringLiteral("PostgreSQL"), pg, cycleMs);
    return 0;
}
