// Faults on the reads the user starts in a model window (its Read buttons), in the three-channel
// and two-channel windows (the multi-channel code, the second channel numbered 2 on the
// two-channel driver) and the single-channel window: the program is started, the
// driver detected and read, the driver's value changed behind the window's back, a value typed,
// and the read meets the fault. For each: the status texts, the buttons held while the read is
// in flight and given back after it, what the widget shows (the driver's new value, or the
// typed one when the read failed: never a made-up value), and the frames on the wire.

#include "frames.h"
#include "readfaults.h"
#include "responsiveness.h"
#include "simprogram.h"
#include "testsupport.h"
#include "texttrail.h"
#include "widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace frames;

Q_DECLARE_METATYPE(SimFault)

namespace {
struct ButtonRead {
    const char* name;
    SimModel model;
    const char* button;
    QStringList held; // buttons disabled while the read is in flight
    QString heldText; // the text the read button shows meanwhile
    QByteArray frame;
    int wait;
    int valueBytes;
    QString startText;
    QString okText;
    QString failText;
    quint8 param; // what the driver holds now, behind the window's back
    quint32 value;
    QString typed;       // "widget=text" the user typed before pressing Read
    QString driverShown; // "widget=text" once the driver's value is read
    int channel = 0;     // the driver's channel the read asks for
    QStringList select;  // "widget=text" choosing that channel, before typing
};

const QVector<ButtonRead>& reads() {
    const QString read = "Read successfully", notRead = "Read failed";
    static const QVector<ButtonRead> table = [&] {
        QVector<ButtonRead> t{
            {"TX3 address mode",
             SimModel::TX3,
             "btnReadPersonality",
             {"btnReadPersonality"},
             "Reading",
             CMDReadAddrMode(),
             10,
             1,
             "Reading operating mode ...",
             read,
             notRead,
             ParamAddressMode,
             1,
             "cbPersonality=Single address",
             "cbPersonality=Multiple address",
             0,
             {}},
            {"TX3 level",
             SimModel::TX3,
             "btnReadRDMFeature",
             {"btnReadRDMFeature"},
             "Reading",
             CMDReadPowerOnLevel(0),
             10,
             1,
             "Reading default level...",
             read,
             notRead,
             ParamPowerOnLevel,
             130,
             "spinDefaultlevel=77",
             "spinDefaultlevel=130",
             0,
             {}},
            {"TX3 address",
             SimModel::TX3,
             "btnReadRDMAddr",
             {"btnReadRDMAddr"},
             "Reading",
             CMDReadDMXAddr(0),
             10,
             2,
             "Reading DMX address...",
             read,
             notRead,
             ParamDmxAddress,
             420,
             "spinBoxAddress=5",
             "spinBoxAddress=420",
             0,
             {}},
            {"TX3 current",
             SimModel::TX3,
             "btnCurrentPrgrammingRead",
             {"btnCurrentPrgrammingRead"},
             "Reading",
             CMDReadCurrentProgramming(0),
             5,
             2,
             "Reading current programming...",
             read,
             notRead,
             ParamOutputCurrent,
             1750,
             "lineEditCurrent=1500",
             "lineEditCurrent=1750",
             0,
             {}},
            {"TX1 level",
             SimModel::TX1,
             "btnReadRDMFeature",
             {"btnReadRDMFeature", "btnWriteRDMFeature"},
             "Read",
             CMDReadPowerOnLevel(0),
             10,
             1,
             "Read DMX512 default level.",
             "Read DMX512 default level successfully.",
             "Read DMX512 default level failed.",
             ParamPowerOnLevel,
             130,
             "spinDefaultlevel=77",
             "spinDefaultlevel=130",
             0,
             {}},
            {"TX1 address",
             SimModel::TX1,
             "btnReadRDMAddr",
             {"btnReadRDMAddr", "btnWriteRDMAddr"},
             "Read",
             CMDReadDMXAddr(0),
             5,
             2,
             "Read DMX512 address.",
             "Read DMX512 address successfully.",
             "Read DMX512 address failed.",
             ParamDmxAddress,
             420,
             "spinBoxAddress=5",
             "spinBoxAddress=420",
             0,
             {}},
            {"TX1 current",
             SimModel::TX1,
             "btnCurrentPrgrammingRead",
             {"btnCurrentPrgrammingRead", "btnCurrentPrgramming"},
             "Read",
             CMDReadCurrentProgramming(0),
             5,
             2,
             "Read programmed current.",
             "Read programmed current successfully.",
             "Read programmed current failed.",
             ParamOutputCurrent,
             1750,
             "lineEditCurrent=1500",
             "lineEditCurrent=1750",
             0,
             {}},
        };
        // The two-channel window runs the three-channel reads; its driver numbers the second
        // channel 2.
        const struct {
            int tx3; // the three-channel read, in the rows above
            const char* name;
            QByteArray frame;
            int channel;
            QStringList select;
        } secondChannel[] = {
            {0, "TX2 address mode", CMDReadAddrMode(), 0, {}},
            {1,
             "TX2 level, CH02",
             CMDReadPowerOnLevel(2),
             2,
             {"cbPersonality=Multiple address", "cbPersonalityChannel=CH02"}},
            {2,
             "TX2 address, CH02",
             CMDReadDMXAddr(2),
             2,
             {"cbPersonality=Multiple address", "cbDeviceAddr=CH02"}},
            {3, "TX2 current, CH02", CMDReadCurrentProgramming(2), 2, {"cbChannel=CH02"}},
        };
        for (const auto& c : secondChannel) {
            ButtonRead r = t.at(c.tx3);
            r.name = c.name;
            r.model = SimModel::TX2;
            r.frame = c.frame;
            r.channel = c.channel;
            r.select = c.select;
            t.append(r);
        }
        return t;
    }();
    return table;
}

int readNamed(const char* name) {
    for (int r = 0; r < reads().size(); ++r)
        if (qstrcmp(reads()[r].name, name) == 0) return r;
    qFatal("no read %s", name);
}
} // namespace

class TestWindowReadFaults : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(faultTiming()); }
    void cleanup() { setTiming(Timing()); }
    void reads_data();
    void reads();
};

void TestWindowReadFaults::reads_data() {
    QTest::addColumn<int>("read");
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("attempts"); // frames sent: the first attempt and any retry
    for (int r = 0; r < ::reads().size(); ++r)
        for (const ReadFault& f : readFaults()) {
            const ReadOutcome outcome = outcomeOf(f.fault, ::reads()[r].valueBytes);
            QTest::addRow("%s, %s", ::reads()[r].name, f.name)
                << r << f.fault
                << (outcome == ReadOutcome::FailsAtOnce || outcome == ReadOutcome::FailsAfterRetry)
                << attemptsOf(outcome);
        }
    // A few outcomes written out, so that a fault in the rule above shows.
    const struct {
        const char* read;
        SimFault fault;
        bool failed;
        int attempts;
    } literal[] = {
        {"TX3 address mode", SimFault::Short, true, 1},     {"TX3 level", SimFault::Garbage, true, 2},
        {"TX3 current", SimFault::WrongFirstByte, true, 2}, {"TX2 current, CH02", SimFault::Split, true, 1},
        {"TX2 address, CH02", SimFault::Late, false, 2},    {"TX1 level", SimFault::Silent, true, 2},
        {"TX1 address", SimFault::Short, true, 1},
    };
    for (const auto& l : literal)
        QTest::addRow("%s, %s, written out", l.read, simFaultName(l.fault))
            << readNamed(l.read) << l.fault << l.failed << l.attempts;
}

void TestWindowReadFaults::reads() {
    QFETCH(int, read);
    QFETCH(SimFault, fault);
    QFETCH(bool, failed);
    QFETCH(int, attempts);
    const ButtonRead& r = ::reads().at(read);

    ScriptedPrompts prompts;
    SimProgram p({{"ttyUSB0", SimPortKind::Tool}}, true, [&](SimTool& t) { t.setDrivers(r.model); });
    Responsiveness loop;
    DriverWindow* window = openReadWindow(p);
    QVERIFY(window);
    QCOMPARE(statusOf(window), QStringLiteral("Read information successfully."));
    enter(window, r.select);
    p.tool.setParam(r.param, r.channel, 0, r.value);
    enter(window, {r.typed});
    injectReadFault(p.tool, fault, r.frame, r.wait);
    p.tool.clearRecords();
    TextTrail trail(window->findChild<QLabel*>(QStringLiteral("labelMsgStatus")), p.link());

    press(window, r.button);
    QStringList held = r.held;
    held.sort();
    QCOMPARE(disabledButtons(window), held);
    QCOMPARE(buttonOf(window, r.button)->text(), r.heldText);
    const QString result = failed ? r.failText : r.okText;
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(window), result, 10000);

    QCOMPARE(trail.texts(), (QStringList{"Read information successfully.", r.startText, result}));
    const QString wrongValue = mismatch(window, {failed ? r.typed : r.driverShown});
    QVERIFY2(wrongValue.isEmpty(), qPrintable(wrongValue));
    QList<QByteArray> frames;
    for (int i = 0; i < attempts; ++i)
        frames << r.frame;
    QCOMPARE(p.tool.hostFrames(), frames);
    QCOMPARE(disabledButtons(window), QStringList());
    QCOMPARE(buttonOf(window, r.button)->text(), QStringLiteral("Read"));
    QVERIFY(prompts.asked.isEmpty());
    QVERIFY2(loop.worstGapMs() < FrozenMs, qPrintable(QString::number(loop.worstGapMs())));
}

QTEST_MAIN(TestWindowReadFaults)
#include "tst_windowreadfaults.moc"
