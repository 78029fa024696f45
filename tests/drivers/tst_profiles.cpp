// Profiles in the three windows: saving (file names, keys and values in the INI file), round
// trips, foreign and garbage profiles, the channel boxes' confirmation on load, and targets that
// cannot be written or files that cannot be read. What a file gives without a window is in
// tst_profilefile.

#include "driverrig.h"
#include "operation.h"
#include "profile.h"
#include "timing.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(DriverModel)

namespace {
using Keys = QMap<QString, QString>;

// Status line texts are compared whole, so a change of wording in the windows, even of a full
// stop, has to be repeated here.
const QString Loaded = QStringLiteral("Load saved config data.");
const QString Idle = QStringLiteral("Tool connected. Driver disconnected.");
const QString NotSaved = QStringLiteral("Could not save profile.");
const QString Declined = QStringLiteral("Profile not saved.");

// Takes the file's name, because the tests of replacing need the old file under the very name the
// model saves to. As the function returns a value, it reports failure through qFatal and not
// through QVERIFY.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QFile::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The keys and values of an INI file as QSettings reads them back.
Keys readBack(const QString& path) {
    // QSettings names keys of the General section without a prefix and others as "Section/Key", so
    // the result does not tell whether a bare key stood under a [General] heading. The map sorts
    // its keys, which makes comparisons independent of the order in the file.
    const QSettings ini(path, QSettings::IniFormat);
    Keys keys;
    for (const QString& key : ini.allKeys())
        keys[key] = ini.value(key).toString();
    return keys;
}

// Compares "name=value" entries with what the window shows.
#define COMPARE_SHOWN(rig, entries)                                                                          \
    for (const QString& e : entries)                                                                         \
        QCOMPARE(e.section('=', 0, 0) + '=' + rig.shown(e.section('=', 0, 0)), e);

// The operations of the window still under way. Every frame a window sends goes out through one
// of them, so none under way means nothing more will be sent, however long one waits.
int operationsUnderWay(const DriverRig& rig) {
    int running = 0;
    // The search descends through the whole object tree, so an operation counts as long as the
    // window is among its ancestors.
    for (const Operation* op : rig.window()->findChildren<Operation*>())
        if (op->isRunning()) ++running;
    return running;
}

// Sets off the action as a menu click would. The slot runs inside this call and its prompts are
// answered there, so the answers have to be queued beforehand, and the tests can look at
// prompts.asked and the status line straight afterwards.
void trigger(DriverRig& rig, const QString& action) {
    QAction* a = rig.window()->findChild<QAction*>(action);
    if (!a) qFatal("no action %s", qPrintable(action));
    a->trigger();
}

// Loads `path` through the file chooser.
void load(DriverRig& rig, ScriptedPrompts& prompts, const QString& path) {
    // Queues an answer for the file chooser alone. A confirmation that follows finds no answer and
    // counts as Cancel, so tests that want to say Yes fill the queue themselves and call
    // trigger().
    prompts.answers << path;
    trigger(rig, "actionLoad");
}

// The answer is a folder, as the model decides the file name. Where that file exists already, a
// second answer is needed to let the save replace it.
void save(DriverRig& rig, ScriptedPrompts& prompts, const QString& directory) {
    prompts.answers << directory;
    trigger(rig, "actionSaveprofile");
}

// The order counts: changing cbPersonality resets the channel selectors, so it has to be set
// before them. Selectors are set by index, and cbChannel counts differently from the other two:
// its index 1 is CH01, while theirs is 0.
const QStringList Tx3Values{"cbPersonality=1",      "cbPersonalityChannel=2",
                            "spinDefaultlevel=77",  "cbDeviceAddr=1",
                            "spinBoxAddress=300",   "cbChannel=3",
                            "lineEditCurrent=1500", "cbNTCType=1",
                            "lineEditHighOTP=95",   "spinDimminglevel=40"};
// With two channels the selectors end one entry earlier: 1 is the last for cbPersonalityChannel
// and cbDeviceAddr, and 2 for cbChannel, all three meaning CH02.
const QStringList Tx2Values{"cbPersonality=1",      "cbPersonalityChannel=1",
                            "spinDefaultlevel=77",  "cbDeviceAddr=1",
                            "spinBoxAddress=300",   "cbChannel=2",
                            "lineEditCurrent=1500", "cbNTCType=1",
                            "lineEditHighOTP=95",   "spinDimminglevel=40"};
// This window has no address mode and no channel selectors, which leaves six values, one for each
// of its profile keys.
const QStringList Tx1Values{"spinDefaultlevel=77", "spinBoxAddress=300",  "lineEditCurrent=1500",
                            "lineEditHighOTP=95",  "spinDimminglevel=40", "cbNTCType=1"};
} // namespace

// Each test builds its own prompts, rig and temporary folder, so rows do not depend on one
// another. The prompts are declared before the rig and so outlive it, which keeps them in place
// while the rig is torn down.
class TestProfiles : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init and cleanup around every data row, and cleanup also after a failed one.
    // The timing set here is shared state, so cleanup puts the unscaled timing back.
    void init() { setTiming(Timing().scaledDown(10)); }
    void cleanup() { setTiming(Timing()); }

    void saveWritesTheModelsKeys_data();
    void saveWritesTheModelsKeys();
    void roundTrip_data();
    void roundTrip();
    void loadInBroadcastMode_data();
    void loadInBroadcastMode();
    void saveReplacesWhatTheFileHeld();
    void replacingAsksFirst_data();
    void replacingAsksFirst();
    void emptyCurrent_data();
    void emptyCurrent();
    void saveCancelled();
    void unwritableTarget_data();
    void unwritableTarget();
    void loadCancelledOrMissing();
    void unreadableFileChangesNothing();
    void foreignAndGarbageProfiles_data();
    void foreignAndGarbageProfiles();
    void channelChangeOnLoad_data();
    void channelChangeOnLoad();
    void noChannelQuestionOnceTheToolIsLost_data();
    void noChannelQuestionOnceTheToolIsLost();
    void addressModeComesBeforeTheChannelSelectors_data();
    void addressModeComesBeforeTheChannelSelectors();
};

// --- Saving ---

void TestProfiles::saveWritesTheModelsKeys_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<Keys>("keys");
    // These are the values a freshly opened form shows, and they are not the defaults for missing
    // keys: the form starts with current 2000 and dimming level 0, where a missing key gives 1200
    // and 255. Saving must write the former.
    const Keys multi{{"ChannelState/CH02", "2"},
                     {"OPMode/AddressMode", "0"},
                     {"DefaultLevel/Channel", "0"},
                     {"DefaultLevel/Value", "255"},
                     {"DMXAddr/Channel", "0"},
                     {"DMXAddr/Value", "1"},
                     {"CurrentProgram/Channel", "0"},
                     {"CurrentProgram/Current", "2000"},
                     {"OTPNTCType", "0"},
                     {"OTPTriggerPoint", "100"},
                     {"CurrentDimLevel", "0"}};
    Keys tx3 = multi;
    tx3["ChannelState/CH03"] = "2";
    // The three file names do not follow one pattern: an underscore, a hyphen, and an underscore
    // with a B at the end. They are written out so that the test does not depend on
    // profileFileName, which later tests use.
    QTest::newRow("TX3") << SimModel::TX3 << "configDRELVO_TX3.ini" << tx3;
    QTest::newRow("TX2") << SimModel::TX2 << "configDRELVO-TX2.ini" << multi;
    QTest::newRow("TX1") << SimModel::TX1 << "configDRELVO_TX1B.ini"
                         << Keys{{"DMX512DefaultLevel", "255"},  {"DMX512Address", "1"},
                                 {"CurrentProgramming", "2000"}, {"OTPTriggerPoint", "100"},
                                 {"CurrentDimLevel", "0"},       {"OTPNTCType", "0"}};
}

// With the form's values, in the model's file; the single-channel keys in the General section.
void TestProfiles::saveWritesTheModelsKeys() {
    QFETCH(SimModel, model);
    QFETCH(QString, fileName);
    QFETCH(Keys, keys);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, 0);
    QTemporaryDir dir;
    save(rig, prompts, dir.path());
    // One prompt in all: the folder is empty, so there is nothing to replace and no question about
    // it.
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].kind, QStringLiteral("directory"));
    QCOMPARE(prompts.asked[0].title, QStringLiteral("Choose profile directory"));
    // For a folder chooser the recorded text is the folder it starts in, here the program's
    // working folder. For a file chooser, in roundTrip, it is the filter.
    QCOMPARE(prompts.asked[0].text, QDir::currentPath());
    QCOMPARE(rig.status(), QStringLiteral("Save config file"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{fileName});
    QCOMPARE(readBack(dir.filePath(fileName)), keys);
    // readBack gives the same names with or without a heading, so the raw text is checked too: the
    // file has to begin with [General], and a single bracket in it means that there is no second
    // section.
    if (model == SimModel::TX1) {
        QFile file(dir.filePath(fileName));
        QVERIFY(file.open(QFile::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[General]\n"));
        QCOMPARE(text.count('['), 1);
    }
    QVERIFY(rig.tool.hostFrames().isEmpty()); // saving reads nothing from the driver
}

void TestProfiles::roundTrip_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QStringList>("others"); // set between saving and loading
    // The channel selectors are not listed, because setting cbPersonality back to 0 resets them.
    // Each value that is listed differs from the saved one, for example address 2 against 300.
    const QStringList multiOthers{"cbPersonality=0",     "spinDefaultlevel=1",  "spinBoxAddress=2",
                                  "cbChannel=0",         "lineEditCurrent=800", "cbNTCType=0",
                                  "lineEditHighOTP=110", "spinDimminglevel=3"};
    // The keys hold the combo boxes' indices and not the texts they show: cbPersonality at
    // "Multiple address" is saved as 1, and cbChannel at CH03 as 3.
    QTest::newRow("TX3") << SimModel::TX3 << Tx3Values
                         << Keys{{"ChannelState/CH02", "2"},         {"ChannelState/CH03", "2"},
                                 {"OPMode/AddressMode", "1"},        {"DefaultLevel/Channel", "2"},
                                 {"DefaultLevel/Value", "77"},       {"DMXAddr/Channel", "1"},
                                 {"DMXAddr/Value", "300"},           {"CurrentProgram/Channel", "3"},
                                 {"CurrentProgram/Current", "1500"}, {"OTPNTCType", "1"},
                                 {"OTPTriggerPoint", "95"},          {"CurrentDimLevel", "40"}}
                         << multiOthers;
    QTest::newRow("TX2") << SimModel::TX2 << Tx2Values << Keys{{"ChannelState/CH02", "2"},
                                                               {"OPMode/AddressMode", "1"},
                                                               {"DefaultLevel/Channel", "1"},
                                                               {"DefaultLevel/Value", "77"},
                                                               {"DMXAddr/Channel", "1"},
                                                               {"DMXAddr/Value", "300"},
                                                               {"CurrentProgram/Channel", "2"},
                                                               {"CurrentProgram/Current", "1500"},
                                                               {"OTPNTCType", "1"},
                                                               {"OTPTriggerPoint", "95"},
                                                               {"CurrentDimLevel", "40"}}
                         << multiOthers;
    QTest::newRow("TX1") << SimModel::TX1 << Tx1Values
                         << Keys{{"DMX512DefaultLevel", "77"},   {"DMX512Address", "300"},
                                 {"CurrentProgramming", "1500"}, {"OTPTriggerPoint", "95"},
                                 {"CurrentDimLevel", "40"},      {"OTPNTCType", "1"}}
                         << QStringList{"spinDefaultlevel=1",  "spinBoxAddress=2",   "lineEditCurrent=800",
                                        "lineEditHighOTP=110", "spinDimminglevel=3", "cbNTCType=0"};
}

// What is saved is what the window showed, and loading it shows it again; neither sends a frame.
void TestProfiles::roundTrip() {
    QFETCH(SimModel, model);
    QFETCH(QStringList, values);
    QFETCH(Keys, keys);
    QFETCH(QStringList, others);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, 0);
    rig.set(values);
    // The expectation is taken from the window after setting, because a combo box is set by index
    // but shows a text: cbPersonality=1 is read back as "cbPersonality=Multiple address".
    QStringList expected;
    for (const QString& v : values)
        expected << v.section('=', 0, 0) + '=' + rig.shown(v.section('=', 0, 0));
    QTemporaryDir dir;
    save(rig, prompts, dir.path());
    const QString path = dir.filePath(profileFileName(driverModelOf(model)));
    QCOMPARE(readBack(path), keys);

    // Moves the form away from the saved values. Without this step the comparison after loading
    // would also pass if loading did nothing.
    rig.set(others);
    load(rig, prompts, path);
    QCOMPARE(prompts.asked.size(), 2); // no confirmation: the channel boxes did not change
    QCOMPARE(prompts.asked[1].kind, QStringLiteral("file"));
    QCOMPARE(prompts.asked[1].title, QStringLiteral("Choose profile"));
    QCOMPARE(prompts.asked[1].text, QStringLiteral("Setting files(*.ini)"));
    QCOMPARE(rig.status(), Loaded);
    COMPARE_SHOWN(rig, expected);
    QCOMPARE(rig.shown("horizontalSliderLevel"), QStringLiteral("40")); // the slider follows
    QVERIFY(rig.tool.hostFrames().isEmpty());
}

void TestProfiles::loadInBroadcastMode_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QList<QByteArray>>("frames"); // the level, address and current writes after it
    // In each frame the second byte is the frame's length and the last the low byte of the sum of
    // those before it: 250+7+21+16+2+77 is 373, less 256 is 117. Two-byte values go high byte
    // first, so address 300 is 1, 44 and current 1500 is 5, 220. The fifth byte is the channel,
    // with CH02 as 1 and CH03 as 2; current channel 3 therefore goes out as 2.
    QTest::newRow("TX3") << SimModel::TX3
                         << QByteArray(
                                "[ChannelState]\nCH02=2\nCH03=2\n[OPMode]\nAddressMode=1\n"
                                "[DefaultLevel]\nChannel=2\nValue=77\n[DMXAddr]\nChannel=1\nValue=300\n"
                                "[CurrentProgram]\nChannel=3\nCurrent=1500\n")
                         << QList<QByteArray>{bytes({250, 7, 21, 16, 2, 77, 117}),
                                              bytes({250, 8, 21, 1, 1, 1, 44, 70}),
                                              bytes({250, 8, 21, 41, 2, 5, 220, 35})};
    // The two-channel model's CH02 goes out as 2, the number that stands for CH03 on TX3. The
    // selectors' index 1 and the current channel's index 2 both mean CH02, so all three frames
    // carry 2 in the fifth byte.
    QTest::newRow("TX2") << SimModel::TX2
                         << QByteArray(
                                "[ChannelState]\nCH02=2\n[OPMode]\nAddressMode=1\n"
                                "[DefaultLevel]\nChannel=1\nValue=77\n[DMXAddr]\nChannel=1\nValue=300\n"
                                "[CurrentProgram]\nChannel=2\nCurrent=1500\n")
                         << QList<QByteArray>{bytes({250, 7, 21, 16, 2, 77, 117}),
                                              bytes({250, 8, 21, 1, 2, 1, 44, 71}),
                                              bytes({250, 8, 21, 41, 2, 5, 220, 35})};
    // With a single channel the fifth byte is 0 in all three frames, which lowers each checksum
    // accordingly, for example 115 instead of 117 for the level.
    QTest::newRow("TX1") << SimModel::TX1
                         << QByteArray("[General]\nDMX512DefaultLevel=77\nDMX512Address=300\n"
                                       "CurrentProgramming=1500\n")
                         << QList<QByteArray>{bytes({250, 7, 21, 16, 0, 77, 115}),
                                              bytes({250, 8, 21, 1, 0, 1, 44, 69}),
                                              bytes({250, 8, 21, 41, 0, 5, 220, 33})};
}

// In broadcast mode a profile fills the form as in addressed mode and sends nothing; the reads
// stay off, and the writes then broadcast the loaded values.
void TestProfiles::loadInBroadcastMode() {
    QFETCH(SimModel, model);
    QFETCH(QByteArray, ini);
    QFETCH(QList<QByteArray>, frames);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    // The other tests open the window with true and 0; false gives the broadcast mode that this
    // one is about.
    rig.open(false, 2);
    QTemporaryDir dir;
    load(rig, prompts, writeFile(dir, "profile.ini", ini));
    QCOMPARE(rig.status(), Loaded);
    QCOMPARE(prompts.asked.size(), 1); // the file chooser; the channel boxes stay checked
    QCOMPARE(operationsUnderWay(rig), 0);
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>());
    for (const char* read : {"btnReadRDMFeature", "btnReadRDMAddr", "btnCurrentPrgrammingRead"})
        QVERIFY2(!rig.button(read)->isEnabled(), read);

    // The order matches the frames column, which is compared as one list at the end: level,
    // address, current.
    const struct {
        const char* button;
        const char* text;
    } writes[] = {{"btnWriteRDMFeature", "Write default level in broadcast way."},
                  {"btnWriteRDMAddr", "Write DMX512 address in broadcast way."},
                  {"btnCurrentPrgramming", "Current program in broadcast way."}};
    for (const auto& w : writes) {
        rig.click(w.button);
        QTRY_COMPARE(rig.status(), QString(w.text));
        // The button is enabled again once its write has ended. Going on earlier could start the
        // next write while this one is under way, and the frames could no longer be matched to the
        // buttons in order.
        QTRY_VERIFY(rig.button(w.button)->isEnabled());
    }
    QCOMPARE(rig.tool.hostFrames(), frames);
}

// Every key the file held before is gone, also keys of other kinds.
void TestProfiles::saveReplacesWhatTheFileHeld() {
    ScriptedPrompts prompts;
    DriverRig rig(SimModel::TX1);
    rig.open(true, 0);
    QTemporaryDir dir;
    // The old file mixes what a merge would leave behind: a key the model writes, with another
    // value, an unknown key beside it, a key of another model, and a section of its own.
    writeFile(dir, "configDRELVO_TX1B.ini",
              "[General]\nDMX512Address=99\nStranger=1\n[ChannelState]\nCH02=0\n[Other]\nKey=value\n");
    rig.set({"spinBoxAddress=7"});
    // Two prompts come up, so two answers are queued in that order: the folder, then Yes to
    // replacing the file.
    prompts.answers << dir.path() << true; // Yes: replace it
    trigger(rig, "actionSaveprofile");
    QCOMPARE(rig.status(), QStringLiteral("Save config file"));
    const Keys keys = readBack(dir.filePath("configDRELVO_TX1B.ini"));
    // The expected names are in alphabetical order because a QMap returns its keys sorted, not
    // because the file is.
    QCOMPARE(keys.keys(), QStringList({"CurrentDimLevel", "CurrentProgramming", "DMX512Address",
                                       "DMX512DefaultLevel", "OTPNTCType", "OTPTriggerPoint"}));
    QCOMPARE(keys["DMX512Address"], QStringLiteral("7"));
}

void TestProfiles::replacingAsksFirst_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QByteArray>("old"); // the model's profile in the folder already; empty: none
    QTest::addColumn<bool>("yes");       // the answer to the question, if asked
    const QByteArray stranger = "[General]\nStranger=1\n";
    // A serialized polygon whose point count reads as 0x42303029 (1.1 billion points), as a
    // file holds such bytes: with escapes. Parsing it crashes the program.
    const QByteArray hugePolygon("\\0\\0\\0GB00)");
    // Rows come with Cancel and with Yes because the two end differently: Cancel must keep the old
    // bytes, while Yes must leave nothing of them.
    QTest::newRow("TX3 exists, Cancel") << SimModel::TX3 << stranger << false;
    QTest::newRow("TX3 exists, Yes") << SimModel::TX3 << stranger << true;
    QTest::newRow("TX2 exists, Cancel") << SimModel::TX2 << stranger << false;
    QTest::newRow("TX1 exists, Yes") << SimModel::TX1 << stranger << true;
    // The empty content means that no old file is made. The false is then an answer to a question
    // that must not come, so the save has to go through in spite of it.
    QTest::newRow("TX1 new file: no question") << SimModel::TX1 << QByteArray() << false;
    // Saving replaces the old file without reading it: whatever it holds cannot harm the save.
    QTest::newRow("TX3 crafted value the model writes, Yes")
        << SimModel::TX3 << "[General]\nCurrentDimLevel=@Variant(" + hugePolygon + "\n"
        << true;
    QTest::newRow("TX3 crafted value, Cancel")
        << SimModel::TX3 << "[General]\nCurrentDimLevel=@Variant(" + hugePolygon + "\n"
        << false;
    // Here the crafted value belongs to a key outside the model's table, so a save that merely
    // overwrote its own keys would keep it.
    QTest::newRow("TX2 crafted value of a key of its own, Yes")
        << SimModel::TX2 << "[Other]\nKey=@Variant(" + hugePolygon + "\n"
        << true;
    QTest::newRow("TX1 crafted date-time, Yes")
        << SimModel::TX1 << QByteArray("[General]\nDMX512Address=@DateTime(\\0\\0\\0G\\0B00)\n") << true;
}

// An existing profile of the model is replaced only when the user says so, and whole, with the
// model's keys alone; Cancel leaves its bytes as they were.
void TestProfiles::replacingAsksFirst() {
    QFETCH(SimModel, model);
    QFETCH(QByteArray, old);
    QFETCH(bool, yes);
    const bool exists = !old.isEmpty();
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, 0);
    // The address 7 marks the new content, as no old file in the table holds it.
    rig.set({"spinBoxAddress=7"});
    QTemporaryDir dir;
    const QString name = profileFileName(driverModelOf(model));
    if (exists) writeFile(dir, name, old);
    // Both answers are queued in every row. Without an old file the second stays unused, and the
    // comparison of the asked texts shows that no question came.
    prompts.answers << dir.path() << yes;
    trigger(rig, "actionSaveprofile");

    QStringList asked = prompts.texts();
    asked.removeFirst(); // the directory chooser
    QCOMPARE(asked,
             exists ? QStringList{name + " already exists in this folder. Replace it?"} : QStringList());
    if (exists) {
        QCOMPARE(prompts.asked[1].kind, QStringLiteral("confirm"));
        QCOMPARE(prompts.asked[1].title, QStringLiteral("Tip"));
    }
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QFile::ReadOnly));
    const QByteArray now = file.readAll();
    // A declined save has its own status text, apart from both success and failure. The old file
    // is compared byte by byte, since reading it through QSettings would hide changes of layout
    // and would parse the crafted values.
    if (exists && !yes) {
        QCOMPARE(rig.status(), Declined);
        QCOMPARE(now, old);
    } else {
        QCOMPARE(rig.status(), QStringLiteral("Save config file"));
        // Comes before readBack on purpose: QSettings writes values of special types with a
        // leading @, and reading back a crafted one that had survived would crash the test instead
        // of failing it.
        QVERIFY2(!now.contains('@'), now.constData());
        const Keys keys = readBack(dir.filePath(name));
        // As many keys as the model's table has, so the stranger's key did not stay beside them.
        QCOMPARE(keys.size(), profileKeys(driverModelOf(model)).size());
        QCOMPARE(keys.value(model == SimModel::TX1 ? "DMX512Address" : "DMXAddr/Value"), QStringLiteral("7"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name}); // nothing left over
}

// The loaded column is what the field shows after 1500 was typed and the empty value loaded: 1500
// where the setting is dropped, and 1200 where the model falls back to its default.
void TestProfiles::emptyCurrent_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("TX3") << SimModel::TX3 << "CurrentProgram/Current"
                         << "1500";
    QTest::newRow("TX2") << SimModel::TX2 << "CurrentProgram/Current"
                         << "1500";
    QTest::newRow("TX1") << SimModel::TX1 << "CurrentProgramming"
                         << "1200";
}

// An empty current field is saved as an empty value; loaded back it gives the single-channel
// fallback and leaves the others' field as it is.
void TestProfiles::emptyCurrent() {
    QFETCH(SimModel, model);
    QFETCH(QString, key);
    QFETCH(QString, loaded);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, 0);
    rig.set({"lineEditCurrent="});
    QTemporaryDir dir;
    save(rig, prompts, dir.path());
    const QString path = dir.filePath(profileFileName(driverModelOf(model)));
    const Keys keys = readBack(path);
    // The presence of the key is checked on its own, because looking up a missing key in the map
    // also gives an empty string and would satisfy the next comparison.
    QVERIFY(keys.contains(key));
    QCOMPARE(keys[key], QString(""));
    // A value that is neither empty nor the fallback, so the three outcomes differ: kept is 1500,
    // fallen back is 1200, and an empty value taken over would leave the field blank.
    rig.set({"lineEditCurrent=1500"});
    load(rig, prompts, path);
    QCOMPARE(rig.shown("lineEditCurrent"), loaded);
}

// A cancelled folder choice writes nothing anywhere: run from an empty working folder (where a
// save without a folder would land), the folder stays empty.
void TestProfiles::saveCancelled() {
    ScriptedPrompts prompts; // no answer: the chooser is cancelled
    DriverRig rig(SimModel::TX3);
    rig.open(true, 0);
    QTemporaryDir workingDir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDir.path()));
    rig.set(Tx3Values);
    trigger(rig, "actionSaveprofile");
    // The working folder belongs to the whole process, so it is put back before the checks: a
    // failing check returns at once and would leave later tests in a folder that is deleted with
    // workingDir.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].kind, QStringLiteral("directory"));
    // A cancelled save shows the same text as a successful one, so the status cannot tell them
    // apart. That nothing was written is shown by the folder's listing.
    QCOMPARE(rig.status(), QStringLiteral("Save config file"));
    // Lists hidden entries and folders as well as files, so that a leftover temporary file or a
    // new subfolder would be noticed too.
    QCOMPARE(QDir(workingDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>());
}

void TestProfiles::unwritableTarget_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QString>("target");   // a folder of the temporary folder, or an absolute path
    QTest::addColumn<QString>("inTheWay"); // a folder made in the target under the profile's name
    QTest::newRow("TX3 folder named as the file") << SimModel::TX3 << ""
                                                  << "configDRELVO_TX3.ini";
    QTest::newRow("TX2 folder named as the file") << SimModel::TX2 << ""
                                                  << "configDRELVO-TX2.ini";
    QTest::newRow("TX1 folder named as the file") << SimModel::TX1 << ""
                                                  << "configDRELVO_TX1B.ini";
    // The target folder does not exist. The save has to fail without creating it, which the last
    // check of the test looks at.
    QTest::newRow("TX1 folder gone") << SimModel::TX1 << "gone"
                                     << "";
    // Not writable even for the superuser.
    QTest::newRow("TX3 read-only file system") << SimModel::TX3 << "/proc"
                                               << "";
}

// A profile that could not be written is said so on the status line.
void TestProfiles::unwritableTarget() {
    QFETCH(SimModel, model);
    QFETCH(QString, target);
    QFETCH(QString, inTheWay);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, 0);
    QTemporaryDir dir;
    // An empty target resolves to the temporary folder itself, and "gone" to a folder in it that
    // is not made. An absolute path such as /proc is used as it stands.
    const QString directory = QDir::isAbsolutePath(target) ? target : dir.filePath(target);
    if (!inTheWay.isEmpty()) QVERIFY(QDir(directory).mkdir(inTheWay));
    save(rig, prompts, directory);
    // Failure and refusal have different texts. Only the folder was answered, so a question about
    // replacing would count as Cancel and give the text for a declined save, which does not pass
    // here.
    QCOMPARE(rig.status(), NotSaved);
    const QString path = QDir(directory).filePath(profileFileName(driverModelOf(model)));
    if (inTheWay.isEmpty()) {
        QVERIFY(!QFileInfo::exists(path));
    } else {
        // The folder in the way is the profile's path, and it is left a folder.
        QCOMPARE(inTheWay, profileFileName(driverModelOf(model)));
        QVERIFY(QFileInfo(path).isDir());
    }
    QVERIFY(!QFileInfo::exists(dir.filePath("gone")));
}

// --- Loading ---

void TestProfiles::loadCancelledOrMissing() {
    ScriptedPrompts prompts;
    DriverRig rig(SimModel::TX1);
    rig.open(true, 0);
    rig.set({"spinBoxAddress=300"});
    // No answer is queued, so the chooser is cancelled. That has a status text of its own, unlike
    // a chosen path that does not exist, which leaves the status line as it was.
    trigger(rig, "actionLoad"); // cancelled
    QCOMPARE(rig.status(), QStringLiteral("Could not find profile."));
    // Puts a known text on the line first. Otherwise the message of the cancelled load would still
    // stand there, and an unchanged status could not be told from the same message shown again.
    rig.find<QLabel>("labelMsgStatus")->setText(Idle);
    QTemporaryDir dir;
    load(rig, prompts, dir.filePath("missing.ini"));
    QCOMPARE(rig.status(), Idle);
    QCOMPARE(rig.shown("spinBoxAddress"), QStringLiteral("300"));
}

// A file that cannot be read is not taken for an empty one, whose defaults would replace what
// the window shows.
void TestProfiles::unreadableFileChangesNothing() {
    ScriptedPrompts prompts;
    DriverRig rig(SimModel::TX1);
    rig.open(true, 0);
    // Neither value is a default, which would be 1 and 1200, so taking the folder for an empty
    // profile would be visible in both fields.
    rig.set({"spinBoxAddress=300", "lineEditCurrent=800"});
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
    load(rig, prompts, dir.filePath("folder.ini"));
    QCOMPARE(rig.status(), QStringLiteral("Could not read profile."));
    QCOMPARE(rig.shown("spinBoxAddress"), QStringLiteral("300"));
    QCOMPARE(rig.shown("lineEditCurrent"), QStringLiteral("800"));
}

void TestProfiles::foreignAndGarbageProfiles_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("before"); // set before loading
    QTest::addColumn<QStringList>("after");  // what the window shows after loading
    QTest::addColumn<int>("questions");      // confirmations asked (all answered Cancel)
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2, tx1 = SimModel::TX1;
    // CH02 is 2 here, matching the checked box, so the TX2 window has no channel change to ask
    // about. CH03=0 would be one, but that window has no such key.
    const QByteArray tx3Profile = "[ChannelState]\nCH02=2\nCH03=0\n[OPMode]\nAddressMode=1\n"
                                  "[DefaultLevel]\nChannel=2\nValue=12\n[DMXAddr]\nChannel=2\nValue=34\n"
                                  "[CurrentProgram]\nChannel=3\nCurrent=1500\n"
                                  "[General]\nOTPNTCType=1\nOTPTriggerPoint=90\nCurrentDimLevel=56\n";

    // The current channel 3 is outside the two-channel range, so the selector stays at CH01, where
    // it was set before loading; it does not return to its first entry. The other two selectors
    // behave differently: their channel 2 falls back to the first entry, which for them is CH01.
    QTest::newRow("TX3 profile in the TX2 window") << tx2 << tx3Profile << QStringList{"cbChannel=1"}
                                                   << QStringList{"checkBoxChannelMask2=checked",
                                                                  "cbPersonality=Multiple address",
                                                                  "cbPersonalityChannel=CH01",
                                                                  "spinDefaultlevel=12",
                                                                  "cbDeviceAddr=CH01",
                                                                  "spinBoxAddress=34",
                                                                  "cbChannel=CH01",
                                                                  "lineEditCurrent=1500",
                                                                  "cbNTCType=10K",
                                                                  "lineEditHighOTP=90",
                                                                  "spinDimminglevel=56",
                                                                  "horizontalSliderLevel=56"}
                                                   << 0;
    // The fields are first set to 9, 9 and 900, so that the defaults 255, 1 and 1200 in the result
    // can only come from the load.
    QTest::newRow("TX3 profile in the TX1 window")
        << tx1 << tx3Profile << QStringList{"spinDefaultlevel=9", "spinBoxAddress=9", "lineEditCurrent=900"}
        << QStringList{"spinDefaultlevel=255", "spinBoxAddress=1",   "lineEditCurrent=1200",
                       "cbNTCType=10K",        "lineEditHighOTP=90", "spinDimminglevel=56"}
        << 0;
    // The form shows 0; the missing key's default is 255.
    QTest::newRow("TX1 without dimming level")
        << tx1 << QByteArray("[General]\nDMX512Address=5\n") << QStringList()
        << QStringList{"spinDimminglevel=255", "horizontalSliderLevel=255", "spinBoxAddress=5"} << 0;
    // Values outside a spin box's range end at its limits in the window: 300 and 999 show as 255,
    // and address 0 as 1.
    QTest::newRow("TX1 held to the spin boxes' ranges")
        << tx1 << QByteArray("[General]\nDMX512DefaultLevel=300\nDMX512Address=0\nCurrentDimLevel=999\n")
        << QStringList() << QStringList{"spinDefaultlevel=255", "spinBoxAddress=1", "spinDimminglevel=255"}
        << 0;
    // Each number is 4294967296 plus a plausible value, which a 32-bit conversion would let
    // through: level 100, address 350, dimming level 10. The window shows the upper limits 255,
    // 512 and 255 instead, and the two text fields show the digits as they were stored.
    QTest::newRow("TX1 wrapping numbers")
        << tx1
        << QByteArray(
               "[General]\nDMX512DefaultLevel=4294967396\nDMX512Address=4294967646\n"
               "CurrentProgramming=4294968496\nOTPTriggerPoint=4294967391\nCurrentDimLevel=4294967306\n"
               "OTPNTCType=4294967296\n")
        << QStringList()
        << QStringList{"spinDefaultlevel=255",       "spinBoxAddress=512",   "lineEditCurrent=4294968496",
                       "lineEditHighOTP=4294967391", "spinDimminglevel=255", "cbNTCType=10K"}
        << 0;
    // The same numbers with the multi-channel rules: level and address still end at 255 and 512,
    // but the current, the trigger point, the dimming level and the current channel are refused
    // and keep 900, 80, 7 and CH02 from before the load.
    QTest::newRow("TX3 wrapping numbers")
        << tx3
        << QByteArray(
               "[DefaultLevel]\nValue=4294967396\n[DMXAddr]\nValue=4294967646\n"
               "[CurrentProgram]\nChannel=4294967297\nCurrent=4294968496\n"
               "[General]\nOTPTriggerPoint=4294967391\nCurrentDimLevel=4294967306\nOTPNTCType=4294967296\n")
        << QStringList{"spinDefaultlevel=9", "cbChannel=2", "lineEditCurrent=900", "lineEditHighOTP=80",
                       "spinDimminglevel=7"}
        << QStringList{"spinDefaultlevel=255", "spinBoxAddress=512", "cbChannel=CH02", "lineEditCurrent=900",
                       "lineEditHighOTP=80",   "spinDimminglevel=7", "cbNTCType=10K"}
        << 0;
    // Each fault differs: a sign, a letter after digits, and values just outside a range, such as
    // 121 for at most 120. The spin boxes and text fields keep what was set before, since these
    // models have no fallback for them.
    QTest::newRow("TX3 out of range and not digits")
        << tx3
        << QByteArray("[OPMode]\nAddressMode=0\n[DefaultLevel]\nValue=-1\n[DMXAddr]\nValue=12a\n"
                      "[CurrentProgram]\nCurrent=650\n[General]\nOTPTriggerPoint=121\nCurrentDimLevel=256\n"
                      "OTPNTCType=one\n")
        << QStringList{"spinDefaultlevel=9", "spinBoxAddress=9",   "lineEditCurrent=900",
                       "lineEditHighOTP=80", "spinDimminglevel=7", "cbNTCType=1"}
        << QStringList{"spinDefaultlevel=9", "spinBoxAddress=9",   "lineEditCurrent=900",
                       "lineEditHighOTP=80", "spinDimminglevel=7", "cbNTCType=10K"}
        << 0;
    // Empty channel states uncheck the boxes, which asks; Cancel keeps them.
    QTest::newRow("TX3 empty values")
        << tx3
        << QByteArray(
               "[ChannelState]\nCH02=\nCH03=\n[OPMode]\nAddressMode=\n[DefaultLevel]\nChannel=\nValue=\n"
               "[DMXAddr]\nChannel=\nValue=\n[CurrentProgram]\nChannel=\nCurrent=\n"
               "[General]\nOTPNTCType=\nOTPTriggerPoint=\nCurrentDimLevel=\n")
        << QStringList{"spinDefaultlevel=9", "spinBoxAddress=9",   "cbChannel=2", "lineEditCurrent=900",
                       "lineEditHighOTP=80", "spinDimminglevel=7", "cbNTCType=1"}
        << QStringList{"checkBoxChannelMask2=checked",
                       "checkBoxChannelMask3=checked",
                       "cbPersonality=Multiple address",
                       "spinDefaultlevel=9",
                       "spinBoxAddress=9",
                       "cbChannel=CH02",
                       "lineEditCurrent=900",
                       "lineEditHighOTP=80",
                       "spinDimminglevel=7",
                       "cbNTCType=10K"}
        << 2;
    // Unlike the row before, the five numeric fields do not keep 9, 9, 900, 80 and 7 but go to the
    // defaults 255, 1, 1200, 100 and 255. cbNTCType goes on showing the entry it was set to.
    QTest::newRow("TX1 empty values")
        << tx1
        << QByteArray(
               "[General]\nDMX512DefaultLevel=\nDMX512Address=\nCurrentProgramming=\nOTPTriggerPoint=\n"
               "CurrentDimLevel=\nOTPNTCType=\n")
        << QStringList{"spinDefaultlevel=9", "spinBoxAddress=9",   "lineEditCurrent=900",
                       "lineEditHighOTP=80", "spinDimminglevel=7", "cbNTCType=1"}
        << QStringList{"spinDefaultlevel=255", "spinBoxAddress=1",     "lineEditCurrent=1200",
                       "lineEditHighOTP=100",  "spinDimminglevel=255", "cbNTCType=10K"}
        << 0;
}

// Whatever the file holds, the window shows only values that passed their tests or fallbacks,
// and nothing reaches the driver unless the user confirms a channel change.
void TestProfiles::foreignAndGarbageProfiles() {
    QFETCH(SimModel, model);
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, questions);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, 0);
    rig.set(before);
    QTemporaryDir dir;
    // Queues the file alone, so each confirmation is answered with Cancel for want of an answer.
    load(rig, prompts, writeFile(dir, "profile.ini", ini));
    QCOMPARE(rig.status(), Loaded);
    COMPARE_SHOWN(rig, after);
    // The 1 is the file chooser, which is recorded among the prompts like the confirmations.
    QCOMPARE(prompts.asked.size(), 1 + questions);
    QVERIFY(rig.tool.hostFrames().isEmpty());
}

void TestProfiles::channelChangeOnLoad_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("unchecked"); // boxes unchecked (confirmed and written) before loading
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("after");
    const SimModel tx3 = SimModel::TX3, tx2 = SimModel::TX2;
    const QString off2 = "CH02 will be disabled. Please confirm.",
                  on2 = "CH02 will be enabled. Please confirm.";
    const QString off3 = "CH03 will be disabled. Please confirm.";

    // After Cancel the box is checked again, though the profile says 0, and no frame goes out: the
    // window keeps showing the driver's state and not the file's.
    QTest::newRow("TX3 CH02 off, Cancel")
        << tx3 << QByteArray("[ChannelState]\nCH02=0\nCH03=2\n") << QStringList() << QList<bool>{false}
        << QStringList{off2} << QList<QByteArray>() << QStringList{"checkBoxChannelMask2=checked"};
    // The sixth byte of the frame is a mask of the enabled channels: CH01 is 1, CH02 is 2 and CH03
    // is 4. With CH02 off it is 1+4, so 5.
    QTest::newRow("TX3 CH02 off, Yes")
        << tx3 << QByteArray("[ChannelState]\nCH02=0\nCH03=2\n") << QStringList() << QList<bool>{true}
        << QStringList{off2} << QList<QByteArray>{bytes({250, 7, 21, 40, 0, 5, 67})}
        << QStringList{"checkBoxChannelMask2=unchecked", "checkBoxChannelMask3=checked"};
    // Each confirmed box is written by itself, in the order of the questions. The first frame
    // still has CH03 enabled (5), and the second has CH01 alone (1).
    QTest::newRow("TX3 both off, Yes and Yes")
        << tx3 << QByteArray("[ChannelState]\nCH02=0\nCH03=0\n") << QStringList() << QList<bool>{true, true}
        << QStringList{off2, off3}
        << QList<QByteArray>{bytes({250, 7, 21, 40, 0, 5, 67}), bytes({250, 7, 21, 40, 0, 1, 63})}
        << QStringList{"checkBoxChannelMask2=unchecked", "checkBoxChannelMask3=unchecked"};
    // The declined CH02 has to count as enabled when CH03 is written: the mask is 1+2, so 3.
    // Taking CH02 from the file would give 1 and switch it off against the user's answer.
    QTest::newRow("TX3 both off, Cancel and Yes")
        << tx3 << QByteArray("[ChannelState]\nCH02=0\nCH03=0\n") << QStringList() << QList<bool>{false, true}
        << QStringList{off2, off3} << QList<QByteArray>{bytes({250, 7, 21, 40, 0, 3, 65})}
        << QStringList{"checkBoxChannelMask2=checked", "checkBoxChannelMask3=unchecked"};
    // A profile without the key gives "2": the unchecked box is to be enabled.
    QTest::newRow("TX3 foreign profile enables CH02")
        << tx3 << QByteArray("[General]\nDMX512Address=5\n") << QStringList{"checkBoxChannelMask2"}
        << QList<bool>{true} << QStringList{on2} << QList<QByteArray>{bytes({250, 7, 21, 40, 0, 7, 69})}
        << QStringList{"checkBoxChannelMask2=checked"};
    QTest::newRow("TX2 CH02 off, Cancel")
        << tx2 << QByteArray("[ChannelState]\nCH02=0\n") << QStringList() << QList<bool>{false}
        << QStringList{off2} << QList<QByteArray>() << QStringList{"checkBoxChannelMask2=checked"};
    // With two channels the mask without CH02 is 1, the same frame that TX3 sends when both of its
    // boxes are off.
    QTest::newRow("TX2 CH02 off, Yes")
        << tx2 << QByteArray("[ChannelState]\nCH02=0\n") << QStringList() << QList<bool>{true}
        << QStringList{off2} << QList<QByteArray>{bytes({250, 7, 21, 40, 0, 1, 63})}
        << QStringList{"checkBoxChannelMask2=unchecked"};
    // The reverse direction: the box starts unchecked, and Cancel returns it to unchecked, so
    // declining restores the former state rather than a fixed one.
    QTest::newRow("TX2 CH02 on, Cancel")
        << tx2 << QByteArray("[ChannelState]\nCH02=2\n") << QStringList{"checkBoxChannelMask2"}
        << QList<bool>{false} << QStringList{on2} << QList<QByteArray>()
        << QStringList{"checkBoxChannelMask2=unchecked"};
}

// A channel box changed by a profile asks as a click does, and writes only on Yes.
void TestProfiles::channelChangeOnLoad() {
    QFETCH(SimModel, model);
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, unchecked);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, after);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, 0);
    // Clicks each box off as a user would, confirmed with Yes, so that driver and window agree
    // before the load. The wait lets the write finish, since its status text would otherwise
    // satisfy the wait after the load.
    for (const QString& box : unchecked) {
        prompts.answers << true;
        rig.click(box);
        QTRY_VERIFY(rig.status().endsWith(QLatin1String("successfully.")));
    }
    // Drops the frames and prompts of the preparation, so that the comparisons below see those of
    // the load alone.
    rig.tool.clearRecords();
    prompts.asked.clear();
    QTemporaryDir dir;
    // All answers are queued before the action starts, the file first, because the chooser and the
    // confirmations come up one after another inside trigger().
    prompts.answers << writeFile(dir, "profile.ini", ini);
    for (bool answer : answers)
        prompts.answers << answer;
    trigger(rig, "actionLoad");
    TextTrail watch(rig);
    // Checked before the event loop runs again: a write has to be under way exactly when the row
    // expects frames.
    QCOMPARE(operationsUnderWay(rig) > 0, !frames.isEmpty());
    QStringList asked = prompts.texts();
    asked.removeFirst(); // the file chooser
    QCOMPARE(asked, questions);
    // Starts at 1 because entry 0 is the file chooser.
    for (int i = 1; i < prompts.asked.size(); ++i) {
        QCOMPARE(prompts.asked[i].kind, QStringLiteral("confirm"));
        QCOMPARE(prompts.asked[i].title, QStringLiteral("Tip"));
    }
    // Compared here and again at the end, so that the boxes are right as soon as the load returns
    // and the finished write does not change them.
    COMPARE_SHOWN(rig, after);
    if (!frames.isEmpty()) {
        QTRY_VERIFY(rig.status().endsWith(QLatin1String("successfully.")));
    } else {
        // No operation under way: nothing goes out however long one waits, and the status line
        // stays as the load left it.
        QCOMPARE(operationsUnderWay(rig), 0);
        QCOMPARE(watch.texts(), QStringList{QStringLiteral("Load saved config data.")});
    }
    // Waits for the number of frames first, as they reach the simulated tool through the event
    // loop. The comparison after it then reports which frame differs.
    QTRY_COMPARE(rig.tool.hostFrames().size(), frames.size());
    QCOMPARE(rig.tool.hostFrames(), frames);
    COMPARE_SHOWN(rig, after);
}

void TestProfiles::noChannelQuestionOnceTheToolIsLost_data() {
    QTest::addColumn<bool>("yes"); // the answer given to the box that was open when the tool went
    QTest::newRow("Yes") << true;
    QTest::newRow("Cancel") << false;
}

// A profile that changes CH02 and CH03, the tool pulled out while the first box is open: no
// second box, nothing written, and the boxes show what the driver last had.
void TestProfiles::noChannelQuestionOnceTheToolIsLost() {
    QFETCH(bool, yes);
    ScriptedPrompts prompts;
    DriverRig rig(SimModel::TX3);
    DriverWindow* w = rig.open(true, 0);
    // As the routing connects it: the link's loss report.
    QObject::connect(rig.port.get(), &SerialPort::SigConnectedState, w, &DriverWindow::ToolDisconnected);
    rig.port->StartScanSerialDetect();
    // The port has to be found before the tool is pulled, so that its disappearance is a loss of
    // something the scan had listed.
    QTRY_VERIFY(!rig.port->listedPorts().isEmpty());
    rig.tool.clearRecords();
    // Runs while a prompt is open, before its answer is used. The file chooser passes through
    // untouched, and the tool goes away during the confirmation.
    prompts.onAsk = [&](const ScriptedPrompts::Asked& asked) {
        if (asked.kind != QLatin1String("confirm")) return;
        // The box is modal: the event loop runs while it is open.
        rig.tool.setToolPlugged(false);
        // On failure this macro returns from the lambda only and the load goes on, which is why
        // the window's visibility is checked once more after the load.
        QTRY_VERIFY(!w->isVisible());
    };
    QTemporaryDir dir;
    // The last true is meant for a question about CH03 that must not come. Were it asked, it would
    // be answered Yes, and both the prompts and the frames would show it.
    prompts.answers << writeFile(dir, "profile.ini", "[ChannelState]\nCH02=0\nCH03=0\n") << yes << true;
    trigger(rig, "actionLoad");
    QCOMPARE(prompts.texts(),
             QStringList({"Setting files(*.ini)", "CH02 will be disabled. Please confirm."}));
    QVERIFY(!w->isVisible());
    QCOMPARE(operationsUnderWay(rig), 0);
    QCOMPARE(rig.tool.hostFrames(), QList<QByteArray>());
    // Both boxes are checked in both rows: even a Yes does not leave CH02 unchecked, because its
    // write never went out.
    COMPARE_SHOWN(rig, QStringList({"checkBoxChannelMask2=checked", "checkBoxChannelMask3=checked"}));
}

void TestProfiles::addressModeComesBeforeTheChannelSelectors_data() {
    QTest::addColumn<SimModel>("model");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("selectorsEnabled");
    // The form starts with address mode 0, so setting 0 alone would change nothing. Going to 1 and
    // back makes the change take place, and the load then begins from a single address mode that
    // was really switched to.
    QTest::newRow("TX3 to multiple address")
        << SimModel::TX3
        << QByteArray("[OPMode]\nAddressMode=1\n[DefaultLevel]\nChannel=2\n[DMXAddr]\nChannel=1\n")
        << QStringList{"cbPersonality=1", "cbPersonality=0"}
        << QStringList{"cbPersonality=Multiple address", "cbPersonalityChannel=CH03", "cbDeviceAddr=CH02"}
        << true;
    // The selectors take CH03 and CH02 from the file although single address mode disables them,
    // so a disabled selector is filled all the same.
    QTest::newRow("TX3 to single address")
        << SimModel::TX3
        << QByteArray("[OPMode]\nAddressMode=0\n[DefaultLevel]\nChannel=2\n[DMXAddr]\nChannel=1\n")
        << QStringList{"cbPersonality=1", "cbPersonalityChannel=1"}
        << QStringList{"cbPersonality=Single address", "cbPersonalityChannel=CH03", "cbDeviceAddr=CH02"}
        << false;
    QTest::newRow("TX2 to multiple address")
        << SimModel::TX2
        << QByteArray("[OPMode]\nAddressMode=1\n[DefaultLevel]\nChannel=1\n[DMXAddr]\nChannel=1\n")
        << QStringList{"cbPersonality=1", "cbPersonality=0"}
        << QStringList{"cbPersonality=Multiple address", "cbPersonalityChannel=CH02", "cbDeviceAddr=CH02"}
        << true;
}

// The address mode's change resets the channel selectors first; the file's selectors follow.
void TestProfiles::addressModeComesBeforeTheChannelSelectors() {
    QFETCH(SimModel, model);
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, selectorsEnabled);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    rig.open(true, 0);
    rig.set(before);
    QTemporaryDir dir;
    load(rig, prompts, writeFile(dir, "profile.ini", ini));
    // Were the address mode applied after the selectors, its reset would wipe the file's channels,
    // and CH03 and CH02 would not be shown.
    COMPARE_SHOWN(rig, after);
    // Whether the selectors can be used follows from the loaded address mode, since the file has
    // no key for it: enabled with multiple addresses, disabled with a single one.
    QCOMPARE(rig.find<QComboBox>("cbPersonalityChannel")->isEnabled(), selectorsEnabled);
    QCOMPARE(rig.find<QComboBox>("cbDeviceAddr")->isEnabled(), selectorsEnabled);
}

// These tests open real windows and so need a full QApplication, unlike the profile file tests,
// which run without one.
QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
