// Where production records live: a CSV file or a SQLite database behind one interface, the
// versioned tables in the database, the shared address plan, and the export that hands a run
// over in the CSV record's columns.
#include "csv.h"
#include "csvstore.h"
#include "recordexport.h"
#include "recordstore.h"
#include "recordtarget.h"
#include "schema.h"
#include "sqlconnection.h"
#include "productionrecord.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Three parameter names, matched in number and order by the three value pairs that driver() puts
// into a passed or failed record. A name added here needs a pair added there.
const QStringList Parameters = {"address CH01", "address-mode", "level CH01"};

// The run description shared by the tests, which change single fields in their own copy. Start 1
// with step 3 gives the addresses 1, 4, 7 and so on, the numbers the expected lists below are
// built from.
RunInfo runInfo() {
    RunInfo info;
    info.station = "bench-1";
    // Text a spreadsheet would run as a formula. The database must keep it as typed, while an
    // export must put an apostrophe in front of it; both are checked below.
    info.operatorName = "=cmd|' /C calc'!A0";
    info.programVersion = "0.3";
    info.model = "DRELVO-TX3";
    info.profileSha256 = QString(64, QLatin1Char('a'));
    info.addressStart = 1;
    info.addressStep = 3;
    info.addressSpan = 1;
    info.parameters = Parameters;
    return info;
}

// Empty both for an empty file and for one that cannot be opened, so a test that compares contents
// before and after first checks that it read something.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A driver in the slot it was given; `kind` says how it ended.
DriverRecord driver(const DriverSlot& slot, const QString& kind, int second) {
    // `second` must stay below 60 to give a valid time. It also decides the duration, the label
    // and the tool, so two drivers recorded with different seconds can be told apart in the
    // record.
    DriverRecord r;
    r.time = QDateTime(QDate(2026, 12, 15), QTime(10, 0, second, 250), Qt::UTC);
    r.number = slot.number;
    r.address = slot.address;
    r.model = "DRELVO-TX3";
    r.productIndex = "166";
    r.firmwareBefore = "3";
    r.firmwareAfter = "4";
    r.durationMs = 4000 + second;
    const QString a = QString::number(slot.address);
    if (kind == "pass") {
        r.passed = true;
        // The comma and the quotes inside the value make the CSV writer quote the field and double
        // the inner quotes, so a mistake in either shows in the byte comparison of the exports.
        r.values = {{a, a}, {"Single, \"all\"", "Single, \"all\""}, {"200", "200"}};
    } else if (kind == "fail") {
        // The third value stands for a parameter that was not reached: its first half is the
        // NotWritten marker and its second half is empty. The failed step begins with a minus and
        // holds a comma, so its export needs both the apostrophe and CSV quoting.
        r.values = {{a, a}, {"Single, \"all\"", "Single, \"all\""}, {DriverRecord::NotWritten, {}}};
        r.failedStep = "-no answer at level CH01, again";
    } else { // refused: another model, no slot
        // Starts again from an empty record, which drops the number, address and values set above.
        // A refused driver takes no place in the address plan, so none of the slot may remain in
        // its row.
        r = DriverRecord();
        r.time = QDateTime(QDate(2026, 12, 15), QTime(10, 0, second), Qt::UTC);
        r.model = "DRELVO-TX1";
        r.productIndex = "170";
        r.firmwareBefore = r.firmwareAfter = "2";
        r.refused = true;
        r.failedStep = "another model";
    }
    // Labels as a scanner may type them, formula-like ones among them.
    r.unit = second % 2 ? QStringLiteral("=%1+1").arg(second) : QStringLiteral("LX-%1").arg(second);
    // An odd second gives a formula-like label, an even one a plain label. For example, 11 gives
    // the unit "=11+1" and, as 11 % 3 is 2, the tool /dev/ttyUSB2; 10 gives "LX-10" and
    // /dev/ttyUSB1.
    r.tool = QStringLiteral("/dev/ttyUSB%1").arg(second % 3);
    return r;
}

// Takes a slot (none for a refused driver), records the driver in it and gives the slot back.
std::optional<DriverSlot> record(RecordStore& store, const QString& kind, int second) {
    // The steps a station goes through for one driver: take() holds an address, append() writes
    // the row and ends the hold. The result is empty when either call fails or the plan has no
    // address left; a refused driver yields a default slot, whose address is 0.
    std::optional<DriverSlot> slot;
    if (kind != "refused") {
        const StoreResult taken = store.take(&slot);
        // take() can succeed and still give no slot, when the plan is used up, so the result and
        // the slot are both checked.
        if (!taken.ok() || !slot) return std::nullopt;
    }
    const StoreResult appended = store.append(driver(slot.value_or(DriverSlot{}), kind, second));
    if (!appended.ok()) return std::nullopt;
    return slot.value_or(DriverSlot{});
}

// Runs `sql` on the SQLite file at `path` outside the program, as another tool would.
bool onFile(const QString& path, const QStringList& statements) {
    // Stops at the first statement that fails, since `ok &&` skips the exec calls after it. SQLite
    // creates a file that does not exist yet, which lets the tests build a database from nothing
    // here.
    bool ok = true;
    {
        // The inner block ends the life of the query and of the database handle before
        // removeDatabase() runs. Qt warns that a connection is still in use when a handle outlives
        // it, and the name "outside" has to be free again for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "outside");
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& s : statements)
            ok = ok && q.exec(s);
    }
    QSqlDatabase::removeDatabase("outside");
    return ok;
}

// The first column of the first row, read over a connection of its own. While a store is still
// open on the file this sees just what the store has committed, so the checks below also prove
// that the rows are really written. A failed query or an empty result gives an invalid QVariant,
// which reads as null, 0 or empty text.
QVariant scalar(const QString& path, const QString& sql) {
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "outside");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next()) v = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase("outside");
    return v;
}
} // namespace

// The tests share one temporary folder, removed together with the object, so a test that needs a
// fresh record must pick a file name no other test uses. Qt Test runs the slots in the order they
// are declared, and exportNamesWhatIsMissing relies on that.
class TestRecordStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void targetsAreToldApart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind"); // empty: refused
        QTest::addColumn<QString>("detail"); // what the target holds, or the refusal's start
        QTest::newRow("csv") << "run.csv" << "csv" << "run.csv";
        QTest::newRow("csv in capitals") << "RUN.CSV" << "csv" << "RUN.CSV";
        QTest::newRow("sqlite") << "runs.sqlite" << "sqlite" << "runs.sqlite";
        QTest::newRow("db") << "/var/lib/line/runs.db" << "sqlite" << "/var/lib/line/runs.db";
        // The expected detail is user, host, port, database and options joined by bars, in the
        // order in which the test below puts them together.
        QTest::newRow("postgres") << "postgresql://station@db.line:5433/records?sslmode=verify-full"
                                  << "postgres" << "station|db.line|5433|records|sslmode=verify-full";
        // Parts the URL leaves out come back as empty text, and a missing port as -1.
        QTest::newRow("postgres defaults") << "postgresql:///records" << "postgres" << "||-1|records|";
        // The `host` option is moved into the host field and does not stay among the options, so
        // the last part of the expected detail is empty.
        QTest::newRow("socket folder") << "postgresql://station@/records?host=/run/postgresql" << "postgres"
                                       << "station|/run/postgresql|-1|records|";
        QTest::newRow("password in the URL") << "postgresql://station:hunter2@db/records" << ""
                                             << "A password does not belong in the record's URL";
        QTest::newRow("password as option") << "postgresql://station@db/records?password=x" << ""
                                            << "A password does not belong in the record's URL";
        QTest::newRow("unknown option") << "postgresql://station@db/records?options=-c" << ""
                                        << "The record's URL takes sslmode";
        QTest::newRow("other file") << "run.txt" << ""
                                    << "--record takes FILE.csv, FILE.sqlite, FILE.db or postgresql://";
    }
    void targetsAreToldApart() {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(QString, detail);
        QString error;
        const std::optional<RecordTarget> t = RecordTarget::parse(text, &error);
        if (kind.isEmpty()) {
            QVERIFY(!t);
            QVERIFY2(error.startsWith(detail), qPrintable(error));
            QVERIFY(!error.contains("hunter2")); // a refusal never repeats a password
            return;
        }
        QVERIFY2(t, qPrintable(error));
        // Turns the kind into the word used in the data table, so a mismatch is reported in
        // readable words.
        const QString got = t->kind == RecordTarget::Kind::Csv      ? "csv"
                            : t->kind == RecordTarget::Kind::Sqlite ? "sqlite"
                                                                    : "postgres";
        QCOMPARE(got, kind);
        if (t->kind == RecordTarget::Kind::Postgres)
            QCOMPARE(QStringList({t->user, t->host, QString::number(t->port), t->database, t->options}).join('|'),
                     detail);
        else
            QCOMPARE(t->path, detail);
    }

    void runChoices_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind"); // -1: refused
        QTest::addColumn<qint64>("id");
        QTest::newRow("number") << "12" << int(RunChoice::Kind::Id) << qint64(12);
        QTest::newRow("latest") << "latest" << int(RunChoice::Kind::Latest) << qint64(0);
        QTest::newRow("zero") << "0" << -1 << qint64(0);
        QTest::newRow("negative") << "-3" << -1 << qint64(0);
        // Qt's own number conversion would accept a leading plus, so the parser has to refuse this
        // one itself.
        QTest::newRow("plus") << "+3" << -1 << qint64(0);
        QTest::newRow("word") << "newest" << -1 << qint64(0);
    }
    void runChoices() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(qint64, id);
        const std::optional<RunChoice> c = RunChoice::parse(text);
        // The -1 of the refused rows lies below the enumerators' values, so one comparison covers
        // both outcomes. A refused text leaves nothing more to compare.
        QCOMPARE(c.has_value(), kind >= 0);
        if (!c) return;
        QCOMPARE(int(c->kind), kind);
        QCOMPARE(c->id, id);
    }

    void emptyDatabaseGetsOurTables() {
        const QString path = dir.filePath("new.sqlite");
        QString error;
        // Opening with an empty run choice starts a new run. In an empty file that means the
        // tables are created first and the new run gets the id 1.
        auto store = RecordStore::open(path, runInfo(), {}, &error);
        QVERIFY2(store, qPrintable(error));
        QCOMPARE(store->runId(), qint64(1));
        QCOMPARE(scalar(path, "SELECT version FROM drelvo_schema").toInt(), schema::currentVersion());
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM runs").toInt(), 1);
        QCOMPARE(scalar(path, "SELECT station FROM runs").toString(), QString("bench-1"));
        QCOMPARE(scalar(path, "SELECT operator FROM runs").toString(), runInfo().operatorName);
    }

    void olderVersionOfOursIsUpgradedKeepingItsRows() {
        const QString path = dir.filePath("old.sqlite");
        // Builds a database as version 1 left it: the statements of step 1, then the version row
        // set to 1, then one run of that time. The insert names its columns because `address_span`
        // is not among those of version 1.
        QStringList old = schema::steps(1, schema::Dialect::Sqlite);
        old << "UPDATE drelvo_schema SET version = 1"
            << "INSERT INTO runs (station, operator, program_version, model, profile_sha256, address_start, "
               "address_step, parameters, started, next_number) VALUES ('old', '', '0.2', 'DRELVO-TX3', '', 1, 3, "
               "'address CH01', '2026-12-01T08:00:00.000Z', 1)";
        QVERIFY(onFile(path, old));
        QString error;
        auto store = RecordStore::open(path, runInfo(), {}, &error);
        QVERIFY2(store, qPrintable(error));
        QCOMPARE(scalar(path, "SELECT version FROM drelvo_schema").toInt(), schema::currentVersion());
        QCOMPARE(scalar(path, "SELECT station FROM runs WHERE id = 1").toString(), QString("old"));
        // The old run was inserted without a span; the upgrade gives it 1.
        QCOMPARE(scalar(path, "SELECT address_span FROM runs WHERE id = 1").toInt(), 1);
        // An empty choice does not continue the old run, which keeps id 1; the new one gets id 2.
        QCOMPARE(store->runId(), qint64(2));
        // The upgrade's table serves: the new run's first driver holds its address there.
        QVERIFY(record(*store, "pass", 1));
        // record() took an address and then appended its driver. The append removes the claim that
        // take() had put in the table, so none is left.
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM claims").toInt(), 0);
    }

    void foreignOrNewerDatabaseIsRefusedUntouched_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("foreign") << QStringList{"CREATE TABLE customers (name TEXT)",
                                                "INSERT INTO customers VALUES ('Ada')"}
                                 << "The database holds tables that are not a drelvo record; nothing was changed.";
        // The "2" in the expected text is written out and not taken from schema::currentVersion(),
        // so a new schema version needs this line changed as well.
        QTest::newRow("newer") << (schema::steps(1, schema::Dialect::Sqlite) << "UPDATE drelvo_schema SET version = 99")
                               << "The database holds a record of a newer drelvo (version 99; this one knows up to "
                                  "2); nothing was changed.";
        QTest::newRow("ours with an extra version row")
            << (schema::steps(1, schema::Dialect::Sqlite) << "INSERT INTO drelvo_schema VALUES (1)")
            << "The database holds tables that are not a drelvo record; nothing was changed.";
    }
    void foreignOrNewerDatabaseIsRefusedUntouched() {
        QFETCH(QStringList, statements);
        QFETCH(QString, refusal);
        // The row's name, with spaces turned into hyphens, becomes the file name, so the data rows
        // do not work on one another's database.
        const QString path = dir.filePath(QStringLiteral("%1.db").arg(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(onFile(path, statements));
        const QByteArray before = contents(path);
        QVERIFY(!before.isEmpty());
        QString error;
        QVERIFY(!RecordStore::open(path, runInfo(), {}, &error));
        QVERIFY2(error.startsWith(refusal), qPrintable(error));
        // Comparing the bytes catches changes a query would not show, such as a table created and
        // dropped again or an upgrade half done.
        QCOMPARE(contents(path), before);
        QByteArray exported;
        // The export has to refuse the same files and leave them alone too, although it opens them
        // by another way than a station does.
        QVERIFY(!recordexport::exportRun(path, std::nullopt, recordexport::Format::Csv, &exported).ok());
        QCOMPARE(contents(path), before);
    }

    void fileThatIsNoDatabaseIsRefusedUntouched() {
        const QString path = dir.filePath("notes.db");
        const QByteArray notes = "These are notes, not a database.\n";
        {
            // The block closes the file, and so flushes the text to disk, before the store opens
            // it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(notes);
        }
        QString error;
        QVERIFY(!RecordStore::open(path, runInfo(), {}, &error));
        // The wording is SQLite's own. SQLite looks at a file's header when it first reads from
        // it, so the refusal comes from the first query and not from opening the file.
        QVERIFY2(error.contains("not a database"), qPrintable(error));
        QCOMPARE(contents(path), notes);
    }

    void hostileLabelsAreStoredAsText() {
        const QString path = dir.filePath("hostile.sqlite");
        // Pasted into a statement between single quotes, this text would end the value and drop
        // the table. The tool's name below tries the same with a double quote.
        const QString hostile = "'); DROP TABLE drivers; --";
        QString error;
        RunInfo info = runInfo();
        info.operatorName = hostile;
        auto store = RecordStore::open(path, info, {}, &error);
        QVERIFY2(store, qPrintable(error));
        std::optional<DriverSlot> slot;
        const StoreResult taken = store->take(&slot);
        QVERIFY2(taken.ok() && slot, qPrintable(taken.error));
        DriverRecord r = driver(*slot, "pass", 1);
        r.unit = hostile;
        r.tool = "/dev/ttyUSB0\"; DELETE FROM runs; --";
        QVERIFY(store->append(r).ok());
        QCOMPARE(scalar(path, "SELECT unit FROM drivers").toString(), hostile);
        QCOMPARE(scalar(path, "SELECT tool FROM drivers").toString(), r.tool);
        QCOMPARE(scalar(path, "SELECT operator FROM runs").toString(), hostile);
        // One run left means the DELETE in the tool's name was not carried out, and three value
        // rows mean the driver was stored complete, one row for each parameter.
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM runs").toInt(), 1);
        QCOMPARE(scalar(path, "SELECT COUNT(*) FROM driver_values").toInt(), Parameters.size());
    }

    // The same drivers recorded into a CSV file and into a database, each stopped and continued:
    // the database's export is a station's CSV record of them (its trace too), byte for byte.
    void continuedRunExportsAsTheCsvRecord() {
        const QString csvPath = dir.filePath("same.csv");
        const QString dbPath = dir.filePath("same.sqlite");
        const QString stationPath = dir.filePath("station.csv");
        const QStringList first = {"pass", "fail", "refused", "pass", "pass"};
        const QStringList second = {"pass", "fail", "pass"};
        QString error;
        QList<DriverSlot> csvSlots, dbSlots;
        qint64 run = 0;
        // Just the CSV file of `stationStore` is written with the trace columns. The database
        // store gets no such setting and its export still has to contain them, which is why the
        // export is compared with station.csv and not with same.csv.
        RunInfo traced = runInfo();
        traced.traced = true;
        QList<DriverSlot> stationSlots;
        // Records one driver in the three stores and keeps the slots together: when one store
        // fails, none of the lists grows, so equal positions stay the same driver. The parameter
        // `second` is a number and hides the list of that name outside.
        const auto both = [&](RecordStore& csvStore, RecordStore& dbStore, RecordStore& stationStore,
                              const QString& kind, int second) {
            const auto c = record(csvStore, kind, second);
            const auto d = record(dbStore, kind, second);
            const auto s = record(stationStore, kind, second);
            if (!c || !d || !s) return false;
            csvSlots << *c;
            dbSlots << *d;
            stationSlots << *s;
            return true;
        };
        {
            // The stores close at the end of this block, so the next block really opens the files
            // again and has to find its place from what was written.
            auto csvStore = RecordStore::open(csvPath, runInfo(), {}, &error);
            auto dbStore = RecordStore::open(dbPath, runInfo(), {}, &error);
            auto stationStore = RecordStore::open(stationPath, traced, {}, &error);
            QVERIFY2(csvStore && dbStore && stationStore, qPrintable(error));
            run = dbStore->runId();
            for (int i = 0; i < first.size(); ++i)
                QVERIFY2(both(*csvStore, *dbStore, *stationStore, first.at(i), i), qPrintable(error));
        }
        {
            auto csvStore = RecordStore::open(csvPath, runInfo(), {}, &error);
            // A CSV file is continued by opening it again, but a database would start a new run,
            // so the run's id is given here.
            auto dbStore = RecordStore::open(dbPath, runInfo(), {RunChoice::Kind::Id, run}, &error);
            auto stationStore = RecordStore::open(stationPath, traced, {}, &error);
            QVERIFY2(csvStore && dbStore && stationStore, qPrintable(error));
            QCOMPARE(dbStore->runId(), run);
            // The five rows are those of the first part, with the failed and the refused driver
            // counted.
            QCOMPARE(dbStore->continuation(),
                     QString("Joined run 1 (addresses from 1 in steps of 3): it holds 5 rows so far."));
            for (int i = 0; i < second.size(); ++i)
                QVERIFY2(both(*csvStore, *dbStore, *stationStore, second.at(i), 10 + i), qPrintable(error));
        }
        // A failed driver's address went back to the next one; the refused driver had none.
        QList<int> addresses;
        for (const DriverSlot& s : dbSlots)
            addresses << s.address;
        // Traced: pass 1, fail 4, refused 0, then 4 again, 7, and after reopening 10, fail 13, 13
        // again.
        QCOMPARE(addresses, (QList<int>{1, 4, 0, 4, 7, 10, 13, 13}));
        QCOMPARE(csvSlots.size(), dbSlots.size());
        QCOMPARE(stationSlots.size(), dbSlots.size());
        for (int i = 0; i < csvSlots.size(); ++i) {
            QCOMPARE(csvSlots.at(i).address, dbSlots.at(i).address);
            QCOMPARE(csvSlots.at(i).number, dbSlots.at(i).number);
            QCOMPARE(stationSlots.at(i).address, dbSlots.at(i).address);
            QCOMPARE(stationSlots.at(i).number, dbSlots.at(i).number);
        }

        QByteArray exported;
        // No run is named; the database holds a single one, so that is the run exported.
        const StoreResult r = recordexport::exportRun(dbPath, std::nullopt, recordexport::Format::Csv, &exported);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(exported, contents(stationPath));
        // The trace is there, and text that would be a formula is neutralised.
        QVERIFY(exported.startsWith(
            csv::record(ProductionRecord::header(Parameters, DriverTrace::Columns))));
        const QVector<QStringList> rows = csv::parse(exported);
        QCOMPARE(rows.size(), 1 + first.size() + second.size());
        // One header and eight drivers make nine rows, so the last but one is index 7: the failed
        // driver recorded with second 11.
        const QStringList failed = rows.at(rows.size() - 2); // the second part's failed driver
        // The last columns hold the trace: tool, label, operator, machine, profile and program
        // version. The machine is this computer's host name and not the "bench-1" of runInfo().
        QCOMPARE(failed.mid(failed.size() - DriverTrace::Columns.size()),
                 (QStringList{"/dev/ttyUSB2", "'=11+1", "'=cmd|' /C calc'!A0", QSysInfo::machineHostName(),
                              runInfo().profileSha256, "0.3"}));
        QVERIFY(exported.contains(",\"'-no answer at level CH01, again\","));
        QByteArray fromCsv;
        QVERIFY(recordexport::exportRun(stationPath, std::nullopt, recordexport::Format::Csv, &fromCsv).ok());
        QCOMPARE(fromCsv, exported);

        // The JSON export follows the order of recording, so index 1 is the failed driver and
        // index 2 the refused one. Formula-like text gets its apostrophe here too: the label
        // "=1+1" of second 1 comes out as "'=1+1".
        QByteArray json;
        QVERIFY(recordexport::exportRun(dbPath, run, recordexport::Format::Json, &json).ok());
        const QJsonObject doc = QJsonDocument::fromJson(json).object();
        QCOMPARE(doc.value("run").toInt(), 1);
        const QJsonArray drivers = doc.value("drivers").toArray();
        QCOMPARE(drivers.size(), first.size() + second.size());
        QCOMPARE(drivers.at(1).toObject().value("level CH01 written").toString(), DriverRecord::NotWritten);
        QCOMPARE(drivers.at(2).toObject().value("result").toString(), QString("REFUSED"));
        QCOMPARE(drivers.at(1).toObject().value("unit").toString(), QString("'=1+1"));
    }

    void exportNamesWhatIsMissing_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<qint64>("run"); // 0: none given
        QTest::addColumn<QString>("error");
        // Uses the files same.sqlite and same.csv that continuedRunExportsAsTheCsvRecord left in
        // the shared folder, so that test has to run before this one.
        QTest::newRow("no such run") << "same.sqlite" << qint64(99) << "The record holds no run 99.";
        QTest::newRow("no such file") << "none.sqlite" << qint64(0) << "The record file none.sqlite does not exist.";
        QTest::newRow("run of a csv") << "same.csv" << qint64(1) << "A CSV record has no runs: give no --run.";
    }
    void exportNamesWhatIsMissing() {
        QFETCH(QString, target);
        QFETCH(qint64, run);
        QFETCH(QString, error);
        QByteArray out;
        // The table cannot hold an empty optional, so 0, which is no valid run id, stands for "no
        // run given".
        const StoreResult r = recordexport::exportRun(dir.filePath(target), run ? std::optional<qint64>(run) : std::nullopt,
                                                      recordexport::Format::Csv, &out);
        QVERIFY(!r.ok());
        QCOMPARE(r.error, error);
        QVERIFY(out.isEmpty());
    }

    // Two stations on one file: neither hands out an address the other holds, and the address
    // of a station that died mid-driver goes to the next driver.
    void stationsShareThePlanAndADeadOnesAddressComesBack() {
        const QString path = dir.filePath("shared.sqlite");
        QString error;
        auto a = RecordStore::open(path, runInfo(), {}, &error);
        QVERIFY2(a, qPrintable(error));
        // The second store joins the run the first one has just started, so both draw from one
        // address plan.
        auto b = RecordStore::open(path, runInfo(), {RunChoice::Kind::Latest, 0}, &error);
        QVERIFY2(b, qPrintable(error));
        QCOMPARE(b->runId(), a->runId());
        std::optional<DriverSlot> sa, sb;
        // This slot is not appended, so station a holds address 1 until it leaves, and b has to go
        // past it.
        QVERIFY(a->take(&sa).ok() && sa);
        QVERIFY(b->take(&sb).ok() && sb);
        QCOMPARE(sa->address, 1);
        QCOMPARE(sb->address, 4);
        QCOMPARE(sb->number, 2);
        QVERIFY(b->append(driver(*sb, "pass", 2)).ok());

        // A station whose process is gone left its address held.
        QProcess gone;
        // The claim needs the number of a process that does not exist. QProcess gives 0 for a
        // process that has ended, and in that case 999999999 goes into the row instead.
        gone.start("true", QStringList());
        QVERIFY(gone.waitForFinished(10000));
        const qint64 deadPid = gone.processId() ? gone.processId() : 0;
        // The claim carries this machine's host name, because a station's process can be looked up
        // just on the machine it runs on.
        QVERIFY(onFile(path, {QStringLiteral("INSERT INTO claims VALUES (1, 7, 'dead', '%1', %2, 0, '')")
                                  .arg(QSysInfo::machineHostName())
                                  .arg(deadPid ? deadPid : 999999999)}));
        // One on another machine is left alone: its process cannot be seen from here.
        QVERIFY(onFile(path, {"INSERT INTO claims VALUES (1, 10, 'far', 'other-host', 1, 0, '')"}));
        std::optional<DriverSlot> next;
        QVERIFY(b->take(&next).ok() && next);
        QCOMPARE(next->address, 7);
        QVERIFY(b->take(&next).ok() && next);
        // Address 7 is now held by b itself, which has not appended its driver, and 10 belongs to
        // the other host, so the next one free is 13.
        QCOMPARE(next->address, 13);
        // The run's first station leaves; the run stays open while the second is on it.
        a->leave();
        QVERIFY(scalar(path, "SELECT ended FROM runs").isNull());
        // With b gone no station is left on the run and it gets its end time. The claim of the
        // other host does not keep it open.
        b->leave();
        QVERIFY(!scalar(path, "SELECT ended FROM runs").isNull());
    }

    void joiningAnotherProfilesRunIsRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("model") << "model" << "Run 1 programs DRELVO-TX3 drivers, not DRELVO-TX2.";
        QTest::newRow("profile") << "profile" << "Run 1 was started with another profile";
        QTest::newRow("no run") << "id" << "The record holds no run 5.";
    }
    void joiningAnotherProfilesRunIsRefused() {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        const QString path = dir.filePath(QStringLiteral("join-%1.sqlite").arg(change));
        QString error;
        // Creates run 1 and stays open, so the refusals below are met while another station is on
        // the run.
        auto first = RecordStore::open(path, runInfo(), {}, &error);
        QVERIFY2(first, qPrintable(error));
        RunInfo other = runInfo();
        if (change == "model") other.model = "DRELVO-TX2";
        if (change == "profile") other.profileSha256 = QString(64, QLatin1Char('b'));
        // The record holds run 1 alone, so 5 is an id that cannot be found; the other two rows ask
        // for the right run with a different model or profile.
        const RunChoice choice{RunChoice::Kind::Id, change == "id" ? 5 : 1};
        QVERIFY(!RecordStore::open(path, other, choice, &error));
        QVERIFY2(error.startsWith(refusal), qPrintable(error));
        // Asking to join a run is refused for a CSV file whatever the id, as there are no runs in
        // it to choose from.
        QVERIFY(!RecordStore::open(dir.filePath("join.csv"), runInfo(), choice, &error));
        QCOMPARE(error, QString("A CSV record has no runs to join: it is continued as it is."));
    }

    void planWithoutAddressesLeftGivesNoSlot() {
        RunInfo info = runInfo();
        // From 508 in steps of 3 the plan still has 508 and 511; the next would be 514, which is
        // past its end.
        info.addressStart = 508;
        QString error;
        for (const QString name : {"full.csv", "full.sqlite"}) {
            auto store = RecordStore::open(dir.filePath(name), info, {}, &error);
            QVERIFY2(store, qPrintable(error));
            // The same variable serves the three calls, so on the last one take() must clear the
            // 511 still in it. A plan that is used up is no error: the result is ok and the
            // missing slot tells the station to stop.
            std::optional<DriverSlot> slot;
            QVERIFY(store->take(&slot).ok());
            QCOMPARE(slot->address, 508);
            QVERIFY(store->take(&slot).ok());
            QCOMPARE(slot->address, 511);
            QVERIFY(store->take(&slot).ok());
            QVERIFY2(!slot, qPrintable(name));
        }
    }
};

// Gives the tests a QCoreApplication without a display, which Qt needs to load its SQL driver
// plugins. The .moc file is included below because the class with Q_OBJECT is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
