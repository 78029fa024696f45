// The production record (CSV rows that survive a stop or a crash, a run continued after its
// last row) and the address plan.
#include "addressplan.h"
#include "csv.h"
#include "productionrecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks three layers, from the CSV text functions through ProductionRecord to AddressPlan. The
// record tests write rows with the driver() helper, read the file back through contents() and
// csv::parse(), and reopen it to see which number and address a continued run would start from.
// The plan tests are plain arithmetic and touch no file. Tests with a matching _data slot run once
// per table row. Each record test works in its own QTemporaryDir, so no state passes from one to
// another.
class TestProductionRecord : public QObject {
    Q_OBJECT

    static QByteArray contents(const QString& path) {
        // Opens the file by a second handle, so a test sees what has left the record's own buffer,
        // even while that record is open. A file that can't be opened gives a null array.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static DriverRecord driver(int number, int address, bool passed) {
        DriverRecord r;
        // The number doubles as the seconds, so rows differ in time and the expected text can be
        // worked out: number 1 gives 10:00:01. It must stay below 60 for a valid QTime.
        r.time = QDateTime(QDate(2026, 12, 15), QTime(10, 0, number), Qt::UTC);
        r.number = number;
        r.model = "DRELVO-TX3";
        r.productIndex = "166";
        r.firmwareBefore = "3";
        r.firmwareAfter = "3";
        r.address = address;
        // One pair of written and read text for each parameter, in column order. The first pair is
        // 1 whatever `address` is, so only the "dmx address" column follows the argument. The
        // comma and quotes in the second make each row exercise the quoting.
        r.values = {{"1", "1"}, {"Multiple, \"all\"", passed ? "Multiple, \"all\"" : "Single"}};
        r.passed = passed;
        r.failedStep = passed ? QString() : "address-mode";
        r.durationMs = 1234;
        return r;
    }

private slots:
    void csvQuotesWhatNeedsIt_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QStringList{"a", "1", ""} << QByteArray("a,1,\r\n");
        QTest::newRow("comma") << QStringList{"a,b"} << QByteArray("\"a,b\"\r\n");
        QTest::newRow("quote") << QStringList{"say \"hi\""} << QByteArray("\"say \"\"hi\"\"\"\r\n");
        QTest::newRow("line break") << QStringList{"two\nlines", "x"} << QByteArray("\"two\nlines\",x\r\n");
        // The degree sign becomes the two UTF-8 bytes C2 B0. The expected literal is split before
        // the C because C is a hex digit and would otherwise be read as part of the escape.
        QTest::newRow("not ascii") << QStringList{"70 °C"}
                                   << QByteArray("70 \xc2\xb0"
                                                 "C\r\n");
    }
    void csvQuotesWhatNeedsIt() {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, line);
        QCOMPARE(csv::record(fields), line);
        // The way back must give exactly one record: the closing line break doesn't start an empty
        // second one, and the empty last field of "a,1," is kept.
        QCOMPARE(csv::parse(line), QVector<QStringList>{fields});
    }

    void csvLeavesOutACutRecord() {
        // The line break inside quotes belongs to its field. The last record has neither a closing
        // quote nor a line end, so it is dropped whole, its complete field f included.
        const QByteArray text = "a,b\r\n\"c\r\nd\",e\r\nf,\"g";
        QCOMPARE(csv::parse(text), (QVector<QStringList>{{"a", "b"}, {"c\r\nd", "e"}}));
    }

    void newRecordHasHeaderAndSyncedRows() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        QString error;
        auto record = ProductionRecord::open(path, {"address", "address-mode"}, &error);
        QVERIFY2(record, qPrintable(error));
        QCOMPARE(record->lastNumber(), 0);
        QVERIFY(record->append(driver(1, 1, true), &error));
        // The row is on the disk while the record is still open: a crash now loses nothing.
        const QVector<QStringList> rows = csv::parse(contents(path));
        QCOMPARE(rows.size(), 2);
        // Seven fixed columns, then a written and a read column for each parameter, then three
        // closing ones: 7 + 2 x 2 + 3 = 14.
        QCOMPARE(rows.at(0),
                 (QStringList{"time", "number", "model", "product index", "firmware before", "firmware after",
                              "dmx address", "address written", "address read", "address-mode written",
                              "address-mode read", "result", "failed step", "duration ms"}));
        QCOMPARE(rows.at(1),
                 (QStringList{"2026-12-15T10:00:01.000Z", "1", "DRELVO-TX3", "166", "3", "3", "1", "1", "1",
                              "Multiple, \"all\"", "Multiple, \"all\"", "PASS", "", "1234"}));
    }

    void reopenedRecordContinuesAfterItsLastRow() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        const QStringList params = {"address", "address-mode"};
        QString error;
        {
            auto record = ProductionRecord::open(path, params, &error);
            QVERIFY(record);
            QVERIFY(record->append(driver(1, 1, true), &error));
            QVERIFY(record->append(driver(2, 4, false), &error));
        }
        auto again = ProductionRecord::open(path, params, &error);
        QVERIFY2(again, qPrintable(error));
        // Both values come from the file alone, as the first record object went out of scope with
        // the block above.
        QCOMPARE(again->lastNumber(), 2);
        QCOMPARE(again->highestPassedAddress(), 1); // driver 2 failed: its address 4 is free
        QVERIFY(again->append(driver(3, 7, true), &error));
        const QVector<QStringList> rows = csv::parse(contents(path));
        QCOMPARE(rows.size(), 4);
        // Row 0 is the header, so row 2 is driver 2. With two parameters the result stands at 7 +
        // 2 x 2 = 11 and the failed step at 12; another parameter would move both.
        QCOMPARE(rows.at(2).at(11), QString("FAIL"));
        QCOMPARE(rows.at(2).at(12), QString("address-mode"));
        QCOMPARE(rows.at(3).at(1), QString("3"));
    }

    // Several tools finish in any order: the rows of numbers 3 and 2 come after 1's the other way
    // round. The record goes on after the highest number, never giving one twice.
    void rowsOutOfOrderContinueAfterTheHighestNumber() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        const QStringList params = {"address"};
        QString error;
        {
            auto record = ProductionRecord::open(path, params, &error);
            QVERIFY(record);
            QVERIFY(record->append(driver(1, 1, true), &error));
            QVERIFY(record->append(driver(3, 7, true), &error));
            QVERIFY(record->append(driver(2, 4, true), &error));
        }
        auto again = ProductionRecord::open(path, params, &error);
        QVERIFY2(again, qPrintable(error));
        // The last row in the file is number 2 with address 4, so taking the last row instead of
        // the maximum would give 2 here and 4 below.
        QCOMPARE(again->lastNumber(), 3);
        QCOMPARE(again->highestPassedAddress(), 7);
    }

    void rowCutByACrashIsPassedOverAndTheNextStartsWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        const QStringList params = {"address"};
        QString error;
        {
            auto record = ProductionRecord::open(path, params, &error);
            QVERIFY(record);
            // A single row numbered 5 shows that the last number is read from the row and is not a
            // count of rows.
            QVERIFY(record->append(driver(5, 13, true), &error));
        }
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            // The tail has an open quote and no line end. A row appended straight after it would
            // be read as part of that quoted field and be lost too.
            f.write("2026-12-15T10:00:06.000Z,6,DRELVO-TX3,166,3,\"3"); // died mid-row
        }
        auto again = ProductionRecord::open(path, params, &error);
        QVERIFY2(again, qPrintable(error));
        // The cut row's number 6 doesn't count as used, so the next driver takes it.
        QCOMPARE(again->lastNumber(), 5);
        QCOMPARE(again->highestPassedAddress(), 13);
        QVERIFY(again->append(driver(6, 16, true), &error));
        const QVector<QStringList> rows = csv::parse(contents(path));
        QCOMPARE(rows.size(), 3); // the header, driver 5, driver 6: the cut row is gone
        QCOMPARE(rows.last().at(1), QString("6"));
        QCOMPARE(rows.last().at(6), QString("16"));
        // driver() supplies two values while this record has one parameter, so this also holds the
        // row to the header's width.
        QCOMPARE(rows.last().size(), ProductionRecord::header(params).size());
    }

    void recordThatCannotServeIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("existing"); // null: create nothing
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("folder missing") << "missing/run.csv" << QByteArray() << "The record file";
        QTest::newRow("a folder") << "." << QByteArray() << "The record file";
        QTest::newRow("other columns") << "run.csv" << QByteArray("time,number\r\n1,2\r\n")
                                       << "The record file run.csv holds another record";
    }
    void recordThatCannotServeIsRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, existing);
        QFETCH(QString, errorStart);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Null and empty differ here: an empty but non-null array would create an empty file.
        if (!existing.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(existing);
        }
        QString error;
        QVERIFY(!ProductionRecord::open(path, {"address"}, &error));
        QVERIFY2(error.startsWith(errorStart), qPrintable(error));
        if (!existing.isNull()) QCOMPARE(contents(path), existing); // left as it was
    }

    void addressPlan_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("address"); // 0: none
        QTest::newRow("first") << 1 << 3 << 3 << 1 << 1;
        QTest::newRow("fifth of three-channel") << 1 << 3 << 3 << 5 << 13;
        // Driver 2 starts at 508 + 2 = 510 and uses 510 to 512, exactly up to the limit. Driver 3
        // would start at 512 and need 514.
        QTest::newRow("last that fits") << 508 << 2 << 3 << 2 << 510;
        QTest::newRow("one past") << 508 << 2 << 3 << 3 << 0;
        QTest::newRow("single address span") << 512 << 0 << 1 << 100 << 512;
        // 1 + 4999 x 1000000 = 4999000001 is more than a 32-bit int holds; the answer must still
        // be no address.
        QTest::newRow("no wrap") << 1 << 1000000 << 1 << 5000 << 0;
        QTest::newRow("driver zero") << 1 << 1 << 1 << 0 << 0;
    }
    void addressPlan() {
        QFETCH(int, start);
        QFETCH(int, step);
        QFETCH(int, span);
        QFETCH(int, k);
        QFETCH(int, address);
        const AddressPlan plan{start, step, span};
        // Zero can stand for "no address" because valid addresses start at 1.
        QCOMPARE(plan.addressOf(k).value_or(0), address);
    }

    void addressPlanRefusesBeforeStarting_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("fits") << 1 << 3 << 3 << 5 << "";
        // A count of 0 means an open-ended run, so there is no last driver to check.
        QTest::newRow("open count") << 1 << 3 << 3 << 0 << "";
        QTest::newRow("start zero") << 0 << 3 << 3 << 1 << "The start address must be from 1 to 512.";
        QTest::newRow("first too wide")
            << 511 << 3 << 3 << 1 << "Driver 1 would use addresses 511 to 513, past 512.";
        // Driver 170 starts at 1 + 169 x 3 = 508 and ends at 510. Driver 171 would start at 511
        // and end at 513.
        QTest::newRow("count too large")
            << 1 << 3 << 3 << 171
            << "Only 170 drivers fit: driver 171 would use addresses from 511, past 512.";
        // Driver 2 would start at 510 + 3 = 513. The message names it, the first that doesn't fit,
        // and not driver 3, the last one asked for.
        QTest::newRow("first misfit named")
            << 510 << 3 << 1 << 3 << "Only 1 driver fits: driver 2 would use addresses from 513, past 512.";
        QTest::newRow("negative step") << 10 << -1 << 1 << 2 << "The address step must not be negative.";
    }
    void addressPlanRefusesBeforeStarting() {
        QFETCH(int, start);
        QFETCH(int, step);
        QFETCH(int, span);
        QFETCH(int, count);
        QFETCH(QString, refusal);
        // The outer parentheses keep the commas in the braces from splitting the macro's
        // arguments. An empty string means the plan is accepted.
        QCOMPARE((AddressPlan{start, step, span}.refusal(count)), refusal);
    }
};

QTEST_GUILESS_MAIN(TestProductionRecord)
#include "tst_productionrecord.moc"
