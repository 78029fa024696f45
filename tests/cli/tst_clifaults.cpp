// drelvo-cli under faults, in-process on the simulated tool: a driver (or the tool) that stays
// silent, refuses, answers garbage or is pulled out at one frame of each command. Each fault is
// named for what it is, ends the command with its exit status, and sends nothing it should not;
// production's record row says the same.

#include "cli.h"
#include "clirun.h"
#include "frames.h"
#include "hexwriter.h"
#include "scratchfile.h"
#include "simtool.h"
#include "timing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace frames;
using Frames = QList<QByteArray>;

Q_DECLARE_METATYPE(SimFault)
Q_DECLARE_METATYPE(SimModel)

namespace {

// The lines drelvo-cli says of itself on standard error (progress lines left out).
QStringList said(const QString& err) { return err.split('\n').filter(QStringLiteral("drelvo-cli:")); }

const QByteArray FlashImage = hexwriter::pattern(1100);

// The application image of 1100 bytes (three blocks) with its information block.
QByteArray flashFile() {
    return hexwriter::dataRecords(0x08004000, FlashImage) +
           hexwriter::dataRecords(0x0800F800, hexwriter::programInfo(1100, 5, 2, 0, 0, 0)) + hexwriter::endOfFile();
}

// The record's last row.
QString lastRow(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> rows = f.readAll().trimmed().split('\n');
    return QString::fromUtf8(rows.last());
}
} // namespace

class TestCliFaults : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing().scaledDown(20)); }
    void cleanup() { setTiming(Timing()); }

    void faultAtOneFrame_data();
    void faultAtOneFrame();
    void lineThatFailsDetection_data();
    void lineThatFailsDetection();
};

void TestCliFaults::faultAtOneFrame_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("target"); // the frame the fault hits, every time it is sent
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // the one line drelvo-cli says, or none
    QTest::addColumn<QString>("kind");    // the JSON output's "failure", or none
    QTest::addColumn<int>("targetSent");  // how often the target frame went on the wire
    QTest::addColumn<QByteArray>("last"); // the last frame on the wire
    QTest::addColumn<QString>("out");     // the plain output, or none to leave it unchecked

    struct Fault {
        const char* name;
        SimFault fault;
        const char* kind;
    };
    const Fault faults[] = {{"silent", SimFault::Silent, "silent"},
                            {"refusing", SimFault::WrongFirstByte, "refused"},
                            {"garbled", SimFault::Garbage, "garbled"},
                            {"pulled", SimFault::Unplug, "vanished"}};
    // What a command says of each fault at `what`: the three failures of an answer, and the loss.
    const auto message = [](const Fault& f, const QString& what, const QString& silent = {}) {
        switch (f.fault) {
        case SimFault::Silent:
            return silent.isEmpty() ? "drelvo-cli: no answer to " + what : "drelvo-cli: " + silent;
        case SimFault::WrongFirstByte:
            return "drelvo-cli: " + what + " was refused";
        case SimFault::Garbage:
            return "drelvo-cli: garbled answer to " + what;
        default:
            return QStringLiteral("drelvo-cli: the tool was disconnected");
        }
    };

    for (const Fault& f : faults) {
        const bool pulled = f.fault == SimFault::Unplug;
        // An exchange is retried once, unless the port went away under it.
        const int sent = pulled ? 1 : 2;

        // A read goes on past a value it could not get, unless the tool is gone.
        QTest::addRow("read, %s", f.name)
            << SimModel::TX3 << false << QStringList{"read", "address"} << CMDReadDMXAddr(1) << f.fault << 1
            << message(f, "the read of address CH02") << f.kind << sent
            << (pulled ? CMDReadDMXAddr(1) : CMDReadDMXAddr(2))
            << (pulled ? QStringLiteral("address CH01  1\naddress CH02  (not read)\naddress CH03  (not read)\n")
                       : QStringLiteral("address CH01  1\naddress CH02  %1\naddress CH03  1\n")
                             .arg(f.fault == SimFault::Silent           ? "(no answer)"
                                  : f.fault == SimFault::WrongFirstByte ? "(refused)"
                                                                        : "(garbled answer)"));
        // A write ends at the value that failed.
        QTest::addRow("write, %s", f.name)
            << SimModel::TX3 << false << QStringList{"write", "level=10", "address=20", "current=900"}
            << CMDWriteAddr(0, 20) << f.fault << 1 << message(f, "the write of address CH01") << f.kind << sent
            << CMDWriteAddr(0, 20) << QStringLiteral("level CH01  10 (verified)\n");
        QTest::addRow("apply, %s", f.name)
            << SimModel::TX1 << false << QStringList{"apply", "PROFILE"} << CMDWriteAddr(0, 77) << f.fault << 1
            << message(f, "the write of address CH01") << f.kind << sent << CMDWriteAddr(0, 77)
            << QStringLiteral("level CH01  40 (verified)\n");
        // Nothing is saved of a read that failed.
        QTest::addRow("save, %s", f.name)
            << SimModel::TX2 << false << QStringList{"save", "SAVED"} << CMDReadDMXAddr(2) << f.fault << 1
            << message(f, "the read of address CH02") << f.kind << sent
            << (pulled ? CMDReadDMXAddr(2) : QByteArray()) << QStringLiteral("profile  SAVED\n");
        // A download has no retry: the block that failed is the last frame.
        QTest::addRow("flash, %s", f.name)
            << SimModel::TX3 << true << QStringList{"flash", "FIRMWARE"} << FlashImage.mid(1024) << f.fault << 1
            << message(f, "the block of block 3 of 3", "the driver did not acknowledge the block of block 3 of 3")
            << f.kind << 1 << FlashImage.mid(1024) << QString();
        // The tool need not answer the dimming frame: a quiet line is no failure.
        QTest::addRow("dim, %s", f.name)
            << SimModel::TX3 << false << QStringList{"dim", "50"} << CMDToolDimming(50) << f.fault
            << (f.fault == SimFault::Silent ? 0 : 1)
            << (f.fault == SimFault::Silent ? QString() : message(f, "the dimming frame"))
            << (f.fault == SimFault::Silent ? QString() : QString(f.kind)) << 1 << CMDToolDimming(50)
            << (f.fault == SimFault::Silent ? QStringLiteral("level  50\n") : QString());
        // Production records the driver as failed where it failed; a lost tool ends the run.
        QTest::addRow("produce, %s", f.name)
            << SimModel::TX3 << false
            << QStringList{"produce", "PROFILE", "--record", "RECORD", "--address-start", "10", "--count", "1"}
            << CMDWriteAddr(0, 10) << f.fault << (pulled ? 1 : 3)
            << (pulled ? QStringLiteral("drelvo-cli: the tool was disconnected") : QString()) << QString() << sent
            // After a failed driver, the line is watched for it to be taken away; not after a loss.
            << (pulled ? CMDWriteAddr(0, 10) : CMDReadProductIndex()) << QString();
    }
}

void TestCliFaults::faultAtOneFrame() {
    QFETCH(SimModel, model);
    QFETCH(bool, boot);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, target);
    QFETCH(SimFault, fault);
    QFETCH(QString, message);
    QFETCH(QString, kind);
    QFETCH(QString, out);
    QTemporaryDir dir;
    const bool produce = args.first() == QLatin1String("produce");
    const QString record = dir.filePath("record.csv");
    const QString saved = dir.filePath("saved.ini");
    QString profile;
    if (produce) {
        // The profile a technician saved from a good driver.
        profile = dir.filePath("tx3.ini");
        SimTool good;
        QCOMPARE(runCli(&good, {"--sim", "tx3", "save", profile}).status, 0);
    } else {
        profile = writeScratchFile(dir, "p.ini", "[General]\nDMX512DefaultLevel=40\nDMX512Address=77\n");
    }
    args.replaceInStrings(QRegularExpression("^PROFILE$"), profile);
    args.replaceInStrings(QRegularExpression("^RECORD$"), record);
    args.replaceInStrings(QRegularExpression("^SAVED$"), saved);
    args.replaceInStrings(QRegularExpression("^FIRMWARE$"), writeScratchFile(dir, "fw.hex", flashFile()));
    out.replace("SAVED", saved);
    const QString word = model == SimModel::TX1 ? "tx1" : model == SimModel::TX2 ? "tx2" : "tx3";

    for (const bool json : {false, true}) {
        SimTool tool;
        tool.setDrivers(model, 1, boot);
        tool.injectFault(fault, -1, [target](const QByteArray& f) { return f == target; });
        const QStringList full = QStringList{"--sim", boot ? "boot" : word} + (json ? QStringList{"--json"} : QStringList{}) + args;
        const Result r = runCli(&tool, full);
        QTEST(r.status, "status");
        QCOMPARE(said(r.err), message.isEmpty() ? QStringList{} : QStringList{message});
        const Frames sent = tool.hostFrames();
        QTEST(int(sent.count(target)), "targetSent");
        QFETCH(QByteArray, last);
        if (!last.isEmpty()) QCOMPARE(sent.last(), last);
        if (fault == SimFault::Unplug) {
            // Nothing after the loss.
            QCOMPARE(sent.indexOf(target), sent.size() - 1);
        }
        if (produce) {
            // The row of the driver: its failed step names the fault and the value.
            const QString row = lastRow(record);
            const QString step = fault == SimFault::Silent           ? "no answer at address CH01"
                                 : fault == SimFault::WrongFirstByte ? "refused at address CH01"
                                 : fault == SimFault::Garbage        ? "garbled answer at address CH01"
                                                                     : "the tool was disconnected at address CH01";
            QVERIFY2(row.contains(step), qPrintable(row));
            QVERIFY2(r.err.contains("FAIL  driver 1, address 10: " + step), qPrintable(r.err));
            QFile::remove(record);
            continue;
        }
        if (!json) {
            if (!out.isEmpty()) QCOMPARE(r.out, out);
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        if (kind.isEmpty()) {
            QVERIFY(!o.contains("failure"));
        } else {
            QCOMPARE(o.value("failure").toString(), kind);
            QCOMPARE(o.value("result").toString(), QStringLiteral("failed"));
        }
        if (fault == SimFault::Unplug && args.first() == QLatin1String("read"))
            QCOMPARE(o.value("not-read").toArray(), (QJsonArray{"address CH02", "address CH03"}));
    }
    if (args.first() == QLatin1String("save")) QVERIFY(!QFile::exists(saved));
}

void TestCliFaults::lineThatFailsDetection_data() {
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Frames>("frames"); // after the tool check

    const Frames both{CMDReadProductIndex(), CMDReadProductIndex(), CMDCheckBootloaderMode(),
                      CMDCheckBootloaderMode()};
    QTest::newRow("silent") << SimFault::Silent << "drelvo-cli: no driver answers" << "silent" << both;
    // A driver that refuses every frame is there: it is not "no driver".
    QTest::newRow("refusing") << SimFault::WrongFirstByte << "drelvo-cli: the product index read was refused"
                              << "refused" << both;
    QTest::newRow("garbled") << SimFault::Garbage << "drelvo-cli: garbled answer to the product index read"
                             << "garbled" << both;
    QTest::newRow("pulled") << SimFault::Unplug << "drelvo-cli: the tool was disconnected" << "vanished"
                            << Frames{CMDReadProductIndex()};
}

void TestCliFaults::lineThatFailsDetection() {
    QFETCH(SimFault, fault);
    QFETCH(QString, message);
    QFETCH(QString, kind);
    QFETCH(Frames, frames);
    const QByteArray check = CMDCheckTool();
    for (const QString command : {"detect", "read"}) {
        SimTool tool;
        // Every frame but the tool check: the tool is there, the driver fails.
        tool.injectFault(fault, -1, [check](const QByteArray& f) { return f != check; });
        const Result r = runCli(&tool, {"--sim", "tx3", "--json", command});
        QCOMPARE(r.status, 1);
        QCOMPARE(said(r.err), QStringList{message});
        QCOMPARE(tool.hostFrames(), Frames{check} + frames);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value("failure").toString(), kind);
        QCOMPARE(o.value("result").toString(), QStringLiteral("failed"));
    }
}

QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_clifaults.moc"
