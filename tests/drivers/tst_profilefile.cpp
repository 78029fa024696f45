// What a profile file gives each model, read without a window: defaults for missing keys, the
// tests and fallbacks of every key, other models' profiles, garbage, wrapping numbers, values of
// other kinds, files that are not INI files and files that cannot be read.

#include "models.h"
#include "parameters.h"
#include "profile.h"
#include "profilesettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Makes DriverModel storable in a QVariant, which the data tables need: addColumn, the row
// streaming and QFETCH all pass a row's model through one. The macro has to stand at global scope
// and before the first such use.
Q_DECLARE_METATYPE(DriverModel)

namespace {
// The head of a PNG image with some INI-like punctuation.
const char NotIniBytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe=[=]\n\n[\n=\n";
// The size is passed because the bytes hold NULs: built from the bare pointer, the array would end
// at the first one, before IHDR and the punctuation after it. The 1 taken off is the literal's own
// terminator, which would otherwise become part of the content.
const QByteArray NotIni(NotIniBytes, sizeof(NotIniBytes) - 1);

// Writes one profile under a fixed name, so a second call with the same folder replaces the first
// content. The file closes, and its buffer is flushed, when the function returns, so a caller may
// open the path at once. Failure ends the program through qFatal, because QVERIFY's bare return
// does not compile in a function that returns a value.
QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("profile.ini");
    QFile file(path);
    if (!file.open(QFile::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// QtTest runs the private slots in the order declared and calls a slot named with _data before its
// partner to fill the rows. Renaming a test without its _data slot would leave its QFETCH calls
// without columns.
class TestProfileFile : public QObject {
    Q_OBJECT
private slots:
    void fileValues_data();
    void fileValues();
    void unreadableFileGivesNothing();
    void everyDefaultPassesItsTest_data();
    void everyDefaultPassesItsTest();
    void keysSharedBetweenModels();
    void parameterTableAndKeysAgree_data();
    void parameterTableAndKeysAgree();
};

// The settings column is the complete expected result, in the order describe() gives it. A setting
// absent from a row is therefore expected to be absent from the result, which is how a row says
// that a rejected value leaves its widget alone. Numbers stand bare, as in spinBoxAddress=1, and
// texts in quotes, as in lineEditCurrent='1200'.
void TestProfileFile::fileValues_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("settings");
    const DriverModel tx3 = DriverModel::TX3, tx2 = DriverModel::TX2, tx1 = DriverModel::TX1;
    const QStringList tx3Defaults{"checkBoxChannelMask2=2", "checkBoxChannelMask3=2",
                                  "cbPersonality=0",        "cbPersonalityChannel=0",
                                  "spinDefaultlevel=255",   "cbDeviceAddr=0",
                                  "spinBoxAddress=1",       "cbChannel=0",
                                  "lineEditCurrent='1200'", "cbNTCType=0",
                                  "lineEditHighOTP='100'",  "spinDimminglevel=255"};
    // The single-channel order differs from the other models': cbNTCType comes last here, but
    // before lineEditHighOTP in the list above. The lists are compared element by element, so the
    // order has to be kept.
    const QStringList tx1Defaults{"spinDefaultlevel=255",  "spinBoxAddress=1",     "lineEditCurrent='1200'",
                                  "lineEditHighOTP='100'", "spinDimminglevel=255", "cbNTCType=0"};
    // No value here equals its key's default, for example 12 against 255 and 1500 against 1200. A
    // key that was not read would thus show up as its default. The same holds for the
    // single-channel profile below.
    const QByteArray tx3Profile = "[ChannelState]\nCH02=0\nCH03=0\n[OPMode]\nAddressMode=1\n"
                                  "[DefaultLevel]\nChannel=2\nValue=12\n[DMXAddr]\nChannel=2\nValue=34\n"
                                  "[CurrentProgram]\nChannel=3\nCurrent=1500\n"
                                  "[General]\nOTPNTCType=1\nOTPTriggerPoint=90\nCurrentDimLevel=56\n";
    const QByteArray tx1Profile =
        "[General]\nDMX512DefaultLevel=12\nDMX512Address=34\nCurrentProgramming=1500\n"
        "OTPTriggerPoint=90\nCurrentDimLevel=56\nOTPNTCType=1\n";

    // An empty file counts as read and gives a full set of defaults. This differs from a file that
    // cannot be read, which gives no result at all.
    QTest::newRow("TX3 empty file: defaults") << tx3 << QByteArray() << tx3Defaults;
    QTest::newRow("TX1 empty file: defaults") << tx1 << QByteArray() << tx1Defaults;
    QTest::newRow("TX3 own profile") << tx3 << tx3Profile
                                     << QStringList{"checkBoxChannelMask2=0", "checkBoxChannelMask3=0",
                                                    "cbPersonality=1",        "cbPersonalityChannel=2",
                                                    "spinDefaultlevel=12",    "cbDeviceAddr=2",
                                                    "spinBoxAddress=34",      "cbChannel=3",
                                                    "lineEditCurrent='1500'", "cbNTCType=1",
                                                    "lineEditHighOTP='90'",   "spinDimminglevel=56"};
    // CH03 is not read; channel 2 of the default level and address is beyond CH02, so CH01;
    // current channel 3 is beyond "CH02", so the selector keeps its entry.
    QTest::newRow("TX3 profile, TX2 model")
        << tx2 << tx3Profile
        << QStringList{"checkBoxChannelMask2=0", "cbPersonality=1", "cbPersonalityChannel=0",
                       "spinDefaultlevel=12",    "cbDeviceAddr=0",  "spinBoxAddress=34",
                       "lineEditCurrent='1500'", "cbNTCType=1",     "lineEditHighOTP='90'",
                       "spinDimminglevel=56"};
    // Three keys of the file mean something to this model: OTPTriggerPoint gives 90,
    // CurrentDimLevel 56 and OTPNTCType 1. The level, address and current are stored under section
    // names that it does not look up, so 12, 34 and 1500 are passed over for 255, 1 and 1200.
    QTest::newRow("TX3 profile, TX1 model: defaults but the shared keys")
        << tx1 << tx3Profile
        << QStringList{"spinDefaultlevel=255", "spinBoxAddress=1",    "lineEditCurrent='1200'",
                       "lineEditHighOTP='90'", "spinDimminglevel=56", "cbNTCType=1"};
    QTest::newRow("TX1 profile, TX3 model: defaults but the shared keys")
        << tx3 << tx1Profile << QStringList{"checkBoxChannelMask2=2", "checkBoxChannelMask3=2",
                                            "cbPersonality=0",        "cbPersonalityChannel=0",
                                            "spinDefaultlevel=255",   "cbDeviceAddr=0",
                                            "spinBoxAddress=1",       "cbChannel=0",
                                            "lineEditCurrent='1200'", "cbNTCType=1",
                                            "lineEditHighOTP='90'",   "spinDimminglevel=56"};
    // Failed tests end in two ways. Some keys have a fallback: CH02=1 and CH03=02 give 0,
    // AddressMode=7 gives 1, default level channel 3 gives 0 and OTPNTCType=5 gives 1. The others
    // drop the setting: current channel 4, current 650, trigger point 121 and dimming level 256.
    // The level 300 and the address 0 pass through as numbers, since these two are not bounded
    // here.
    QTest::newRow("TX3 out of range")
        << tx3
        << QByteArray("[ChannelState]\nCH02=1\nCH03=02\n[OPMode]\nAddressMode=7\n"
                      "[DefaultLevel]\nChannel=3\nValue=300\n[DMXAddr]\nChannel=00\nValue=0\n"
                      "[CurrentProgram]\nChannel=4\nCurrent=650\n"
                      "[General]\nOTPNTCType=5\nOTPTriggerPoint=121\nCurrentDimLevel=256\n")
        << QStringList{"checkBoxChannelMask2=0", "checkBoxChannelMask3=0",
                       "cbPersonality=1",        "cbPersonalityChannel=0",
                       "spinDefaultlevel=300",   "cbDeviceAddr=0",
                       "spinBoxAddress=0",       "cbNTCType=1"};
    // The lowest accepted values: current 700, trigger point 70 and dimming level 0. The current
    // is tested as a number but handed on as the stored text, so 0700 keeps its leading zero,
    // while 000 for cbNTCType becomes the number 0.
    QTest::newRow("TX3 range edges")
        << tx3
        << QByteArray("[CurrentProgram]\nChannel=0\nCurrent=0700\n"
                      "[General]\nOTPNTCType=000\nOTPTriggerPoint=70\nCurrentDimLevel=0\n")
        << QStringList{"checkBoxChannelMask2=2", "checkBoxChannelMask3=2",
                       "cbPersonality=0",        "cbPersonalityChannel=0",
                       "spinDefaultlevel=255",   "cbDeviceAddr=0",
                       "spinBoxAddress=1",       "cbChannel=0",
                       "lineEditCurrent='0700'", "cbNTCType=0",
                       "lineEditHighOTP='70'",   "spinDimminglevel=0"};
    // The highest accepted values: 2000, 120 and 255 still pass, so the bounds are inclusive. One
    // more on the current, 2001 in the next row, is refused.
    QTest::newRow("TX3 upper edges")
        << tx3
        << QByteArray("[CurrentProgram]\nCurrent=2000\n[General]\nOTPTriggerPoint=120\nCurrentDimLevel=255\n")
        << QStringList{"checkBoxChannelMask2=2", "checkBoxChannelMask3=2",
                       "cbPersonality=0",        "cbPersonalityChannel=0",
                       "spinDefaultlevel=255",   "cbDeviceAddr=0",
                       "spinBoxAddress=1",       "cbChannel=0",
                       "lineEditCurrent='2000'", "cbNTCType=0",
                       "lineEditHighOTP='120'",  "spinDimminglevel=255"};
    // The current 2001 is one past the upper bound and the trigger point 65 is under the lower
    // bound of 70. Both settings are missing from the result: a value outside its range is neither
    // clamped nor replaced by the default.
    QTest::newRow("TX3 above the edges")
        << tx3 << QByteArray("[CurrentProgram]\nCurrent=2001\n[General]\nOTPTriggerPoint=65\n")
        << QStringList{"checkBoxChannelMask2=2",
                       "checkBoxChannelMask3=2",
                       "cbPersonality=0",
                       "cbPersonalityChannel=0",
                       "spinDefaultlevel=255",
                       "cbDeviceAddr=0",
                       "spinBoxAddress=1",
                       "cbChannel=0",
                       "cbNTCType=0",
                       "spinDimminglevel=255"};
    // Numbers that an int conversion would wrap into range: 4294967646 is 350, 4294968496 is
    // 1200, 4294967391 is 95, 4294967296 is 0, 4294967297 is 1.
    QTest::newRow("TX3 wrapping numbers")
        << tx3
        << QByteArray("[DefaultLevel]\nChannel=4294967297\n[CurrentProgram]\nChannel=4294967297\n"
                      "Current=4294968496\n[General]\nOTPNTCType=4294967296\nOTPTriggerPoint=4294967391\n"
                      "CurrentDimLevel=4294967646\n")
        << QStringList{"checkBoxChannelMask2=2", "checkBoxChannelMask3=2",
                       "cbPersonality=0",        "cbPersonalityChannel=0",
                       "spinDefaultlevel=255",   "cbDeviceAddr=0",
                       "spinBoxAddress=1",       "cbNTCType=1"};
    // For this model a value that fails its test falls back to the default instead of being
    // dropped, except OTPNTCType=x, which gives no setting. The quotes around " 800" keep its
    // leading space, and the space is enough to fail, as are the sign in -5 and the point in 9.5.
    QTest::newRow("TX1 garbage and empty values: fallbacks")
        << tx1
        << QByteArray("[General]\nDMX512DefaultLevel=abc\nDMX512Address=-5\nCurrentProgramming=\" 800\"\n"
                      "OTPTriggerPoint=9.5\nCurrentDimLevel=\nOTPNTCType=x\n")
        << QStringList{"spinDefaultlevel=255", "spinBoxAddress=1", "lineEditCurrent='1200'",
                       "lineEditHighOTP='100'", "spinDimminglevel=255"};
    // The single-channel current and trigger point need digits but have no range: 99999 passes
    // here, though the TX3 rows refuse 2001. Both stay texts, so 4294967391 does not wrap to 95.
    QTest::newRow("TX1 any digits shown as stored")
        << tx1 << QByteArray("[General]\nCurrentProgramming=99999\nOTPTriggerPoint=4294967391\n")
        << QStringList{"spinDefaultlevel=255",         "spinBoxAddress=1",     "lineEditCurrent='99999'",
                       "lineEditHighOTP='4294967391'", "spinDimminglevel=255", "cbNTCType=0"};
    // A key with an empty value is present, so its default is not used; the empty text goes
    // through the key's test and fails. The channel states, the address mode and two selectors
    // then take their fallbacks, and the other seven settings are dropped.
    QTest::newRow("TX3 empty values")
        << tx3
        << QByteArray("[ChannelState]\nCH02=\nCH03=\n[OPMode]\nAddressMode=\n"
                      "[DefaultLevel]\nChannel=\nValue=\n[DMXAddr]\nChannel=\nValue=\n"
                      "[CurrentProgram]\nChannel=\nCurrent=\n[General]\nOTPNTCType=\nOTPTriggerPoint=\n"
                      "CurrentDimLevel=\n")
        << QStringList{"checkBoxChannelMask2=0", "checkBoxChannelMask3=0", "cbPersonality=1",
                       "cbPersonalityChannel=0", "cbDeviceAddr=0"};
    // Other scripts' digits, a sign, a list, a byte array, an invalid value.
    QTest::newRow("TX2 values of other kinds")
        << tx2
        << QString(
               "[DefaultLevel]\nValue=\u0665\n[DMXAddr]\nValue=1,2\n[CurrentProgram]\nChannel=+1\n"
               "Current=@ByteArray(1500)\n[General]\nOTPTriggerPoint=@Invalid()\nCurrentDimLevel=\"7 \"\n")
               .toUtf8()
        << QStringList{"checkBoxChannelMask2=2", "cbPersonality=0",        "cbPersonalityChannel=0",
                       "cbDeviceAddr=0",         "lineEditCurrent='1500'", "cbNTCType=0"};
    // A file that opens but holds none of the model's keys is read like an empty one. This row
    // also spells out the full two-channel defaults, eleven settings without checkBoxChannelMask3.
    QTest::newRow("TX2 not an INI file") << tx2 << NotIni
                                         << QStringList{"checkBoxChannelMask2=2",
                                                        "cbPersonality=0",
                                                        "cbPersonalityChannel=0",
                                                        "spinDefaultlevel=255",
                                                        "cbDeviceAddr=0",
                                                        "spinBoxAddress=1",
                                                        "cbChannel=0",
                                                        "lineEditCurrent='1200'",
                                                        "cbNTCType=0",
                                                        "lineEditHighOTP='100'",
                                                        "spinDimminglevel=255"};
}

void TestProfileFile::fileValues() {
    QFETCH(DriverModel, model);
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, settings);
    QTemporaryDir dir;
    const QString path = writeFile(dir, ini);
    const std::optional<QVector<ProfileSetting>> read = readProfile(path, model);
    // Has to come before the dereference below, which is undefined on an empty optional; on
    // failure QVERIFY returns from the test.
    QVERIFY(read);
    QCOMPARE(describe(*read), settings);
}

// A folder serves as the unreadable file because opening it for reading fails for any user. A file
// with its read permission taken away would still open for the superuser.
void TestProfileFile::unreadableFileGivesNothing() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
    QVERIFY(!readProfile(dir.filePath("folder.ini"), DriverModel::TX3));
}

// TX2 has one key fewer than TX3, for CH03. A key added to a model changes its count here as well
// as its expected lists in fileValues_data.
void TestProfileFile::everyDefaultPassesItsTest_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<int>("keyCount"); // one key for each setting of the model's defaults row above
    QTest::newRow("TX3") << DriverModel::TX3 << 12;
    QTest::newRow("TX2") << DriverModel::TX2 << 11;
    QTest::newRow("TX1") << DriverModel::TX1 << 6;
}

// A missing key gives its default, which must then be taken, not fall back.
void TestProfileFile::everyDefaultPassesItsTest() {
    QFETCH(DriverModel, model);
    QFETCH(int, keyCount);
    QCOMPARE(profileKeys(model).size(), keyCount);
    // Collects the names to find duplicates: if one of twelve keys stood twice, the set would hold
    // eleven and the last comparison would fail.
    QSet<QString> keys;
    for (const ProfileKey& key : profileKeys(model)) {
        QVERIFY2(key.test(key.byDefault), qPrintable(key.key));
        keys << key.key;
    }
    QCOMPARE(keys.size(), profileKeys(model).size());
}

// The single-channel profile shares three keys with the others; the two-channel one lacks CH03.
void TestProfileFile::keysSharedBetweenModels() {
    const auto names = [](DriverModel model) {
        QStringList out;
        for (const ProfileKey& key : profileKeys(model))
            out << key.key;
        return out;
    };
    // Starts from the three-channel names in spite of the variable's name, and becomes the
    // expected two-channel list once CH03 is taken out. Comparing lists rather than sets also
    // holds both models to the same key order.
    QStringList tx2 = names(DriverModel::TX3);
    tx2.removeOne("ChannelState/CH03");
    QCOMPARE(names(DriverModel::TX2), tx2);
    QStringList shared;
    // Walks the single-channel keys, so the shared names come out in that model's order, as the
    // expected list has them.
    for (const QString& key : names(DriverModel::TX1))
        if (names(DriverModel::TX3).contains(key)) shared << key;
    QCOMPARE(shared, QStringList({"OTPTriggerPoint", "CurrentDimLevel", "OTPNTCType"}));
}

// The rows come from models(), so a model added there is covered without a change here. The enum
// travels as an int and is cast back in the test.
void TestProfileFile::parameterTableAndKeysAgree_data() {
    QTest::addColumn<int>("model");
    for (const ModelInfo& m : models())
        QTest::newRow(qPrintable(m.word)) << int(m.model);
}

// Each parameter a profile keeps has its key, and a key's default for it is the parameter's
// fallback: the table and the profile cannot drift apart.
void TestProfileFile::parameterTableAndKeysAgree() {
    QFETCH(int, model);
    const DriverModel m = DriverModel(model);
    for (const Parameter& p : parameters(m)) {
        // A parameter without a profile widget has no key to look for, and "channels" is exempt by
        // name, so its fallback is not compared with a key's default.
        if (p.profileWidget.isEmpty() || p.name == QLatin1String("channels")) continue;
        // The begin, the end and the iterator that is found come from separate profileKeys calls.
        // They can be compared only as long as each call hands out the same container.
        const auto key = std::find_if(profileKeys(m).begin(), profileKeys(m).end(),
                                      [&](const ProfileKey& k) { return k.widget == p.profileWidget; });
        QVERIFY2(key != profileKeys(m).end(), qPrintable(p.name));
        // A key's default is text and a parameter's fallback a number, so the number is printed
        // before comparing: a fallback of 1200 has to meet the default "1200" exactly, with no
        // leading zeros or spaces.
        QCOMPARE(key->byDefault, QString::number(p.fallback));
    }
}

// Runs under a QCoreApplication, so no display is needed, and no widget may be created in these
// tests. The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
