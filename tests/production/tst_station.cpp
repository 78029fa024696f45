// A station of several simulated tools programming into one record. Each tool has its own line:
// a fresh driver is connected whenever the tool asks for one and taken away when it asks for
// that. The record file, read back as CSV, shows what each driver got and where.
#include "csv.h"
#include "frames.h"
#include "productionline.h"
#include "simtool.h"
#include "station.h"
#include "stationrig.h"
#include "timing.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// The values of column `name` in the rows that pass `keep`.
QStringList column(const QVector<QStringList>& rows, const QString& name,
                   const std::function<bool(const QStringList&)>& keep = {}) {
    const int at = rows.first().indexOf(name);
    QStringList out;
    for (int i = 1; i < rows.size(); ++i)
        if (!keep || keep(rows.at(i))) out << rows.at(i).value(at);
    return out;
}

std::function<bool(const QStringList&)> withResult(const QVector<QStringList>& rows, const QString& result) {
    const int at = rows.first().indexOf("result");
    return [at, result](const QStringList& row) { return row.value(at) == result; };
}

QStringList sortedNumerically(QStringList list) {
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return list;
}

const QStringList EightAddresses{"1", "4", "7", "10", "13", "16", "19", "22"};

// The rows of `sql` on the SQLite file at `path`, read outside the program; each row's columns
// joined by '|'.
QStringList query(const QString& path, const QString& sql) {
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "outside");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                while (q.next()) {
                    QStringList columns;
                    for (int i = 0; i < q.record().count(); ++i)
                        columns << q.value(i).toString();
                    rows << columns.join('|');
                }
            }
        }
    }
    QSqlDatabase::removeDatabase("outside");
    return rows;
}

bool isWrite(const QByteArray& f) {
    return f.size() == 8 && quint8(f.at(2)) == frames::CmdParameter && quint8(f.at(4)) < frames::ReadAccess;
}

bool isCurrentWrite(const QByteArray& f) {
    return f.size() == 8 && quint8(f.at(3)) == frames::ParamOutputCurrent && quint8(f.at(4)) < frames::ReadAccess;
}
} // namespace

class TestStation : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing().scaledDown(20)); }
    void cleanup() { setTiming(Timing()); }

    void fourToolsEightDrivers_data() {
        QTest::addColumn<bool>("pullOne");
        QTest::newRow("every tool stays") << false;
        QTest::newRow("a tool pulled mid-write") << true;
    }
    void fourToolsEightDrivers() {
        QFETCH(bool, pullOne);
        Rig rig(4, 8);
        // The third tool is pulled out on its first driver's current write.
        if (pullOne) rig.sims.at(2)->injectFault(SimFault::Unplug, 1, isCurrentWrite);
        Station station(rig.setup);
        QSignalSpy left(&station, &Station::toolLeft);
        QCOMPARE(station.prepare(), QString());
        QCOMPARE(Rig::run(station), QString());

        const QVector<QStringList> rows = rig.rows();
        QVERIFY(rows.size() > 1);
        for (const QStringList& row : rows)
            QCOMPARE(row.size(), rows.first().size());
        const auto passed = withResult(rows, "PASS");
        const auto failed = withResult(rows, "FAIL");
        QCOMPARE(sortedNumerically(column(rows, "dmx address", passed)), EightAddresses);
        QCOMPARE(sortedNumerically(column(rows, "address CH01 read", passed)), EightAddresses);
        QCOMPARE(station.passed(), 8);
        QStringList tools = column(rows, "tool");
        tools.removeDuplicates();
        QVERIFY2(tools.size() > 1, qPrintable(tools.join(' '))); // more than one tool wrote
        // Every driver has its own number.
        QStringList numbers = column(rows, "number");
        QCOMPARE(numbers.removeDuplicates(), 0);
        for (const QString& f : {QString("operator"), QString("program version"), QString("host"), QString("profile sha256")})
            QVERIFY2(!column(rows, f).contains(QString()), qPrintable(f));
        QCOMPARE(column(rows, "operator").first(), QString("Ana"));
        // SHA-256 of "[profile]\n".
        QCOMPARE(column(rows, "profile sha256").first(),
                 QString(QCryptographicHash::hash("[profile]\n", QCryptographicHash::Sha256).toHex()));

        if (!pullOne) {
            QCOMPARE(column(rows, "result", failed), QStringList());
            QCOMPARE(station.toolsGone(), QStringList());
            return;
        }
        QCOMPARE(column(rows, "tool", failed), QStringList{"ttyUSB2"});
        QCOMPARE(column(rows, "failed step", failed), QStringList{"the tool was disconnected at current CH01"});
        QCOMPARE(column(rows, "current CH01 written", failed), QStringList{DriverRecord::NotWritten});
        // Its address went to a driver that passed.
        QVERIFY(column(rows, "dmx address", passed).contains(column(rows, "dmx address", failed).first()));
        QCOMPARE(left.size(), 1);
        QCOMPARE(station.toolsGone(), QStringList{"ttyUSB2"});
        QCOMPARE(station.failed(), 1);
    }

    // Four tools into one SQLite file: the run's addresses are handed out once each from the
    // record's plan, and every row names its tool and its unit.
    void fourToolsIntoOneSqliteFile() {
        Rig rig(4, 8);
        rig.setup.production.recordPath = rig.dir.filePath("record.sqlite");
        QStringList units;
        for (int i = 1; i <= 12; ++i)
            units << QStringLiteral("LX-%1").arg(i);
        rig.setUnits(units);
        Station station(rig.setup);
        QCOMPARE(station.prepare(), QString());
        QCOMPARE(station.runId(), qint64(1));
        QCOMPARE(Rig::run(station), QString());
        QCOMPARE(station.passed(), 8);

        const QString path = rig.setup.production.recordPath;
        QCOMPARE(query(path, "SELECT address FROM drivers WHERE run = 1 AND result = 'PASS' ORDER BY address"),
                 EightAddresses);
        const QStringList rows = query(path, "SELECT number, tool, unit FROM drivers WHERE run = 1");
        QCOMPARE(rows.size(), station.passed() + station.failed());
        QStringList numbers, tools, unitsRecorded;
        for (const QString& row : rows) {
            const QStringList c = row.split('|');
            numbers << c.at(0);
            tools << c.at(1);
            unitsRecorded << c.at(2);
        }
        QCOMPARE(numbers.removeDuplicates(), 0);
        QCOMPARE(unitsRecorded.removeDuplicates(), 0);
        for (const QString& u : unitsRecorded)
            QVERIFY2(units.contains(u), qPrintable(u));
        for (const QString& t : tools)
            QVERIFY2(rig.setup.tools.contains(t), qPrintable(t));
        tools.removeDuplicates();
        QVERIFY2(tools.size() > 1, qPrintable(tools.join(' '))); // more than one tool wrote
        // The run carries the station's trace, and the station closed it when it left.
        QCOMPARE(query(path, "SELECT operator, program_version, profile_sha256 FROM runs WHERE id = 1"),
                 QStringList{"Ana|9.9|" + QCryptographicHash::hash("[profile]\n", QCryptographicHash::Sha256).toHex()});
        QCOMPARE(query(path, "SELECT COUNT(*) FROM runs WHERE id = 1 AND ended IS NOT NULL"), QStringList{"1"});
        QCOMPARE(query(path, "SELECT COUNT(*) FROM claims"), QStringList{"0"});
    }

    // A tool pulled out and plugged in again takes up its cycle; the address of its failed
    // driver is the next one's.
    void aToolComesBack() {
        Rig rig(1, 2);
        SimTool& sim = *rig.sims.at(0);
        sim.injectFault(SimFault::Unplug, 1, isCurrentWrite);
        Station station(rig.setup);
        QSignalSpy back(&station, &Station::toolBack);
        QObject::connect(&station, &Station::toolLeft, [&sim] { sim.setToolPlugged(true); });
        QCOMPARE(station.prepare(), QString());
        QCOMPARE(Rig::run(station), QString());
        const QVector<QStringList> rows = rig.rows();
        QCOMPARE(column(rows, "result"), (QStringList{"FAIL", "PASS", "PASS"}));
        QCOMPARE(column(rows, "dmx address"), (QStringList{"1", "1", "4"}));
        QCOMPARE(column(rows, "number"), (QStringList{"1", "2", "3"}));
        QCOMPARE(back.size(), 1);
        QCOMPARE(station.toolsGone(), QStringList());
    }

    // Labels that a spreadsheet would take for formulas come back from the record as text.
    void formulaLikeUnitsStayText() {
        Rig rig(2, 0);
        rig.setup.operatorName = "=HYPERLINK(\"x\")";
        rig.setUnits({"=1+1", "@SUM(A1)", "+1", "-1", "\tTAB", "plain"});
        Station station(rig.setup);
        QCOMPARE(station.prepare(), QString());
        QCOMPARE(Rig::run(station), QString());
        const QVector<QStringList> rows = rig.rows();
        QCOMPARE(station.passed(), 6); // the run ends with the list
        QCOMPARE(sortedNumerically(column(rows, "dmx address")), (QStringList{"1", "4", "7", "10", "13", "16"}));
        QStringList units = column(rows, "unit");
        QStringList expected{"'=1+1", "'@SUM(A1)", "'+1", "'-1", "'\tTAB", "plain"};
        std::sort(units.begin(), units.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(units, expected);
        QCOMPARE(column(rows, "operator").first(), QString("'=HYPERLINK(\"x\")"));
    }

    // A stop with every tool in the middle of a write: each ends after its exchange in flight,
    // every row is whole, and a driver cut short has a FAIL row that says so.
    void stopWithEveryToolBusy() {
        Rig rig(4, 0);
        // Writes answered a little late, so that every tool is in the middle of one for a while.
        for (auto& s : rig.sims)
            s->injectFault(SimFault::Late, -1, isWrite, 30);
        Station station(rig.setup);
        QSignalSpy ended(&station, &Station::toolEnded);
        QSet<QString> writing;
        QObject::connect(&station, &Station::step, [&](const QString& tool, const QString& text) {
            if (text.startsWith(QLatin1String("Writing"))) writing << tool;
            if (writing.size() == 4) station.requestStop();
        });
        QCOMPARE(station.prepare(), QString());
        QCOMPARE(Rig::run(station), QString());
        QCOMPARE(ended.size(), 4);
        for (const QList<QVariant>& e : ended)
            QCOMPARE(e.at(1).toString(), QString());
        QCOMPARE(writing.size(), 4);
        QFile file(rig.setup.production.recordPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.endsWith("\r\n"));
        int whole = 0;
        const QVector<QStringList> rows = csv::parse(text, &whole);
        QCOMPARE(whole, text.size());
        for (const QStringList& row : rows)
            QCOMPARE(row.size(), rows.first().size());
        const QStringList steps = column(rows, "failed step", withResult(rows, "FAIL"));
        QCOMPARE(steps.size(), 4);
        for (const QString& s : steps)
            QVERIFY2(s.startsWith("stopped at "), qPrintable(s));
    }

    void olderRecordOfOursIsRefusedAndKept() {
        Rig rig(1, 1);
        QStringList columns;
        Station probe(rig.setup);
        for (const ParameterValue& v : probe.valuesFor(1))
            columns << recordColumnName(v);
        const QByteArray older = csv::record(ProductionRecord::header(columns));
        QFile f(rig.setup.production.recordPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(older);
        f.close();
        Station station(rig.setup);
        QVERIFY(station.prepare().contains("choose a new file"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), older);
    }

    // A record continued: numbers go on from its last row, addresses from its highest pass.
    void recordContinued() {
        Rig rig(2, 2);
        {
            Station first(rig.setup);
            QCOMPARE(first.prepare(), QString());
            QCOMPARE(Rig::run(first), QString());
        }
        // A loaded machine may fail a driver of the first run: the next number follows the last
        // one given, the next address the highest that passed.
        const QVector<QStringList> before = rig.rows();
        const int lastNumber = sortedNumerically(column(before, "number")).last().toInt();
        QCOMPARE(sortedNumerically(column(before, "dmx address", withResult(before, "PASS"))), (QStringList{"1", "4"}));
        Station second(rig.setup);
        QCOMPARE(second.prepare(), QString());
        QVERIFY2(second.continuation().contains(QString("the next is driver %1 at address 7").arg(lastNumber + 1)),
                 qPrintable(second.continuation()));
        QCOMPARE(Rig::run(second), QString());
        const QVector<QStringList> rows = rig.rows();
        QCOMPARE(sortedNumerically(column(rows, "dmx address", withResult(rows, "PASS"))),
                 (QStringList{"1", "4", "7", "10"}));
        QStringList numbers = column(rows, "number");
        QCOMPARE(numbers.removeDuplicates(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
