// Whole production runs on the simulated tool. Drivers are connected when the run asks for the
// next one and taken away when it asks for that, as at a production line; the record file and
// the frames on the wire show what each driver got.
#include "frames.h"
#include "productionline.h"
#include "productionrun.h"
#include "serialport.h"
#include "simtool.h"
#include "timing.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace frames;

// Runs ProductionRun from start to end against a simulated tool. A test queues simulated drivers
// in a Line, builds a run on that Line's port and record path, calls prepare(), and then
// Line::run(), which answers the prompts by swapping drivers in the tool. An empty string from
// either call means there was nothing to refuse or report. Results are then read from the signals
// the Line collected, the rows of the record and the frames the tool received. The enums are
// declared as metatypes so that test tables can carry them.
Q_DECLARE_METATYPE(DriverModel)
Q_DECLARE_METATYPE(SimModel)

namespace {
// One simulated production line with its tool, port, record folder and collected signals. Declare
// it before the ProductionRun that uses it: the run works on its port, and the handlers set up in
// run() point back to it.
struct Line {
    SimTool tool;
    // Built on `tool`, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse, which closes the port's life before the tool's.
    SerialPort link{simBackend(tool)};
    QTemporaryDir dir;
    // The drivers connected one after the other; each is fresh from the factory.
    QList<SimDriver> queue;
    // These grow over the life of the Line. A test that makes a second run clears the summaries
    // first if it wants to compare only the new ones.
    QStringList prompts, refusals, summaries;

    Line() {
        // The line starts with no driver connected; the first arrives when the run prompts for it.
        tool.setDrivers(SimModel::TX3, 0);
        link.openPort(QStringLiteral("ttyUSB0"));
    }

    static SimDriver fresh(SimModel model = SimModel::TX3) { return productionline::fresh(model); }

    QString recordPath() const { return dir.filePath(QStringLiteral("record.csv")); }

    // Runs `setup` to its end, connecting the queued drivers and taking each away when asked.
    QString run(ProductionRun& run) {
        // The handler is called directly inside the emit, so the driver has been swapped by the
        // time the run goes on. The connections last as long as the run object; calling this twice
        // with the same one would collect everything twice.
        QObject::connect(&run, &ProductionRun::prompt, [this, &run](const QString& text) {
            prompts << text;
            // Only this exact text takes a driver away. Any other prompt is answered by connecting
            // the next one, so a changed wording in the run must be changed here too.
            if (text == QLatin1String("Disconnect the driver.")) {
                tool.setDrivers(SimModel::TX3, 0);
            } else if (queue.isEmpty()) {
                // Without this a run with no count, or with a count above the queued drivers,
                // would have no driver coming and no reason to end.
                run.requestStop();
            } else {
                // First makes one slot, then puts the queued driver in it. The TX3 here is only a
                // filler: the queued driver may be a TX2.
                tool.setDrivers(SimModel::TX3, 1);
                tool.setDriver(0, queue.takeFirst());
            }
        });
        QObject::connect(&run, &ProductionRun::refused, [this](const QString& t) { refusals << t; });
        // A driver refused for its model arrives through `refused` and not here, so it leaves no
        // summary.
        QObject::connect(&run, &ProductionRun::driverDone, [this](const DriverRecord& r, const QString& v) {
            summaries << ProductionRun::summary(r, v);
        });
        return run.run();
    }

    QVector<QStringList> rows() const { return productionline::rows(recordPath()); }

    QList<QByteArray> writesOf(quint8 param) const { return productionline::writesOf(tool, param); }
};

// The channel counts from 0, so 0 appears as CH01 in the record's columns; -1 is for a setting
// that belongs to no channel.
ParameterValue value(DriverModel m, const char* name, int channel, int v) {
    return {findParameter(m, QString::fromLatin1(name)), channel, v};
}

// What a profile of `model` would give, in the order a profile gives it.
QVector<ParameterValue> settings(DriverModel model, int addressMode) {
    QVector<ParameterValue> s;
    // TX1 gets no address mode. For the others, 0 gives the driver one address on its first
    // channel and 1 gives each channel its own.
    if (model != DriverModel::TX1) s << value(model, "address-mode", -1, addressMode);
    // The address 1 is only a filler: the run writes the planned address in its place, such as 4
    // for the second driver of a plan from 1 in steps of 3. The order matters, since a failure at
    // one value leaves the later ones unwritten.
    s << value(model, "level", 0, 200) << value(model, "address", 0, 1) << value(model, "current", 0, 1000);
    return s;
}

// Finds a column by its header text, so tests don't depend on how many parameter columns come
// before it. The rows must not be empty, and an unknown name gives -1, which is no valid index for
// at().
int column(const QVector<QStringList>& rows, const QString& name) {
    return rows.first().indexOf(name);
}
} // namespace

class TestProductionRun : public QObject {
    Q_OBJECT
private slots:
    // Called before every test function and every table row, so simulated runs don't wait at full
    // length. The timing is global, which is why cleanup() puts the defaults back, also after a
    // failed test.
    void init() { setTiming(Timing().scaledDown(20)); }
    void cleanup() { setTiming(Timing()); }

    void fiveDriversInSequence() {
        Line line;
        for (int i = 0; i < 5; ++i)
            line.queue << Line::fresh(SimModel::TX3);
        // The setup holds the model, its settings, start address 1 and step 3, and ends with the
        // record path and a count of 5. The empty braces mean no firmware step.
        ProductionRun run(
            line.link,
            {DriverModel::TX3, settings(DriverModel::TX3, 0), 1, 3, true, {}, line.recordPath(), 5});
        QCOMPARE(run.prepare(), QString());
        QCOMPARE(line.run(run), QString());

        QCOMPARE(run.passed(), 5);
        QCOMPARE(run.failed(), 0);
        // In single address mode only channel 0 is written, once for each driver: 1, 4, 7, 10, 13.
        QCOMPARE(line.writesOf(ParamDmxAddress),
                 (QList<QByteArray>{CMDWriteAddr(0, 1), CMDWriteAddr(0, 4), CMDWriteAddr(0, 7),
                                    CMDWriteAddr(0, 10), CMDWriteAddr(0, 13)}));
        const QVector<QStringList> rows = line.rows();
        QCOMPARE(rows.size(), 6);
        for (int k = 1; k <= 5; ++k) {
            QCOMPARE(rows.at(k).at(column(rows, "number")), QString::number(k));
            // Driver k gets 1 + 3 x (k - 1), so driver 5 gets 13. The planned address and the one
            // read back from the driver must agree.
            QCOMPARE(rows.at(k).at(column(rows, "dmx address")), QString::number(1 + 3 * (k - 1)));
            QCOMPARE(rows.at(k).at(column(rows, "address CH01 read")), QString::number(1 + 3 * (k - 1)));
            QCOMPARE(rows.at(k).at(column(rows, "level CH01 read")), QString("200"));
            QCOMPARE(rows.at(k).at(column(rows, "result")), QString("PASS"));
            QCOMPARE(rows.at(k).at(column(rows, "product index")), QString("166"));
        }
        QCOMPARE(line.summaries.last(), QString("PASS  driver 5, address 13"));
        // Every driver was asked for, and taken away before the next.
        QCOMPARE(line.prompts.count("Connect the next driver."), 5);
        QCOMPARE(line.prompts.count("Disconnect the driver."), 5);
    }

    void multipleAddressGivesEveryChannelItsAddress_data() {
        QTest::addColumn<SimModel>("sim");
        QTest::addColumn<DriverModel>("model");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::newRow("tx3") << SimModel::TX3 << DriverModel::TX3
                             << QList<QByteArray>{CMDWriteAddr(0, 10), CMDWriteAddr(1, 11),
                                                  CMDWriteAddr(2, 12), CMDWriteAddr(0, 13),
                                                  CMDWriteAddr(1, 14), CMDWriteAddr(2, 15)};
        // The two-channel driver's second channel is channel number 2.
        QTest::newRow("tx2") << SimModel::TX2 << DriverModel::TX2
                             << QList<QByteArray>{CMDWriteAddr(0, 10), CMDWriteAddr(2, 11),
                                                  CMDWriteAddr(0, 13), CMDWriteAddr(2, 14)};
    }
    void multipleAddressGivesEveryChannelItsAddress() {
        QFETCH(SimModel, sim);
        QFETCH(DriverModel, model);
        QFETCH(QList<QByteArray>, writes);
        Line line;
        line.queue << Line::fresh(sim) << Line::fresh(sim);
        // Starts at 10 in steps of 3 with address mode 1. The step comes from the setup and not
        // from the channel count: a TX2 uses 10 and 11, address 12 stays free, and the next driver
        // starts at 13.
        ProductionRun run(line.link, {model, settings(model, 1), 10, 3, true, {}, line.recordPath(), 2});
        QCOMPARE(run.prepare(), QString());
        QCOMPARE(line.run(run), QString());
        QCOMPARE(run.passed(), 2);
        QCOMPARE(line.writesOf(ParamDmxAddress), writes);
    }

    void driverOfAnotherModelIsRefused() {
        Line line;
        line.queue << Line::fresh(SimModel::TX2) << Line::fresh(SimModel::TX3);
        ProductionRun run(
            line.link,
            {DriverModel::TX3, settings(DriverModel::TX3, 0), 1, 3, true, {}, line.recordPath(), 1});
        QCOMPARE(run.prepare(), QString());
        // The count is 1 but two drivers are queued: the refused one doesn't use up the count, so
        // the run asks for another.
        QCOMPARE(line.run(run), QString());
        QCOMPARE(line.refusals, QStringList{"This is DRELVO-TX2, not a DRELVO-TX3: nothing was written."});
        QCOMPARE(line.writesOf(ParamDmxAddress), QList<QByteArray>{CMDWriteAddr(0, 1)});
        // One level write in total belongs to the TX3, which shows that the TX2 was left
        // untouched.
        QCOMPARE(line.writesOf(ParamPowerOnLevel).size(), 1);
        // The refused driver got no number: the next one is driver 1.
        QCOMPARE(line.summaries, QStringList{"PASS  driver 1, address 1"});
        // The record accounts for it all the same: its model and product index, REFUSED, no number
        // and no address.
        QCOMPARE(line.rows().size(), 3);
        const QStringList refused = line.rows().at(1);
        QCOMPARE(refused.mid(1, 3), (QStringList{"", "DRELVO-TX2", "6029"}));
        QCOMPARE(refused.at(6), QString());
        // Counted from the end, the result comes before the failed step and the duration, whatever
        // number of parameter columns the record has.
        QCOMPARE(refused.at(refused.size() - 3), QString("REFUSED"));
    }

    void failuresAreRecordedWithTheirStep_data() { productionline::failureRows(); }
    void failuresAreRecordedWithTheirStep() {
        QFETCH(QString, fault);
        QFETCH(QString, summary);
        QFETCH(QString, failedStep);
        Line line;
        SimDriver d = Line::fresh();
        // Must come before the driver is queued, because the queue holds a copy and a fault armed
        // later on `d` would not reach it.
        productionline::arm(fault, d, line.tool);
        line.queue << d;
        ProductionRun run(
            line.link,
            {DriverModel::TX3, settings(DriverModel::TX3, 0), 1, 3, true, {}, line.recordPath(), 1});
        QCOMPARE(run.prepare(), QString());
        QCOMPARE(line.run(run), QString());
        QCOMPARE(run.failed(), 1);
        QCOMPARE(run.passed(), 0);
        QCOMPARE(line.summaries, QStringList{summary});
        const QVector<QStringList> rows = line.rows();
        QCOMPARE(rows.at(1).at(column(rows, "result")), QString("FAIL"));
        QCOMPARE(rows.at(1).at(column(rows, "failed step")), failedStep);
        // As written only what the driver acknowledged: a driver that went silent at the current
        // took the values before it, not the one in flight.
        if (fault == QLatin1String("silent from current")) {
            // Relies on the order in settings(), where the address comes before the current. The
            // value in flight is recorded as "not written" and not left blank.
            QCOMPARE(rows.at(1).at(column(rows, "address CH01 written")), QString("1"));
            QCOMPARE(rows.at(1).at(column(rows, "current CH01 written")), QString("not written"));
        }
    }

    // Whatever holds the record, a driver that failed gives its address to the next one, and a
    // database run continued by another station goes on where the plan stands.
    void failedDriversAddressGoesToTheNext_data() {
        QTest::addColumn<QString>("record");
        QTest::newRow("csv") << "record.csv";
        QTest::newRow("sqlite") << "record.sqlite";
    }
    void failedDriversAddressGoesToTheNext() {
        QFETCH(QString, record);
        Line line;
        SimDriver failing = Line::fresh();
        // The driver keeps its level of 255 when 200 is written, so the read-back differs and the
        // driver fails.
        productionline::arm("ignores level", failing, line.tool);
        line.queue << failing << Line::fresh() << Line::fresh();
        const QString path = line.dir.filePath(record);
        ProductionRun run(line.link, {DriverModel::TX3, settings(DriverModel::TX3, 0), 1, 3, true, {}, path, 3});
        QCOMPARE(run.prepare(), QString());
        // A new database numbers its first run 1. A CSV file holds no separate runs, so its id is
        // 0.
        QCOMPARE(run.runId(), record.endsWith(".sqlite") ? qint64(1) : qint64(0));
        QCOMPARE(line.run(run), QString());
        // A failure uses up the driver number but not the address: driver 2 gets address 1 again,
        // and driver 3 gets 1 + 3 = 4.
        QCOMPARE(line.summaries, (QStringList{"FAIL  driver 1, address 1: level CH01 written 200, read back 255",
                                              "PASS  driver 2, address 1", "PASS  driver 3, address 4"}));
        // The rest joins a run by its id, which only a database record has.
        if (!record.endsWith(".sqlite")) return;
        line.queue << Line::fresh();
        ProductionRun joined(line.link, {DriverModel::TX3, settings(DriverModel::TX3, 0), 1, 3, true, {}, path, 1});
        RunStart start;
        start.join = {RunChoice::Kind::Id, 1};
        QCOMPARE(joined.prepare(start), QString());
        // The rows counted include the failed driver: one FAIL and two PASS make 3.
        QCOMPARE(joined.continuation(), QString("Joined run 1 (addresses from 1 in steps of 3): it holds 3 rows so far."));
        line.summaries.clear();
        QCOMPARE(line.run(joined), QString());
        // Number and address both go on from the joined rows: the highest number 3 gives 4, and
        // the highest passed address 4 gives 4 + 3 = 7.
        QCOMPARE(line.summaries, QStringList{"PASS  driver 4, address 7"});
    }

    void recordContinuesAfterAStop() {
        Line line;
        line.queue << Line::fresh(SimModel::TX3) << Line::fresh(SimModel::TX3);
        {
            // No count: the run goes on until it is stopped (here: no driver is left to connect).
            ProductionRun first(
                line.link,
                {DriverModel::TX3, settings(DriverModel::TX3, 0), 1, 3, true, {}, line.recordPath(), 0});
            QCOMPARE(first.prepare(), QString());
            // The third prompt finds the queue empty and stops the run. A requested stop returns
            // an empty string, just like a finished count.
            QCOMPARE(line.run(first), QString());
            QCOMPARE(first.passed(), 2);
        }
        line.queue << Line::fresh(SimModel::TX3);
        line.summaries.clear();
        // Clears what the tool has logged, so that writesOf() below sees only the second run's
        // frames. The CSV record stays as it is.
        line.tool.clearRecords();
        ProductionRun again(
            line.link,
            {DriverModel::TX3, settings(DriverModel::TX3, 0), 1, 3, true, {}, line.recordPath(), 1});
        QCOMPARE(again.prepare(), QString());
        // The setup still says start address 1, but the record decides: the highest passed address
        // 4 plus the step of 3 gives 7.
        QCOMPARE(again.continuation(),
                 QString("The record holds drivers up to 2, the highest address passed 4: the next is driver 3 at address 7."));
        QCOMPARE(line.run(again), QString());
        QCOMPARE(line.summaries, QStringList{"PASS  driver 3, address 7"});
        QCOMPARE(line.writesOf(ParamDmxAddress), QList<QByteArray>{CMDWriteAddr(0, 7)});
        // The header, two rows from the first run and one from the second: the file was continued
        // and not started afresh.
        QCOMPARE(line.rows().size(), 4);
    }

    void refusedBeforeStarting_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("refusalStart");
        QTest::newRow("record folder missing") << "missing/record.csv" << 1 << 5 << "The record file";
        QTest::newRow("addresses past 512")
            << "record.csv" << 500 << 5 << "Only 4 drivers fit: driver 5 would use addresses from 512";
    }
    void refusedBeforeStarting() {
        QFETCH(QString, record);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(QString, refusalStart);
        Line line;
        // A driver in multiple address mode occupies three addresses: 500 + 3 x 4 = 512 does not fit.
        ProductionRun run(line.link, {DriverModel::TX3,
                                      settings(DriverModel::TX3, 1),
                                      start,
                                      3,
                                      true,
                                      {},
                                      line.dir.filePath(record),
                                      count});
        const QString refusal = run.prepare();
        QVERIFY2(refusal.startsWith(refusalStart), qPrintable(refusal));
        // The refusal comes from prepare() alone, before a single frame has gone to the tool.
        QCOMPARE(line.tool.hostFrames(), QList<QByteArray>());
    }

    void firmwareStepOnlyForAnotherVersion_data() {
        QTest::addColumn<int>("driverVersion");
        QTest::addColumn<bool>("updated");
        QTest::newRow("already on the version") << 3 << false;
        QTest::newRow("older version") << 2 << true;
    }
    void firmwareStepOnlyForAnotherVersion() {
        QFETCH(int, driverVersion);
        QFETCH(bool, updated);
        Line line;
        SimDriver d = Line::fresh(SimModel::TX3);
        // Set before the driver is queued, as the queue takes a copy.
        d.firmwareVersion = quint8(driverVersion);
        line.queue << d;
        ProductionSetup::Firmware firmware;
        firmware.image = QByteArray(1024, '\x5a');
        firmware.programInfo = QByteArray(2048, '\xff');
        firmware.programInfo[72] = 0x00, firmware.programInfo[73] = 0x04, firmware.programInfo[74] = 0;
        firmware.programInfo[75] = 0;
        firmware.programInfo[32] = 3;
        // This is compared with the driver's own version: 3 against 3 skips the update, 3 against
        // 2 runs it.
        firmware.version = 3;
        ProductionRun run(line.link, {DriverModel::TX3, settings(DriverModel::TX3, 0), 1, 3, true, firmware,
                                      line.recordPath(), 1});
        QCOMPARE(run.prepare(), QString());
        QCOMPARE(line.run(run), QString());
        // The frame that enters the bootloader serves as the sign of an update: it must be there
        // for version 2 and absent for version 3.
        QCOMPARE(line.tool.hostFrames().contains(CMDEnterBLApp()), updated);
        const QVector<QStringList> rows = line.rows();
        // Holds the version the driver arrived with, so it stays 2 even after a successful update
        // to 3.
        QCOMPARE(rows.at(1).at(column(rows, "firmware before")), QString::number(driverVersion));
        QCOMPARE(rows.at(1).at(column(rows, "result")), QString("PASS"));
        // One erase means that the update went through at the first attempt, without starting
        // over.
        if (updated) QCOMPARE(line.tool.hostFrames().count(CMDEraseFlash()), 1);
    }
};

// Needs no display, since the tests use no GUI. The .moc include after it is required because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProductionRun)
#include "tst_productionrun.moc"
