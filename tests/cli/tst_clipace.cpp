// drelvo-cli at the fast pace, in-process on the simulated tool whose drivers take a settle time
// to store a write: the fast pace waits the model table's settle time after each write and
// verifies; a driver slower than that fails the fast read-back, and the command goes on at the
// windows' pace, says so once, and still ends right. The settle command finds the driver's time.

#include "cli.h"
#include "clirun.h"
#include "frames.h"
#include "models.h"
#include "simtool.h"
#include "timing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace frames;

Q_DECLARE_METATYPE(SimModel)

namespace {

QStringList fallbackLines(const QString& err) {
    return err.split('\n').filter(QStringLiteral("windows' pace"));
}

// The drivers on the line take `settleMs` to store a write; within it a read answers the value
// before the write, or nothing.
void settleDrivers(SimTool& tool, int settleMs, bool silent) {
    for (int i = 0; i < tool.driverCount(); ++i) {
        SimDriver d = tool.driver(i);
        d.settleMs = settleMs;
        d.silentWhileSettling = silent;
        tool.setDriver(i, d);
    }
}

// The shortest time between a parameter write and the frame after it on the wire, in ms.
double shortestGapAfterWrite(const SimTool& tool) {
    const QList<SimRecord> records = tool.records();
    double shortest = 1e9;
    for (int i = 0; i < records.size(); ++i) {
        if (!records.at(i).fromHost || !writesParameter(records.at(i).bytes)) continue;
        for (int j = i + 1; j < records.size(); ++j)
            if (records.at(j).fromHost) {
                shortest = qMin(shortest, (records.at(j).atUs - records.at(i).atUs) / 1000.0);
                break;
            }
    }
    return shortest;
}
} // namespace

class TestCliPace : public QObject {
    Q_OBJECT
private slots:
    // The windows' pauses and report delay as they are; only the retry pause is shortened, so
    // that a fallback after an unanswered attempt does not take seconds.
    void init() {
        Timing t;
        t.retryPauseMs = 300;
        setTiming(t);
    }
    void cleanup() { setTiming(Timing()); }

    void fastPaceVerifies_data();
    void fastPaceVerifies();
    void shorterSettleFallsBack_data();
    void shorterSettleFallsBack();
    void produceAtTheFastPace();
    void settleFindsTheDriversTime_data();
    void settleFindsTheDriversTime();
};

void TestCliPace::fastPaceVerifies_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<bool>("silent");
    for (const auto& [name, model] : {std::pair{"tx3", SimModel::TX3}, {"tx2", SimModel::TX2}, {"tx1", SimModel::TX1}})
        for (bool silent : {false, true})
            QTest::addRow("%s, %s while settling", name, silent ? "silent" : "the old value") << model << silent;
}

void TestCliPace::fastPaceVerifies() {
    QFETCH(SimModel, model);
    QFETCH(bool, silent);
    const DriverModel driverModel = driverModelOf(model);
    const int assumed = modelInfo(driverModel).settleMs;
    SimTool tool;
    tool.setDrivers(model);
    // A driver a little quicker than the model table assumes.
    settleDrivers(tool, assumed - 10, silent);
    const QString word = modelInfo(driverModel).word;
    const Result r = runCli(&tool, {"--sim", word, "--pace", "fast", "write", "level=10", "address=20", "current=700"});
    QCOMPARE(r.status, 0);
    QCOMPARE(fallbackLines(r.err), QStringList());
    QVERIFY2(r.out.contains("address CH01  20 (verified)"), qPrintable(r.out));
    QCOMPARE(tool.param(ParamDmxAddress, 0), 20u);
    QCOMPARE(tool.param(ParamPowerOnLevel, 0), 10u);
    // Each write was given the model's settle time before the next frame.
    QVERIFY2(shortestGapAfterWrite(tool) >= assumed, qPrintable(QString::number(shortestGapAfterWrite(tool))));
}

void TestCliPace::shorterSettleFallsBack_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("why");
    // A read within the settle time answers the old value: the read-back differs, and the write
    // is made again at the windows' pace.
    QTest::newRow("old value") << false << false << "level CH01 read back different at the fast pace";
    QTest::newRow("old value, json") << false << true << "level CH01 read back different at the fast pace";
    // It answers nothing: the retry comes at the windows' pace, and so does the rest.
    QTest::newRow("silent") << true << false << "no answer at the fast pace";
    QTest::newRow("silent, json") << true << true << "no answer at the fast pace";
}

void TestCliPace::shorterSettleFallsBack() {
    QFETCH(bool, silent);
    QFETCH(bool, json);
    QFETCH(QString, why);
    SimTool tool;
    // Slower than the model table's 30 ms, quicker than the windows' 200 ms step pause.
    settleDrivers(tool, modelInfo(DriverModel::TX3).settleMs + 60, silent);
    QStringList args{"--sim", "tx3", "--pace", "fast", "write", "level=10", "address=20"};
    if (json) args << "--json";
    const Result r = runCli(&tool, args);
    QCOMPARE(r.status, 0);
    QCOMPARE(fallbackLines(r.err),
             QStringList{"drelvo-cli: " + why + "; the rest of this command goes at the windows' pace"});
    QCOMPARE(tool.param(ParamDmxAddress, 0), 20u);
    QCOMPARE(tool.param(ParamPowerOnLevel, 0), 10u);
    if (!json) {
        QCOMPARE(r.out, QStringLiteral("level CH01    10 (verified)\naddress CH01  20 (verified)\n"));
        return;
    }
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value("result").toString(), QStringLiteral("done"));
    QCOMPARE(o.value("pace-fallback").toString(), why);
}

void TestCliPace::produceAtTheFastPace() {
    QTemporaryDir dir;
    const QString profile = dir.filePath("tx3.ini");
    SimTool tool;
    QCOMPARE(runCli(&tool, {"--sim", "tx3", "save", profile}).status, 0);
    settleDrivers(tool, modelInfo(DriverModel::TX3).settleMs - 10, false);
    tool.clearRecords();
    const QString record = dir.filePath("record.csv");
    const Result r = runCli(&tool, {"--sim", "tx3", "--pace", "fast", "produce", profile, "--model", "tx3",
                                    "--address-start", "1", "--record", record, "--count", "2"});
    QCOMPARE(r.status, 0);
    QCOMPARE(fallbackLines(r.err), QStringList());
    QCOMPARE(r.out, QStringLiteral("passed  2\nfailed  0\n"));
    QVERIFY(shortestGapAfterWrite(tool) >= modelInfo(DriverModel::TX3).settleMs);

    // A driver slower than the table: each driver falls back on its own and still passes. (The
    // run before took its last driver away.)
    tool.setDrivers(SimModel::TX3);
    settleDrivers(tool, modelInfo(DriverModel::TX3).settleMs + 60, false);
    const Result slow = runCli(&tool, {"--sim", "tx3", "--pace", "fast", "produce", profile, "--model", "tx3",
                                       "--address-start", "7", "--record", dir.filePath("slow.csv"), "--count", "2"});
    QCOMPARE(slow.status, 0);
    QCOMPARE(fallbackLines(slow.err).size(), 2);
    QCOMPARE(slow.out, QStringLiteral("passed  2\nfailed  0\n"));
}

void TestCliPace::settleFindsTheDriversTime_data() {
    QTest::addColumn<int>("settleMs");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::newRow("at once") << 0 << false << QStringList() << 0;
    QTest::newRow("40 ms, old value") << 40 << false << QStringList() << 0;
    QTest::newRow("40 ms, silent") << 40 << true << QStringList() << 0;
    QTest::newRow("longer than tried") << 150 << false << QStringList{"--up-to", "50"} << 1;
}

void TestCliPace::settleFindsTheDriversTime() {
    QFETCH(int, settleMs);
    QFETCH(bool, silent);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    SimTool tool;
    tool.setParam(ParamDmxAddress, 0, 0, 17);
    settleDrivers(tool, settleMs, silent);
    const Result r = runCli(&tool, QStringList{"--sim", "tx3", "--json", "settle"} + extra);
    QCOMPARE(r.status, status);
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The driver's own address is back, whatever was found.
    QCOMPARE(tool.param(ParamDmxAddress, 0), 17u);
    QCOMPARE(o.value("address-restored").toBool(), true);
    QCOMPARE(o.value("assumed-ms").toInt(), modelInfo(DriverModel::TX3).settleMs);
    if (status != 0) {
        QVERIFY(!o.contains("settle-ms"));
        QCOMPARE(r.err.split('\n').filter("drelvo-cli: no wait").join(""),
                 QStringLiteral("drelvo-cli: no wait up to 50 ms verified every time"));
        return;
    }
    // Waits grow by 5 ms: the first that verified is the driver's time at most, and only a
    // scheduler's lateness can make a shorter one verify.
    const int found = o.value("settle-ms").toInt(-1);
    QVERIFY2(found >= 0 && found <= settleMs, qPrintable(QString::number(found)));
    QVERIFY2(found > settleMs - 20 || settleMs == 0, qPrintable(QString::number(found)));
}

QTEST_GUILESS_MAIN(TestCliPace)
#include "tst_clipace.moc"
