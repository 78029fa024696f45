// drelvo-cli in-process on the simulated tool: each command's output in both forms, the exit
// statuses, refusals before anything is sent, a read-back difference, a driver that stops
// answering in the middle of a profile, and Ctrl+C between exchanges.

#include "cli.h"
#include "clirun.h"
#include "csv.h"
#include "frames.h"
#include "hexwriter.h"
#include "openfailure.h"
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

// QTest::addColumn and QFETCH carry their values through QMetaType, so an enum used as a column
// type has to be declared here, at global scope and ahead of the data functions. SimPortKind has
// no such declaration, which is why accountWithoutSerialAccess passes it through the table as an
// int.
Q_DECLARE_METATYPE(SimModel)

class TestCli : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each data row,
    // also when a check fails. A test therefore starts on the shortened timing and hands the
    // default Timing() back, whatever happened in between.
    void init() { setTiming(Timing().scaledDown(20)); }
    void cleanup() { setTiming(Timing()); }

    // Qt Test does not run a slot ending in _data as a test of its own: it calls it to fill the
    // table for the slot of the same name, which then runs once per row. A renamed test must keep
    // its pair, or the QFETCH calls find no data.
    void commandOutput_data();
    void commandOutput();
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void helpPerCommand_data();
    void helpPerCommand();
    void noToolOnAnyPort();
    void portThatCannotBeOpened();
    void accountWithoutSerialAccess_data();
    void accountWithoutSerialAccess();
    void readBackDifferenceExitsThree();
    void silentDriverMidApplyNamesTheParameter();
    void saveThenApply();
    void readWithAddon();
    void writeAddonThenReadIt();
    void addonRoundTripChangesNothing();
    void addonReadBackDifference();
    void flashReportsTheBlockThatFailed();
    void stopAfterTheExchangeInFlight();
    void stopDuringARead();
    void wireLog();
    void splitAnswerIsTakenWhole();
    void produce_data();
    void produce();
    void databaseRunJoinedAndExported();
    void produceOnFourTools();
    void stopWithFourTools();
};

// Each row gives the simulated model, whether its driver sits in update mode, the arguments, and
// the exact status, output and frames expected. The JSON texts list their keys alphabetically, the
// order in which QJsonObject keeps them, and are compared as text, so a new key belongs at its
// sorted place.
void TestCli::commandOutput_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<Frames>("frames"); // after the tool check

    const Frames none;
    QTest::newRow("ports") << SimModel::TX3 << false << QStringList{"ports"} << 0 << "ttyUSB0  tool\n"
                           << none;
    QTest::newRow("ports json")
        << SimModel::TX3 << false << QStringList{"--json", "ports"} << 0
        << "{\"ports\":[{\"port\":\"ttyUSB0\",\"status\":\"tool\"}],\"tool\":\"ttyUSB0\"}\n"
        << none;
    // Detection depends on the model: a TX3 is also asked for its firmware version after the
    // product index, whereas a TX2 or TX1 is asked for the product index alone. Rows further down
    // that need a detected driver start with the same frames.
    QTest::newRow("detect")
        << SimModel::TX3 << false << QStringList{"detect"} << 0
        << "port              ttyUSB0\nmode              normal\nmodel             DRELVO-TX3\n"
           "product-index     166 (0x00a6)\nfirmware-version  3\n"
        << Frames{CMDReadProductIndex(), CMDReadFwVersion()};
    QTest::newRow("detect json tx2")
        << SimModel::TX2 << false << QStringList{"--json", "detect"} << 0
        << "{\"mode\":\"normal\",\"model\":\"tx2\",\"port\":\"ttyUSB0\",\"product-index\":6029}\n"
        << Frames{CMDReadProductIndex()};
    // In update mode the product index is asked for twice before the bootloader check settles the
    // matter. The report then has neither model nor product index, just the mode and the port.
    QTest::newRow("detect update mode")
        << SimModel::TX3 << true << QStringList{"--json", "detect"} << 0
        << "{\"mode\":\"update\",\"port\":\"ttyUSB0\"}\n"
        << Frames{CMDReadProductIndex(), CMDReadProductIndex(), CMDCheckBootloaderMode()};
    // Channel numbers on the command line are not the indexes on the wire. The second channel of a
    // TX2 is CH02 to the user but index 2 in the frames, so its two addresses are read with 0 and
    // 2, not with 0 and 1.
    QTest::newRow("read tx2 address") << SimModel::TX2 << false << QStringList{"read", "address"} << 0
                                      << "address CH01  1\naddress CH02  1\n"
                                      << Frames{CMDReadProductIndex(), CMDReadDMXAddr(0), CMDReadDMXAddr(2)};
    // In JSON a value held per channel is an array even when the model has one channel, hence
    // [1200] for the current, while the NTC type belongs to the whole driver and stays a plain
    // number.
    QTest::newRow("read json tx1")
        << SimModel::TX1 << false << QStringList{"--json", "read", "current", "ntc-type"} << 0
        << "{\"model\":\"tx1\",\"result\":\"done\",\"values\":{\"current\":[1200],\"ntc-type\":0}}\n"
        << Frames{CMDReadProductIndex(), CMDReadCurrentProgramming(0), CMDReadNTCType()};
    // The command needs a driver in normal mode. Once the bootloader check has answered, it ends
    // with status 1, prints nothing on standard output and sends no parameter read.
    QTest::newRow("read in update mode")
        << SimModel::TX3 << true << QStringList{"read"} << 1 << ""
        << Frames{CMDReadProductIndex(), CMDReadProductIndex(), CMDCheckBootloaderMode()};
    // Each write is read back before the next one goes out: address 17 is written and read, then
    // level 9. The option --channel 2 turns into wire index 2, as in the TX2 read above.
    QTest::newRow("write tx2 CH02") << SimModel::TX2 << false
                                    << QStringList{"write", "address=17", "level=9", "--channel", "2"} << 0
                                    << "address CH02  17 (verified)\nlevel CH02    9 (verified)\n"
                                    << Frames{CMDReadProductIndex(), CMDWriteAddr(2, 17), CMDReadDMXAddr(2),
                                              CMDWritePowerOnLevel(2, 9), CMDReadPowerOnLevel(2)};
    // A value may be given by its name: multiple goes out as 1, and the JSON reports the number
    // rather than the name. There is no channel key, since the address mode is not held per
    // channel.
    QTest::newRow("write json by value name")
        << SimModel::TX3 << false << QStringList{"--json", "write", "address-mode=multiple"} << 0
        << "{\"result\":\"done\",\"written\":[{\"name\":\"address-mode\","
           "\"value\":1,\"verified\":true}]}\n"
        << Frames{CMDReadProductIndex(), CMDReadFwVersion(), CMDWriteAddrMode(1), CMDReadAddrMode()};
    // The trigger point goes with the whole OTP write, as the window sends it: the NTC type not
    // given is the driver's own, read first.
    QTest::newRow("write no-verify") << SimModel::TX1 << false
                                     << QStringList{"write", "otp-trigger=90", "--no-verify"} << 0
                                     << "otp-trigger  90\n"
                                     << Frames{CMDReadProductIndex(), CMDReadNTCType(), CMDWriteOTP(0, 90),
                                               CMDWriteOTP(1, 100), CMDWriteNTCType(0)};
    // The --model option stands in for the detection, so the tool check is followed by the write
    // and nothing else. The printed line lacks "(verified)", because no driver's answer stands
    // behind it.
    QTest::newRow("write broadcast: no detection, no read-back")
        << SimModel::TX3 << false << QStringList{"--model", "tx3", "write", "--broadcast", "current=1000"}
        << 0 << "current CH01  1000\n"
        << Frames{CMDCurrentProgramming(0, 1000)};
    // Dimming goes through the tool without asking which driver is attached: the level frame
    // follows the tool check directly, with no product index read before it.
    QTest::newRow("dim") << SimModel::TX3 << false << QStringList{"dim", "128"} << 0 << "level  128\n"
                         << Frames{CMDToolDimming(128)};
    QTest::newRow("dim json") << SimModel::TX3 << false << QStringList{"--json", "dim", "0"} << 0
                              << "{\"level\":0}\n"
                              << Frames{CMDToolDimming(0)};
}

// The arguments name neither --sim nor --port, so the run uses the SimTool handed to runCli, with
// one driver of the row's model. The whole list of host frames is compared, not a part of it, so a
// repeated, missing or additional frame fails the row just as a wrong one does.
void TestCli::commandOutput() {
    QFETCH(SimModel, model);
    QFETCH(bool, boot);
    QFETCH(QStringList, args);
    QFETCH(Frames, frames);
    SimTool tool;
    tool.setDrivers(model, 1, boot);
    const Result r = runCli(&tool, args);
    QTEST(r.status, "status");
    QTEST(r.out, "out");
    if (args.contains("ports")) {
        QCOMPARE(tool.hostFrames(), Frames{CMDCheckTool()});
        return;
    }
    // The tool check opens the exchange for each command in the table, so it is put in front here
    // rather than repeated in the rows.
    QCOMPARE(tool.hostFrames(), Frames{CMDCheckTool()} + frames);
}

// Each row pairs a command line with the complete text expected on standard error. Many of the
// values lie one step outside the accepted range, such as address 0 and 513, current 699, level
// 256 and midnight shift 121, so a limit moved by one shows up.
void TestCli::refusedBeforeAnythingIsSent_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    QTest::newRow("no command") << QStringList{} << "drelvo-cli: no command given (see drelvo-cli --help)\n";
    QTest::newRow("unknown command") << QStringList{"frob"}
                                     << "drelvo-cli: unknown command 'frob' (see drelvo-cli --help)\n";
    QTest::newRow("unknown option") << QStringList{"--frob", "detect"}
                                    << "drelvo-cli: Unknown option 'frob'.\n";
    QTest::newRow("unknown simulated model")
        << QStringList{"--sim", "tx9", "detect"}
        << "drelvo-cli: unknown simulated model 'tx9' (tx3, tx2, tx1, boot)\n";
    QTest::newRow("port and sim") << QStringList{"--sim", "tx3", "--port", "/dev/null", "detect"}
                                  << "drelvo-cli: --port and --sim exclude each other\n";
    QTest::newRow("detect with an argument")
        << QStringList{"detect", "x"} << "drelvo-cli: detect takes no arguments\n";
    QTest::newRow("read unknown name") << QStringList{"read", "colour"}
                                       << "drelvo-cli: unknown name 'colour' (see drelvo-cli read --help)\n";
    // The names known to write depend on the model. On a TX1, channels is treated as an unknown
    // name, while counter-2 further down is recognised but refused with a message naming the
    // model. The two cases have different texts on purpose of the reader: one is a name to look
    // up, the other a lack of the driver.
    QTest::newRow("single channel has no channels")
        << QStringList{"--sim", "tx1", "write", "channels=1"}
        << "drelvo-cli: unknown name 'channels' (see drelvo-cli write --help)\n";
    QTest::newRow("address 0") << QStringList{"write", "address=0"}
                               << "drelvo-cli: address takes 1 to 512, not '0'\n";
    // The valid level=3 comes first, and still nothing is sent. This holds the rule that the whole
    // command line is checked before the first write, so a bad value cannot leave a driver half
    // changed.
    QTest::newRow("address 513") << QStringList{"write", "level=3", "address=513"}
                                 << "drelvo-cli: address takes 1 to 512, not '513'\n";
    QTest::newRow("current below") << QStringList{"write", "current=699"}
                                   << "drelvo-cli: current takes 700 to 2000, not '699'\n";
    QTest::newRow("level not a number")
        << QStringList{"write", "level=high"} << "drelvo-cli: level takes 0 to 255, not 'high'\n";
    // The value is a bit mask with one bit per wire index. A TX2 uses the indexes 0 and 2, so 3,
    // which is binary 011, sets bit 1 that belongs to no channel. It is refused although it lies
    // within the 1 to 7 that the message gives.
    QTest::newRow("channels bit of no channel") << QStringList{"--sim", "tx2", "write", "channels=3"}
                                                << "drelvo-cli: channels takes 1 to 7, not '3'\n";
    QTest::newRow("clo level above 100") << QStringList{"write", "clo-level-1=101"}
                                         << "drelvo-cli: clo-level-1 takes 0 to 100, not '101'\n";
    QTest::newRow("a counter set") << QStringList{"write", "counter-1=5"}
                                   << "drelvo-cli: counter-1 takes only 0 (a counter can only be cleared), not '5'\n";
    // The value "0 h" is accepted as zero with its unit, so the refusal here is about the other
    // two counters missing, not about the way the value is written.
    QTest::newRow("one counter of three cleared")
        << QStringList{"write", "counter-1=0 h"}
        << "drelvo-cli: the counters are cleared together: give counter-1=0 counter-2=0 counter-3=0\n";
    QTest::newRow("single channel has no counter 2") << QStringList{"--sim", "tx1", "write", "counter-2=0"}
                                                     << "drelvo-cli: the DRELVO-TX1 has no 'counter-2'\n";
    QTest::newRow("std time past the day") << QStringList{"write", "std-time-1=24:00"}
                                           << "drelvo-cli: std-time-1 takes a time of day HH:MM, not '24:00'\n";
    // The steps of the schedule are part of the names, so a step too many is refused as an unknown
    // name and not as a value out of range.
    QTest::newRow("std step 6") << QStringList{"write", "std-level-6=5"}
                                << "drelvo-cli: unknown name 'std-level-6' (see drelvo-cli write --help)\n";
    QTest::newRow("midnight shift 121") << QStringList{"write", "std-midnight-shift=121 min"}
                                        << "drelvo-cli: std-midnight-shift takes -120 to 120, not '121 min'\n";
    QTest::newRow("std mode unknown") << QStringList{"write", "std-mode=sometimes"}
                                      << "drelvo-cli: std-mode takes disable, fixed-timer, midnight-centric, "
                                         "ratio-rescale, not 'sometimes'\n";
    // A single point cannot be written alone, because the curve goes out whole and the points not
    // given are normally read from the driver first. Many drivers cannot be read at once, so the
    // command asks for the missing values and names the first one, clo-time-1.
    QTest::newRow("broadcast of one curve point")
        << QStringList{"--model", "tx3", "write", "--broadcast", "clo-level-1=70"}
        << "drelvo-cli: a broadcast cannot read the values it does not write: give clo-time-1 too\n";
    // The times are placed on the grid of the schedule's mode. Without std-mode on the command
    // line the mode would have to be read from the driver, which a broadcast cannot do.
    QTest::newRow("broadcast of a time without its mode")
        << QStringList{"--model", "tx3", "write", "--broadcast", "std-time-1=22:00"}
        << "drelvo-cli: a broadcast cannot read the values it does not write: give std-mode too\n";
    QTest::newRow("not name=value") << QStringList{"write", "address"}
                                    << "drelvo-cli: 'address' is not NAME=VALUE\n";
    QTest::newRow("write nothing") << QStringList{"write"}
                                   << "drelvo-cli: write needs NAME=VALUE (see drelvo-cli write --help)\n";
    // The limit follows the model and counts channels as the user does, from 1 without gaps. A TX2
    // therefore takes 1 to 2 here, even though its second channel has index 2 on the wire.
    QTest::newRow("channel 3 of two") << QStringList{"--sim", "tx2", "write", "level=1", "--channel", "3"}
                                      << "drelvo-cli: --channel takes 1 to 2, not '3'\n";
    QTest::newRow("broadcast without model")
        << QStringList{"write", "--broadcast", "level=1"}
        << "drelvo-cli: --broadcast needs --model: many drivers cannot be "
           "detected at once\n";
    QTest::newRow("apply missing file")
        << QStringList{"apply", "/nonexistent/p.ini"}
        << "drelvo-cli: cannot read /nonexistent/p.ini: No such file or directory\n";
    // The target is tried before the driver is read, so a path that cannot be written costs no
    // exchange. The rows with /nonexistent rely on that directory being absent on the machine that
    // runs the tests.
    QTest::newRow("save where nothing can be written")
        << QStringList{"save", "/nonexistent/p.ini"} << "drelvo-cli: cannot write /nonexistent/p.ini\n";
    QTest::newRow("flash missing file")
        << QStringList{"flash", "/nonexistent/f.hex"}
        << "drelvo-cli: cannot read /nonexistent/f.hex: No such file or directory\n";
    QTest::newRow("dim 256") << QStringList{"dim", "256"}
                             << "drelvo-cli: dim takes one LEVEL from 0 to 255\n";
    QTest::newRow("log where nothing can be written")
        << QStringList{"--log", "/nonexistent/wire.log", "detect"}
        << "drelvo-cli: cannot write /nonexistent/wire.log\n";
    QTest::newRow("unknown pace") << QStringList{"--sim", "tx3", "--pace", "slow", "read"}
                                  << "drelvo-cli: --pace takes windows or fast, not 'slow'\n";
    // The fast pace is safe only because every write is read back.
    QTest::newRow("fast without read-back")
        << QStringList{"--sim", "tx3", "--pace", "fast", "write", "level=3", "--no-verify"}
        << "drelvo-cli: --pace fast reads every write back: it does not go with --no-verify\n";
    // The --model option is given so that the general rule for broadcasts is met and the refusal
    // can come from the pace alone.
    QTest::newRow("fast broadcast")
        << QStringList{"--sim", "tx3", "--model", "tx3", "--pace", "fast", "write", "level=3", "--broadcast"}
        << "drelvo-cli: --pace fast reads every write back, which a broadcast cannot\n";
    QTest::newRow("settle beyond its limit") << QStringList{"--sim", "tx3", "settle", "--up-to", "9000"}
                                             << "drelvo-cli: --up-to takes 0 to 5000 ms, not '9000'\n";
}

// Status 2 stands for a command line that is refused, as against 1 for a command that was started
// and failed. The check on records() is stricter than one on the host frames would be: not even
// the tool check may have gone out.
void TestCli::refusedBeforeAnythingIsSent() {
    QFETCH(QStringList, args);
    SimTool tool;
    // The comma joins both calls into the one statement under the if. They run in reverse order
    // because each puts its text in front: {"detect", "x"} first becomes {"tx3", "detect", "x"}
    // and then {"--sim", "tx3", "detect", "x"}. An empty list becomes a lone --sim tx3, still
    // without a command.
    if (!args.contains("--sim")) args.prepend("tx3"), args.prepend("--sim");
    const Result r = runCli(&tool, args);
    QCOMPARE(r.status, 2);
    QTEST(r.err, "err");
    QCOMPARE(r.out, QString());
    QCOMPARE(tool.records().size(), 0);
}

void TestCli::helpPerCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("mentions");
    const QStringList names{"channels", "address-mode", "level",      "address",
                            "current",  "ntc-type",     "otp-trigger"};
    QTest::newRow("read") << "read" << names + QStringList{"--addon"};
    QTest::newRow("write") << "write" << names + QStringList{"--channel", "--broadcast", "--no-verify"};
    QTest::newRow("flash") << "flash" << QStringList{"--bootloader", "FILE.hex"};
    QTest::newRow("dim") << "dim" << QStringList{"LEVEL"};
    QTest::newRow("apply") << "apply" << QStringList{"PROFILE.ini"};
}

// Help counts as a success: it goes to standard output with status 0, leaves standard error empty
// and does not touch the tool.
void TestCli::helpPerCommand() {
    QFETCH(QString, command);
    QFETCH(QStringList, mentions);
    SimTool tool;
    const Result r = runCli(&tool, {"--sim", "tx3", command, "--help"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.err, QString());
    // Each entry must stand after two spaces and before one, as in a list of names. So "address"
    // is not satisfied by "address-mode", nor by a mention in the middle of a sentence.
    for (const QString& m : mentions)
        QVERIFY2(r.out.contains(QStringLiteral("  %1 ").arg(m)), qPrintable(m));
    QCOMPARE(tool.records().size(), 0);
}

void TestCli::noToolOnAnyPort() {
    SimTool tool;
    // One port gives no answer and the other gives a wrong one. An answer alone must not be taken
    // for the tool, whose own reply to the check is 01, as wireLog shows.
    tool.setPorts({{"ttyS0", SimPortKind::Silent}, {"ttyS1", SimPortKind::AnswersZero}});
    const Result r = runCli(&tool, {"--sim", "tx3", "detect"});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QStringLiteral("drelvo-cli: no port with the tool found (see drelvo-cli ports)\n"));
    // Each port gets the check exactly once: neither silence nor a wrong answer leads to a second
    // try. This is compared before the listing below is run on the same tool.
    QCOMPARE(tool.writesTo("ttyS0"), Frames{CMDCheckTool()});
    QCOMPARE(tool.writesTo("ttyS1"), Frames{CMDCheckTool()});

    const Result listing = runCli(&tool, {"--sim", "tx3", "ports"});
    QCOMPARE(listing.status, 1);
    QCOMPARE(listing.out, QStringLiteral("ttyS0  no tool\nttyS1  no tool\n"));
}

// Without a SimTool and with --port, the run goes to the system's own ports, so this test depends
// on the path not existing. The status is 1 rather than 2, since the command line itself is valid.
void TestCli::portThatCannotBeOpened() {
    const Result r = runCli(nullptr, {"--port", "/nonexistent/ttyUSB9", "detect"});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QStringLiteral("drelvo-cli: cannot open /nonexistent/ttyUSB9: no such device\n"));
}

// The rows cross two reasons for a refused port, access through a group or none but root's, with
// the commands detect and ports, and with the tool found on another port or not. The lists advised
// and notAdvised keep the two kinds of advice apart: advice to join a group must not appear where
// joining one would not help.
void TestCli::accountWithoutSerialAccess_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("toolPlugged");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("firstLine"); // of standard error; the advice follows it
    QTest::addColumn<QStringList>("advised");
    QTest::addColumn<QStringList>("notAdvised");
    // The account name is taken from loginName(), so the expected command fits whoever runs the
    // tests. The line break after it makes sure that nothing follows the name in the command to be
    // copied.
    const QStringList group{"group \"dialout\"", "sudo usermod -aG dialout " + loginName() + "\n",
                            "log out and log in again", "takes effect at the next login"};
    const QStringList root{"/dev/ttyS0 is owned by root and no group may use it, so joining a group would not help",
                           "log out and log in again"};
    const QString groupDenied = "permission denied; serial access is granted by the group dialout";
    const QString rootDenied = "permission denied; it is owned by root and no group may use it";
    const QString mayNot = "Your user account may not open /dev/ttyS0, so the tool can not be found.";
    // The + binds tighter than <<, so the reason is appended to the text before it enters the row.
    // With detect the failure comes first and the sentence about the account belongs to the advice
    // after it; with ports that sentence is itself the first line.
    QTest::newRow("detect, group") << int(SimPortKind::NoAccess) << false << "detect" << 1
                                   << "drelvo-cli: no port with the tool found; /dev/ttyS0 exists but cannot be "
                                      "opened: " + groupDenied
                                   << (QStringList{mayNot} + group) << QStringList{"owned by root"};
    QTest::newRow("detect, root only") << int(SimPortKind::RootOnly) << false << "detect" << 1
                                       << "drelvo-cli: no port with the tool found; /dev/ttyS0 exists but cannot "
                                          "be opened: " + rootDenied
                                       << (QStringList{mayNot} + root) << QStringList{"usermod", "\"dialout\". "};
    QTest::newRow("ports, group") << int(SimPortKind::NoAccess) << false << "ports" << 1 << mayNot
                                  << group << QStringList{"owned by root"};
    QTest::newRow("ports, root only") << int(SimPortKind::RootOnly) << false << "ports" << 1 << mayNot << root
                                      << QStringList{"usermod"};
    // Once the tool answers on another port, the refused one does not matter.
    QTest::newRow("detect, tool found") << int(SimPortKind::NoAccess) << true << "detect" << 0 << QString()
                                        << QStringList{} << QStringList{"may not open", "usermod"};
    QTest::newRow("ports, tool found") << int(SimPortKind::NoAccess) << true << "ports" << 0 << QString()
                                       << QStringList{} << QStringList{"may not open", "usermod"};
}

void TestCli::accountWithoutSerialAccess() {
    QFETCH(int, kind);
    QFETCH(bool, toolPlugged);
    QFETCH(QString, command);
    QFETCH(int, status);
    QFETCH(QString, firstLine);
    QFETCH(QStringList, advised);
    QFETCH(QStringList, notAdvised);
    SimTool tool;
    // The port with the tool is listed in each row, and setToolPlugged decides whether the tool
    // can be found there. The refused port comes first, so the rows with the tool plugged in also
    // show that the search goes on past it.
    tool.setPorts({{"ttyS0", SimPortKind(kind)}, {"ttyUSB0", SimPortKind::Tool}});
    tool.setToolPlugged(toolPlugged);
    const Result r = runCli(&tool, {"--sim", "tx3", command});
    QCOMPARE(r.status, status);
    // An empty first line in the table means that it is not compared. These are the rows where the
    // tool is found, and there the texts that must be absent carry the test.
    if (!firstLine.isEmpty()) QCOMPARE(r.err.section('\n', 0, 0), firstLine);
    for (const QString& text : advised)
        QVERIFY2(r.err.contains(text), qPrintable(QStringLiteral("lacks '%1' in:\n%2").arg(text, r.err)));
    for (const QString& text : notAdvised)
        QVERIFY2(!r.err.contains(text), qPrintable(QStringLiteral("has '%1' in:\n%2").arg(text, r.err)));
    // The listing names the refused device with its reason.
    if (command == QLatin1String("ports"))
        QVERIFY2(r.out.contains(QRegularExpression("^ttyS0 +cannot open: permission denied; ")), qPrintable(r.out));
    // Nothing is sent to a port that did not open.
    QVERIFY(tool.writesTo("ttyS0").isEmpty());
}

void TestCli::readBackDifferenceExitsThree() {
    SimTool tool;
    // The driver is taken out as a copy, so the changes count only after setDriver puts it back.
    // It drops writes of the address but still holds 7, which makes the read-back a valid answer
    // with another value than the 300 written.
    SimDriver d = tool.driver();
    d.ignoresWrites << ParamDmxAddress;
    d.params[SimDriver::key(ParamDmxAddress, 0, 0)] = 7;
    tool.setDriver(0, d);
    const Result r =
        runCli(&tool, {"--sim", "tx3", "--json", "write", "level=5", "address=300", "current=900"});
    // A difference has its own status, 3, so that a script can tell a driver that kept another
    // value from one that did not answer, which gives 1. The level verified before it stays in the
    // written list, and the address appears under "at" and not there.
    QCOMPARE(r.status, 3);
    QCOMPARE(r.err, QStringLiteral("drelvo-cli: address CH01 read back 7, written 300\n"));
    QCOMPARE(r.out,
             QStringLiteral("{\"at\":{\"channel\":1,\"name\":\"address\",\"value\":300},\"read-back\":7,"
                            "\"result\":\"differs\",\"written\":[{\"channel\":1,\"name\":\"level\","
                            "\"value\":5,\"verified\":true}]}\n"));
    // The run ends at the first difference: the current, which comes after the address, is not
    // written any more.
    QVERIFY(!tool.hostFrames().contains(CMDCurrentProgramming(0, 900)));
}

void TestCli::silentDriverMidApplyNamesTheParameter() {
    QTemporaryDir dir;
    const QString profile = writeScratchFile(
        dir, "p.ini", "[General]\nDMX512DefaultLevel=40\nDMX512Address=77\nCurrentProgramming=900\n");
    SimTool tool;
    tool.setDrivers(SimModel::TX1);
    const QByteArray addressWrite = CMDWriteAddr(0, 77);
    // The predicate holds its own copy of the frame and silences just the write of the address.
    // The fault has to last beyond one frame, because the write is sent a second time when no
    // answer comes.
    tool.injectFault(SimFault::Silent, -1, [addressWrite](const QByteArray& f) { return f == addressWrite; });
    const Result r = runCli(&tool, {"--sim", "tx1", "apply", profile});
    QCOMPARE(r.status, 1);
    // Standard error may hold further lines, so only those with the program's prefix are compared.
    // The level written before the failure is still reported on standard output, so the user can
    // tell how far the profile got.
    QCOMPARE(r.err.split('\n').filter("drelvo-cli:"),
             QStringList{"drelvo-cli: no answer to the write of address CH01"});
    QCOMPARE(r.out, QStringLiteral("level CH01  40 (verified)\n"));
    // The first two frames are the tool check and the product index. After the level and its
    // read-back the address write appears twice, the first try and one repeat, and the current
    // from the profile does not follow.
    QCOMPARE(tool.hostFrames().mid(2),
             (Frames{CMDWritePowerOnLevel(0, 40), CMDReadPowerOnLevel(0), addressWrite, addressWrite}));
}

void TestCli::saveThenApply() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setParam(ParamDmxAddress, 0, 0, 123);
    tool.setParam(ParamOutputCurrent, 0, 0, 1600);
    const QString path = dir.filePath("tx3.ini");
    const Result saved = runCli(&tool, {"--sim", "tx3", "--json", "save", path});
    QCOMPARE(saved.status, 0);
    QCOMPARE(saved.out,
             QStringLiteral("{\"model\":\"tx3\",\"profile\":\"%1\",\"result\":\"done\"}\n").arg(path));
    // The file is opened with QSettings directly instead of through another command, so the key
    // names themselves are held fixed. Reading back with apply alone would not notice if both
    // sides changed their names together.
    QSettings ini(path, QSettings::IniFormat);
    QCOMPARE(ini.value("DMXAddr/Value").toString(), QStringLiteral("123"));
    QCOMPARE(ini.value("CurrentProgram/Current").toString(), QStringLiteral("1600"));
    QCOMPARE(ini.value("ChannelState/CH03").toString(), QStringLiteral("2"));

    // Applied to a fresh driver, the same values arrive and are verified.
    SimTool other;
    const Result applied = runCli(&other, {"--sim", "tx3", "apply", path});
    QCOMPARE(applied.status, 0);
    // The values are compared in the second simulator, which started without them, so they can
    // only have come through the file. The u suffix gives both sides the same type, as QCOMPARE
    // demands.
    QCOMPARE(other.param(ParamDmxAddress), 123u);
    QCOMPARE(other.param(ParamOutputCurrent), 1600u);
    QVERIFY(applied.out.contains("address CH01  123 (verified)\n"));
}

void TestCli::readWithAddon() {
    SimTool tool;
    tool.setDrivers(SimModel::TX1);
    // The operating time is kept in seconds: 5400 / 3600 is the 1.5 h expected further down.
    tool.setParam(ParamOperatingTime, 0, 0, 5400);
    const Result r = runCli(&tool, {"--sim", "tx1", "read", "level", "--addon"});
    QCOMPARE(r.status, 0);
    QStringList lines = r.out.split('\n');
    // The output ends with a line break, so split leaves an empty last piece. Taking it off checks
    // that line break and keeps the loops below, which index into each line, away from an empty
    // string.
    QCOMPARE(lines.takeLast(), QString());
    // Aligned: every value starts in the same column.
    const int column = lines.first().indexOf("255");
    // The column is found from the 255 in the first line. Each line must have two spaces before
    // that column and a character in it, so a name grown too long for the padding is noticed.
    for (const QString& line : lines)
        QVERIFY2(line.at(column - 1) == ' ' && line.at(column) != ' ' && line.at(column - 2) == ' ',
                 qPrintable(line));
    for (QString& line : lines)
        line = line.simplified();
    QCOMPARE(lines.mid(0, 4),
             (QStringList{"level CH01 255", "clo-switch off", "clo-time-1 0 kh", "clo-level-1 80 %"}));
    QVERIFY(lines.contains("counter-1 1.5 h"));
    QVERIFY(lines.contains("std-mode disable"));
    QCOMPARE(lines.last(), QStringLiteral("std-fade-5 1 s"));
    const Result j = runCli(&tool, {"--sim", "tx1", "--json", "read", "level", "--addon"});
    // In JSON the units are dropped and the values are numbers. The comma in the expected text
    // marks the end of the number, so 1.5 cannot be matched by 1.53, nor 80 by 800.
    QVERIFY(j.out.contains("\"counter-1\":1.5,"));
    QVERIFY(j.out.contains("\"clo-level-1\":80,"));
}

void TestCli::writeAddonThenReadIt() {
    SimTool tool;
    tool.setDrivers(SimModel::TX3);
    const Result w = runCli(&tool, {"--sim", "tx3", "write", "clo-level-1=70", "ntc-type=33K", "address-mode=single"});
    QCOMPARE(w.status, 0);
    QVERIFY2(w.out.contains(QRegularExpression("clo-level-1 +70 % \\(verified\\)\n")), qPrintable(w.out));
    // 70 % is the level byte 178 (178.5, a tie, to the even byte); the curve goes whole, as the
    // add-on dialog writes it: the other points as the driver had them.
    QCOMPARE(tool.param(ParamCloLevelStep, 0, 0), 178u);
    QCOMPARE(tool.param(ParamCloLevelStep, 0, 1), 204u);
    QCOMPARE(tool.param(ParamCloTimeStep, 0, 7), 70u);
    // 250, 8, 21, 24, 0, 0, 178 and the checksum 481 - 256 = 225.
    QVERIFY(tool.hostFrames().contains(QByteArray::fromHex("fa0815180000b2e1")));
    const Result r = runCli(&tool, {"--sim", "tx3", "read", "--addon"});
    QCOMPARE(r.status, 0);
    QStringList lines = r.out.split('\n');
    for (QString& line : lines)
        line = line.simplified();
    QVERIFY2(lines.contains("clo-level-1 70 %"), qPrintable(r.out));

    // Values held as the dialog holds them are written so, and said so.
    const Result held = runCli(&tool, {"--sim", "tx3", "write", "clo-time-1=5", "clo-time-3=3"});
    // Holding a value is not an error: the status stays 0, and a note on standard error tells what
    // was written instead. The time 3 asked for the third point arrives in the driver as 10, at
    // index 2, since the steps are counted from 0 there.
    QCOMPARE(held.status, 0);
    QVERIFY2(held.err.contains("clo-time-1 written as 0 kh"), qPrintable(held.err));
    QVERIFY2(held.err.contains("clo-time-3 written as 10 kh"), qPrintable(held.err));
    QCOMPARE(tool.param(ParamCloTimeStep, 0, 2), 10u);

    // The schedule's times on the grid of the mode written with them.
    const Result std = runCli(&tool, {"--sim", "tx3", "--json", "write", "std-mode=midnight-centric",
                                      "std-midnight-shift=-30 min", "std-time-1=16:03", "std-fade-5=10 s"});
    // 16:03 is moved to 16:00, and the report gives the value written, not the one typed. A fade
    // of 10 s is stored as 100, in tenths of a second, and a shift of -30 as the byte 256 - 30 =
    // 226.
    QCOMPARE(std.status, 0);
    QVERIFY2(std.out.contains("{\"name\":\"std-time-1\",\"value\":\"16:00\",\"verified\":true}"), qPrintable(std.out));
    QCOMPARE(tool.param(ParamStdTimeStep, 0, 0), 40u);
    QCOMPARE(tool.param(ParamStdFadeTime, 0, 4), 100u);
    QCOMPARE(tool.param(ParamStdMidnightShift), 226u);
    // The single name std-mode covers two parameters. Choosing midnight-centric stores mode 1 and
    // also turns the schedule's switch on, although the command line says nothing of a switch.
    QCOMPARE(tool.param(ParamStdMode), 1u);
    QCOMPARE(tool.param(ParamStdSwitch), 1u);

    // The counters cleared together.
    tool.setParam(ParamOperatingTime, 1, 0, 5400);
    const Result cleared = runCli(&tool, {"--sim", "tx3", "write", "counter-1=0", "counter-2=0.0 h", "counter-3=0"});
    QCOMPARE(cleared.status, 0);
    // The second counter held 5400 before, so the zero proves a real clearing. It was given as
    // "0.0 h", which counts as zero like a plain 0.
    QCOMPARE(tool.param(ParamOperatingTime, 1, 0), 0u);
}

void TestCli::addonRoundTripChangesNothing() {
    QTemporaryDir dir;
    SimTool tool;
    tool.setDrivers(SimModel::TX2);
    // The schedule and the curve are switched on and given values of their own, so the trip does
    // not just carry defaults. The third counter is not zero on purpose: a value like that could
    // not be written, so the file is accepted only if the counters in it are passed over.
    tool.setParam(ParamStdSwitch, 0, 0, 1);
    tool.setParam(ParamStdMode, 0, 0, 2); // ratio rescale
    tool.setParam(ParamStdMidnightShift, 0, 0, 15);
    tool.setParam(ParamCloSwitch, 0, 0, 1);
    tool.setParam(ParamOperatingTime, 2, 0, 5400);
    // Both output forms have to be readable by write --from. The second pass works on the driver
    // as the first one left it, which is sound because the first has just compared its state
    // before and after.
    for (const bool json : {false, true}) {
        QStringList read{"--sim", "tx2", "read", "--addon"};
        if (json) read.prepend("--json");
        const Result before = runCli(&tool, read);
        QCOMPARE(before.status, 0);
        const QString path = writeScratchFile(dir, json ? "read.json" : "read.txt", before.out.toUtf8());
        // The records are cleared so that the check on the counter write below looks at the frames
        // of the write command alone, not at those of the read before it.
        tool.clearRecords();
        const Result w = runCli(&tool, {"--sim", "tx2", "write", "--from", path});
        QVERIFY2(w.status == 0, qPrintable(w.err));
        // Every value went back (the counters are not written back), none was held.
        QVERIFY2(!w.err.contains("holds it"), qPrintable(w.err));
        QVERIFY(!tool.hostFrames().contains(CMDWriteCLOCurrenTime(0, 0)));
        QCOMPARE(runCli(&tool, read).out, before.out);
    }
}

void TestCli::addonReadBackDifference() {
    SimTool tool;
    tool.setDrivers(SimModel::TX1);
    SimDriver d = tool.driver(0);
    d.ignoresWrites << ParamStdLevelStep;
    tool.setDriver(0, d);
    const Result r = runCli(&tool, {"--sim", "tx1", "write", "std-level-2=70"});
    QCOMPARE(r.status, 3);
    // The read-back is reported in the user's units, with the sign, rather than as the driver's
    // level bytes. Only the end is compared, since other lines may come before it.
    QVERIFY2(r.err.endsWith("drelvo-cli: std-level-2 read back 50 %, written 70 %\n"), qPrintable(r.err));
}

void TestCli::flashReportsTheBlockThatFailed() {
    QTemporaryDir dir;
    // The 1100 bytes go out in blocks of 512: two full ones and a last one of 76, so the image
    // makes 3 blocks. The information record placed at 0x0800F800 gives the same size, 1100.
    const QByteArray image = hexwriter::pattern(1100);
    const QByteArray hex = hexwriter::dataRecords(0x08004000, image) +
                           hexwriter::dataRecords(0x0800F800, hexwriter::programInfo(1100, 5, 2, 0, 0, 0)) +
                           hexwriter::endOfFile();
    const QString path = writeScratchFile(dir, "fw.hex", hex);
    SimTool tool;
    tool.setDrivers(SimModel::TX3, 1, true);
    // The third block begins at byte 1024. The fault compares whole frames with these 76 bytes, so
    // it works only as long as the last block is sent bare, without padding.
    const QByteArray third = image.mid(1024);
    tool.injectFault(SimFault::Silent, -1, [third](const QByteArray& f) { return f == third; });
    const Result r = runCli(&tool, {"--sim", "boot", "--json", "flash", path});
    QCOMPARE(r.status, 1);
    // What the file holds comes first, as the firmware dialog's panel shows it.
    QJsonObject failed = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject file = failed.take("file").toObject();
    // The last address is the first plus the size less one: 0x08004000 + 1099 = 0x0800444B.
    QCOMPARE(file.value("application").toObject(),
             (QJsonObject{{"first", "0x08004000"}, {"last", "0x0800444B"}, {"size", 1100}, {"gaps", 0}}));
    // A default QJsonValue is null, while value() gives undefined for a key that is absent, and
    // the two are not equal. So the key bootloader has to be there, holding null.
    QCOMPARE(file.value("bootloader"), QJsonValue());
    QCOMPARE(file.value("stored-application").toObject().value("size").toInt(), 1100);
    QCOMPARE(file.value("warnings").toArray(), QJsonArray());
    // The part about the file was taken out of the object above, so the rest can be compared as
    // one exact text. Blocks are counted from 1, which makes the silent one number 3 of 3.
    QCOMPARE(QJsonDocument(failed).toJson(QJsonDocument::Compact),
             QByteArray("{\"blocks\":3,\"failed-block\":3,\"failed-step\":\"block\",\"failure\":\"silent\","
                        "\"image\":\"application\",\"result\":\"failed\",\"size\":1100}"));
    QCOMPARE(r.err.split('\n').filter("drelvo-cli:"),
             QStringList{"drelvo-cli: the driver did not acknowledge the block of block 3 of 3"});

    tool.clearFaults();
    // The same file goes to the same driver once the fault is gone. A transfer broken off must
    // leave the driver able to take the image again from the start, and the flash is then compared
    // byte for byte.
    const Result ok = runCli(&tool, {"--sim", "boot", "--json", "flash", path});
    QCOMPARE(ok.status, 0);
    QJsonObject done = QJsonDocument::fromJson(ok.out.toUtf8()).object();
    QCOMPARE(done.take("file").toObject(), file);
    QCOMPARE(QJsonDocument(done).toJson(QJsonDocument::Compact),
             QByteArray("{\"blocks\":3,\"image\":\"application\",\"result\":\"done\",\"size\":1100}"));
    QCOMPARE(tool.driver().flash, image);
}

void TestCli::stopDuringARead() {
    SimTool tool;
    const QByteArray levelRead = CMDReadPowerOnLevel(0);
    Cli* running = nullptr;
    // The observer sees the frame while the exchange is under way. A queued call lets stop() run
    // from the event loop of the Cli's thread, not from inside the observer. The pointer is set
    // through the last argument of runCli, before run() starts, so it is valid by the time a frame
    // appears.
    tool.setObserver([&](const SimRecord& rec) {
        if (rec.fromHost && rec.bytes == levelRead)
            QMetaObject::invokeMethod(
                running, [&] { running->stop(); }, Qt::QueuedConnection);
    });
    const Result r = runCli(&tool, {"--sim", "tx3", "read"}, [&](Cli& cli) { running = &cli; });
    // The observer refers to variables of this function and to a Cli that ended with runCli, so it
    // is taken off as soon as the run is over.
    tool.setObserver({});
    // 130 is the shell's usual status for a program ended by Ctrl+C: 128 plus 2, the number of
    // SIGINT. The read in flight counts as done, which makes the level the third value.
    QCOMPARE(r.status, 130);
    QVERIFY2(r.err.contains("drelvo-cli: stopped by the user after 3 values"), qPrintable(r.err));
    // The read in flight ran out, nothing after it went: the tool check, the product index and
    // firmware version of the detection, the channel state, the address mode, the level.
    QCOMPARE(tool.hostFrames().size(), 6);
    QCOMPARE(tool.hostFrames().last(), levelRead);
}

void TestCli::stopAfterTheExchangeInFlight() {
    SimTool tool;
    const QByteArray addressWrite = CMDWriteAddr(0, 20);
    Cli* running = nullptr;
    tool.setObserver([&](const SimRecord& rec) {
        if (rec.fromHost && rec.bytes == addressWrite)
            QMetaObject::invokeMethod(
                running, [&] { running->stop(); }, Qt::QueuedConnection);
    });
    const Result r = runCli(&tool, {"--sim", "tx3", "write", "level=10", "address=20", "current=900"},
                            [&](Cli& cli) { running = &cli; });
    tool.setObserver({});
    QCOMPARE(r.status, 130);
    // The stop falls between a write and its read-back, and the message has to say so: the driver
    // holds the new address, as the last check shows, but nobody has confirmed it. Only the level,
    // written and read back before, counts as done, hence 1 of 3.
    QCOMPARE(
        r.err.split('\n').filter("drelvo-cli:"),
        QStringList{"drelvo-cli: stopped by the user at address CH01 (written, not read back); 1 of 3 writes "
                    "done"});
    // The write in flight ended; nothing followed it.
    QCOMPARE(tool.hostFrames().last(), addressWrite);
    QCOMPARE(tool.param(ParamDmxAddress), 20u);
}

void TestCli::wireLog() {
    QTemporaryDir dir;
    SimTool tool;
    const Result r = runCli(&tool, {"--sim", "tx3", "--log", dir.filePath("wire.log"), "dim", "5"});
    QCOMPARE(r.status, 0);
    QFile log(dir.filePath("wire.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The lines of the log window: time, port, direction, bytes; notes of the port between.
    QList<QByteArray> lines;
    // Only lines with a direction arrow are counted; the notes about the port are left out. The
    // checks below look at the end of a line, so the time at its start does not matter.
    for (const QByteArray& line : log.readAll().split('\n'))
        if (line.contains(" -> ") || line.contains(" <- ")) lines << line;
    QCOMPARE(lines.size(), 4); // check, its answer, dimming, its answer (taken off the line)
    QVERIFY(lines[0].endsWith("  ttyUSB0  -> " + CMDCheckTool().toHex(' ').toUpper()));
    QVERIFY(lines[1].endsWith("  ttyUSB0  <- 01"));
    QVERIFY(lines[2].endsWith("  ttyUSB0  -> " + CMDToolDimming(5).toHex(' ').toUpper()));
    QVERIFY2(lines[3].contains("  ttyUSB0  <- "), lines[3].constData());
}

void TestCli::splitAnswerIsTakenWhole() {
    SimTool tool;
    tool.setParam(ParamDmxAddress, 0, 0, 300);
    // Every answer in pieces: one byte, then the rest 16 ms later, as an adapter's latency timer
    // hands them over.
    tool.injectFault(SimFault::Split, -1, {}, 16);
    // The address 300 needs two bytes, 1 * 256 + 44, so an answer taken after its first piece
    // could not give the right number.
    const Result r = runCli(&tool, {"--sim", "tx3", "read", "address"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("address CH01  300\naddress CH02  1\naddress CH03  1\n"));
    QCOMPARE(tool.hostFrames().count(CMDReadDMXAddr(0)), 1); // no retry
}

// The words PROFILE, RECORD, DATABASE and FIRMWARE are placeholders, because the temporary
// directory exists only once produce() runs and puts the real paths in. The last column holds the
// address writes expected over the whole run, one for each driver that gets that far.
void TestCli::produce_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("keepsOtherLevel");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("stderrLines");
    QTest::addColumn<Frames>("addressWrites");

    const QStringList run{"--sim",    "tx3",    "produce",         "PROFILE",
                          "--record", "RECORD", "--address-start", "10"};
    // Without --address-step the addresses advance by 3, the number of channels of a TX3, so the
    // ranges of neighbouring drivers do not overlap: 10, 13, 16.
    QTest::newRow("three drivers") << run + QStringList{"--count", "3"} << false << 0
                                   << QStringList{"Connect the next driver.",   "PASS  driver 1, address 10",
                                                  "Disconnect the driver.",     "Connect the next driver.",
                                                  "PASS  driver 2, address 13", "Disconnect the driver.",
                                                  "Connect the next driver.",   "PASS  driver 3, address 16",
                                                  "Disconnect the driver."}
                                   << Frames{CMDWriteAddr(0, 10), CMDWriteAddr(0, 13), CMDWriteAddr(0, 16)};
    QTest::newRow("step given") << run + QStringList{"--count", "2", "--address-step", "1"} << false << 0
                                << QStringList{"Connect the next driver.",   "PASS  driver 1, address 10",
                                               "Disconnect the driver.",     "Connect the next driver.",
                                               "PASS  driver 2, address 11", "Disconnect the driver."}
                                << Frames{CMDWriteAddr(0, 10), CMDWriteAddr(0, 11)};
    QTest::newRow("json lines") << QStringList{"--json"} + run + QStringList{"--count", "2"} << false << 0
                                << QStringList{"Connect the next driver.",   "PASS  driver 1, address 10",
                                               "Disconnect the driver.",     "Connect the next driver.",
                                               "PASS  driver 2, address 13", "Disconnect the driver."}
                                << Frames{CMDWriteAddr(0, 10), CMDWriteAddr(0, 13)};
    QTest::newRow("database record names its run")
        << QStringList{"--json", "--sim", "tx3", "produce", "PROFILE", "--record", "DATABASE", "--address-start", "10",
                       "--count", "2"}
        << false << 0
        << QStringList{"run 1",
                       "Connect the next driver.",   "PASS  driver 1, address 10",
                       "Disconnect the driver.",     "Connect the next driver.",
                       "PASS  driver 2, address 13", "Disconnect the driver."}
        << Frames{CMDWriteAddr(0, 10), CMDWriteAddr(0, 13)};
    QTest::newRow("record of another kind")
        << QStringList{"--sim", "tx3", "produce", "PROFILE", "--record", "run.txt", "--address-start", "1",
                       "--count", "1"}
        << false << 2
        << QStringList{"drelvo-cli: --record takes FILE.csv, FILE.sqlite, FILE.db or "
                       "postgresql://user@host:port/dbname, not 'run.txt'"}
        << Frames{};
    QTest::newRow("join of a bad run")
        << run + QStringList{"--count", "1", "--join-run", "newest"} << false << 2
        << QStringList{"drelvo-cli: --join-run takes a run number or latest, not 'newest'"} << Frames{};
    QTest::newRow("join of a csv record")
        << run + QStringList{"--count", "1", "--join-run", "latest"} << false << 2
        << QStringList{"drelvo-cli: A CSV record has no runs to join: it is continued as it is."} << Frames{};
    // The driver ignores the write of the level and still reads 255 instead of 40. The level is
    // written before the address, so this driver fails before its address is sent and the list of
    // address writes stays empty.
    QTest::newRow("read back differs")
        << run + QStringList{"--count", "1"} << true << 3
        << QStringList{"Connect the next driver.",
                       "FAIL  driver 1, address 10: level CH01 written 40, read back 255",
                       "Disconnect the driver."}
        << Frames{};
    // Each driver takes three addresses. The first fills 510 to 512 and the second would begin at
    // 513, so the run is refused as a whole instead of stopping after one driver.
    QTest::newRow("addresses past 512")
        << QStringList{"--sim",           "tx3", "produce", "PROFILE", "--record", "RECORD",
                       "--address-start", "510", "--count", "2"}
        << false << 2
        << QStringList{"drelvo-cli: Only 1 driver fits: driver 2 would use addresses from 513, past 512."}
        << Frames{};
    QTest::newRow("no record") << QStringList{"--sim",           "tx3", "produce", "PROFILE",
                                              "--address-start", "1",   "--count", "1"}
                               << false << 2
                               << QStringList{"drelvo-cli: produce needs --record FILE.csv, FILE.sqlite or "
                                              "postgresql://..."}
                               << Frames{};
    // Refused before the first frame: the file's image is 1000 bytes, its information block records 1001.
    QTest::newRow("firmware of another size")
        << run + QStringList{"--count", "1", "--firmware", "FIRMWARE"} << false << 2
        << QStringList{"drelvo-cli: the application image of fw.hex holds 1000 bytes, but the file records "
                       "1001 bytes."}
        << Frames{};
    QTest::newRow("no count on the simulated line")
        << QStringList{"--sim", "tx3", "produce", "PROFILE", "--record", "RECORD", "--address-start", "1"}
        << false << 2
        << QStringList{"drelvo-cli: produce on the simulated tool needs --count (or --unit-list): its line of "
                       "drivers has no end"}
        << Frames{};
}

void TestCli::produce() {
    QFETCH(QStringList, args);
    QFETCH(bool, keepsOtherLevel);
    QFETCH(int, status);
    QFETCH(QStringList, stderrLines);
    QFETCH(Frames, addressWrites);
    QTemporaryDir dir;
    // The profile a technician saved from a driver with a default level of 40.
    const QString profile = dir.filePath("tx3.ini");
    SimTool tool;
    // The level is 40 only while the profile is saved and goes back to 255 afterwards. The profile
    // thus differs from the driver, and a write that is ignored can be told from one that worked.
    // Clearing the records keeps the frames of the save out of the comparisons below.
    tool.setParam(ParamPowerOnLevel, 0, 0, 40);
    QCOMPARE(runCli(&tool, {"--sim", "tx3", "save", profile}).status, 0);
    tool.setParam(ParamPowerOnLevel, 0, 0, 255);
    tool.clearRecords();
    // The patterns are anchored at both ends, so only an argument that is exactly the placeholder
    // is replaced.
    args.replaceInStrings(QRegularExpression("^PROFILE$"), profile);
    args.replaceInStrings(QRegularExpression("^RECORD$"), dir.filePath("record.csv"));
    // This has to be asked before the next line replaces the placeholder, after which the word can
    // no longer be found in the arguments.
    const bool database = args.contains("DATABASE");
    args.replaceInStrings(QRegularExpression("^DATABASE$"), dir.filePath("record.sqlite"));
    // The file is written for each row, but only the row with FIRMWARE uses it. Its image has 1000
    // bytes and its information block says 1001, the contradiction that row expects to be refused.
    args.replaceInStrings(
        QRegularExpression("^FIRMWARE$"),
        writeScratchFile(dir, "fw.hex",
                         hexwriter::dataRecords(0x08004000, hexwriter::pattern(1000)) +
                             hexwriter::dataRecords(0x0800F800, hexwriter::programInfo(1001, 1, 4, 0, 0, 0)) +
                             hexwriter::endOfFile()));
    if (keepsOtherLevel) {
        SimDriver d = tool.driver();
        d.ignoresWrites << ParamPowerOnLevel;
        tool.setDriver(0, d);
    }
    const Result r = runCli(&tool, args);
    QCOMPARE(r.status, status);
    QCOMPARE(r.err.split('\n', Qt::SkipEmptyParts), stderrLines);
    Frames writes;
    // A write of an address is known by its length of 8 and the parameter number in byte 3. The
    // cast matters where char is signed, since a number from 128 up would otherwise compare as
    // negative.
    for (const QByteArray& f : tool.hostFrames())
        if (f.size() == 8 && quint8(f.at(3)) == ParamDmxAddress) writes << f;
    QCOMPARE(writes, addressWrites);
    if (status == 2) QCOMPARE(tool.hostFrames(), Frames{}); // refused before anything was sent
    if (status != 0) return;
    if (!args.contains("--json")) {
        QCOMPARE(r.out, QStringLiteral("passed  %1\nfailed  0\n").arg(addressWrites.size()));
        return;
    }
    // One JSON object a driver, a line each.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), addressWrites.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines.at(i).toUtf8()).object();
        // A CSV record has no runs, yet the key is expected to be present and null, not absent,
        // because a default QJsonValue is null and differs from undefined.
        QCOMPARE(o.value("run"), database ? QJsonValue(1) : QJsonValue());
        QCOMPARE(o.value("number").toInt(), i + 1);
        // The JSON rows all start at 10 with the default step of 3. A row with --json and another
        // start or step would need this formula changed.
        QCOMPARE(o.value("address").toInt(), 10 + 3 * i);
        QCOMPARE(o.value("result").toString(), QString("pass"));
        QCOMPARE(o.value("values").toObject().value("address CH01").toObject().value("read").toString(),
                 QString::number(10 + 3 * i));
        QCOMPARE(o.value("values").toObject().value("level CH01").toObject().value("written").toString(),
                 QString("40"));
    }
}

// A run in a SQLite record, joined again after its station stopped, and handed over: the export
// holds every driver once, in the CSV record's columns.
void TestCli::databaseRunJoinedAndExported() {
    QTemporaryDir dir;
    const QString profile = dir.filePath("tx3.ini");
    const QString db = dir.filePath("line.db");
    SimTool tool;
    QCOMPARE(runCli(&tool, {"--sim", "tx3", "save", profile}).status, 0);
    const QStringList produce{"--sim", "tx3", "produce", profile, "--record", db, "--address-start", "1"};
    Result r = runCli(&tool, produce + QStringList{"--count", "2"});
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.startsWith("run 1\n"));
    // The run closed when its only station left: there is no open run to join, but run 1 itself
    // can be joined by its number.
    r = runCli(&tool, produce + QStringList{"--count", "1", "--join-run", "latest"});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, QString("drelvo-cli: The record holds no open run to join.\n"));
    r = runCli(&tool, produce + QStringList{"--count", "1", "--join-run", "1"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.startsWith("Joined run 1 (addresses from 1 in steps of 3): it holds 2 rows so far.\nrun 1\n"),
             qPrintable(r.err));
    // Joining goes on with the numbering of the run and not with that of the station. Two drivers
    // took the addresses 1 and 4, so the next is number 3 with 1 + 3 * 2 = 7, although the command
    // line again says to start at 1.
    QVERIFY(r.err.contains("PASS  driver 3, address 7"));
    // A second run of its own, and the first one exported by its number.
    QCOMPARE(runCli(&tool, produce + QStringList{"--count", "1"}).status, 0);

    // Working on a record needs no tool, so runCli gets no SimTool here.
    r = runCli(nullptr, {"record", "export", "--record", db, "--run", "1", "--format", "csv"});
    QCOMPARE(r.status, 0);
    const QVector<QStringList> rows = csv::parse(r.out.toUtf8());
    // A header and three drivers: two from the first station and one added by joining. The driver
    // of the second run must not turn up here.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).mid(0, 7), (QStringList{"time", "number", "model", "product index", "firmware before",
                                                "firmware after", "dmx address"}));
    for (int k = 1; k <= 3; ++k) {
        QCOMPARE(rows.at(k).at(1), QString::number(k));
        QCOMPARE(rows.at(k).at(6), QString::number(1 + 3 * (k - 1)));
        QCOMPARE(rows.at(k).at(rows.at(0).indexOf("result")), QString("PASS"));
    }
    // Without --run the export takes the latest run, which is number 2 with its single driver.
    r = runCli(nullptr, {"record", "export", "--record", db, "--json"});
    QCOMPARE(r.status, 0);
    const QJsonObject latest = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(latest.value("run").toInt(), 2);
    QCOMPARE(latest.value("drivers").toArray().size(), 1);

    r = runCli(nullptr, {"record", "export", "--record", db, "--run", "7"});
    // A run that does not exist is found out only by looking into the record and gives status 1,
    // while an unknown subcommand is a mistake of the command line and gives 2.
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QString("drelvo-cli: The record holds no run 7.\n"));
    r = runCli(nullptr, {"record", "import", "--record", db});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, QString("drelvo-cli: record takes init or export (see drelvo-cli record --help)\n"));
}

namespace {
// A profile saved from the simulated driver, in `dir`.
QString savedProfile(const QTemporaryDir& dir) {
    // The profile comes from a simulator of its own, so the frames of the save do not show up in
    // the caller's tool. The path returned is valid only as long as the caller keeps its
    // QTemporaryDir, which deletes its content when it goes.
    SimTool tool;
    const QString profile = dir.filePath("tx3.ini");
    runCli(&tool, {"--sim", "tx3", "save", profile});
    return profile;
}

// A file that cannot be opened gives no rows. The caller must therefore check the number of rows
// before it uses the first one as the header.
QVector<QStringList> recordRows(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? csv::parse(f.readAll()) : QVector<QStringList>();
}
} // namespace

void TestCli::produceOnFourTools() {
    QTemporaryDir dir;
    const QString profile = savedProfile(dir);
    const QString record = dir.filePath("record.csv");
    QFile units(dir.filePath("units.txt"));
    QVERIFY(units.open(QIODevice::WriteOnly));
    // The first four units begin with characters that a spreadsheet would take for the start of a
    // formula. The list has eight entries and no --count is given, so the list sets the length of
    // the run.
    units.write("=1+1\n@SUM(A1)\n+1\n-1\nS-5\nS-6\nS-7\nS-8\n");
    // Closing writes the buffered text to the disk; without it the command could read an empty or
    // partial list.
    units.close();
    SimTool tool;
    const Result r = runCli(&tool, {"--sim", "tx3", "produce", profile, "--model", "tx3", "--address-start", "1",
                                    "--record", record, "--tools", "4", "--unit-list", units.fileName(),
                                    "--operator", "Ana"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.startsWith("passed            8\nfailed            0\ndrivers per hour  "), qPrintable(r.out));
    const QVector<QStringList> rows = recordRows(record);
    QCOMPARE(rows.size(), 9);
    const QStringList header = rows.first();
    QStringList addresses, tools, labels;
    for (int i = 1; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).value(header.indexOf("result")), QString("PASS"));
        QCOMPARE(rows.at(i).value(header.indexOf("operator")), QString("Ana"));
        addresses << rows.at(i).value(header.indexOf("dmx address"));
        tools << rows.at(i).value(header.indexOf("tool"));
        labels << rows.at(i).value(header.indexOf("unit"));
    }
    // The tools finish in no fixed order, so the addresses are sorted before they are compared,
    // and by number, since as text "10" would come before "4". The result shows that no address
    // was given twice or left out across the tools.
    std::sort(addresses.begin(), addresses.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    QCOMPARE(addresses, (QStringList{"1", "4", "7", "10", "13", "16", "19", "22"}));
    tools.removeDuplicates();
    // How the drivers are shared out depends on the timing, so the test asks only that more than
    // one tool took part, not that all four did.
    QVERIFY2(tools.size() > 1, qPrintable(tools.join(' ')));
    // The list's units, each once, the formula-like ones as text.
    std::sort(labels.begin(), labels.end());
    QStringList expected{"'=1+1", "'@SUM(A1)", "'+1", "'-1", "S-5", "S-6", "S-7", "S-8"};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(labels, expected);
    // Each tool's summaries name it.
    QVERIFY2(r.err.contains(QRegularExpression("^ttyUSB[0-3]: PASS  driver \\d, address \\d+$",
                                               QRegularExpression::MultilineOption)),
             qPrintable(r.err));
}

// Ctrl+C while the tools write: every tool ends after its exchange in flight, every row is whole,
// and a driver cut short has its FAIL row.
void TestCli::stopWithFourTools() {
    QTemporaryDir dir;
    const QString profile = savedProfile(dir);
    const QString record = dir.filePath("record.csv");
    SimTool tool;
    Cli* running = nullptr;
    // The condition picks writes of the output current: byte 3 is the parameter, and a byte 4
    // below ReadAccess marks a write. Several tools can send one, so stop() may be queued more
    // than once. The --count of 100 leaves the run plenty to do when the stop arrives.
    tool.setObserver([&](const SimRecord& rec) {
        if (rec.fromHost && rec.bytes.size() == 8 && quint8(rec.bytes.at(3)) == ParamOutputCurrent &&
            quint8(rec.bytes.at(4)) < ReadAccess)
            QMetaObject::invokeMethod(
                running, [&] { running->stop(); }, Qt::QueuedConnection);
    });
    const Result r = runCli(&tool,
                            {"--sim", "tx3", "produce", profile, "--model", "tx3", "--address-start", "1", "--record",
                             record, "--tools", "4", "--count", "100"},
                            [&](Cli& cli) { running = &cli; });
    tool.setObserver({});
    QCOMPARE(r.status, 130);
    QVERIFY2(r.err.contains(QRegularExpression("drelvo-cli: stopped by the user after \\d+ drivers")), qPrintable(r.err));
    QFile f(record);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    int whole = 0;
    // The parser reports through its second argument how much of the text is made of complete
    // rows. If that equals the length of the file, the last row was not cut off by the stop.
    const QVector<QStringList> rows = csv::parse(text, &whole);
    QCOMPARE(whole, text.size());
    QVERIFY(rows.size() > 1);
    const int result = rows.first().indexOf("result");
    const int step = rows.first().indexOf("failed step");
    const int toolColumn = rows.first().indexOf("tool");
    bool firstToolStopped = false;
    // A driver either passed before the stop or was cut short by it, so a row that is not PASS
    // must name the step at which it was stopped. Any other failure would mean that the stop had
    // disturbed an exchange.
    for (int i = 1; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).size(), rows.first().size());
        if (rows.at(i).at(result) == "PASS") continue;
        QVERIFY2(rows.at(i).at(step).startsWith("stopped at "), qPrintable(rows.at(i).at(step)));
        firstToolStopped = firstToolStopped || rows.at(i).at(toolColumn) == "ttyUSB0";
    }
    // The first tool was stopped in the middle of a driver's write.
    QVERIFY(firstToolStopped);
}

// The tests need no display, but they do need the application object and its event loop, through
// which the queued stop() calls are delivered.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
