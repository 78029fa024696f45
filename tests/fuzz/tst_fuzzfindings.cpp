// Inputs that fuzzing found to break the program, each kept as the smallest case that did.
//
// Profiles: QSettings reads a value of the form @Variant(...) or @DateTime(...) by
// deserializing its bytes into any type Qt knows. Nine made-up bytes asked for a polygon of 1.1
// billion points: the allocation failed and the program crashed. (Without a GUI, as in the fuzz
// target, a pixmap was fatal too: fuzz/corpus/profile_tx1.) Such a value must be a text like
// any other, which fails its test. A GUI application, as in the program, so that Qt knows the
// GUI types.

#include "profile.h"
#include "profilesettings.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(DriverModel)

namespace {

// A serialized QPolygon (type 71) whose point count reads as 0x42303029, written as QSettings
// writes such bytes into a file, with escapes.
const QByteArray HugePolygon("\\0\\0\\0GB00)");
// The same in the date-time form's stream version, which has a null flag after the type.
const QByteArray HugePolygonFlagged("\\0\\0\\0G\\0B00)");

} // namespace

class TestFuzzFindings : public QObject {
    Q_OBJECT
private slots:
    void serializedProfileValuesAreTexts_data();
    void serializedProfileValuesAreTexts();
};

void TestFuzzFindings::serializedProfileValuesAreTexts_data() {
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("settings");
    const DriverModel tx3 = DriverModel::TX3, tx1 = DriverModel::TX1;
    // The three-channel window's defaults without the dimming level, which has no fallback.
    const QStringList tx3NoDimming{"checkBoxChannelMask2=2", "checkBoxChannelMask3=2",
                                   "cbPersonality=0",        "cbPersonalityChannel=0",
                                   "spinDefaultlevel=255",   "cbDeviceAddr=0",
                                   "spinBoxAddress=1",       "cbChannel=0",
                                   "lineEditCurrent='1200'", "cbNTCType=0",
                                   "lineEditHighOTP='100'"};
    const QStringList tx1Defaults{"spinDefaultlevel=255",  "spinBoxAddress=1",     "lineEditCurrent='1200'",
                                  "lineEditHighOTP='100'", "spinDimminglevel=255", "cbNTCType=0"};

    // As the fuzzer found it (shortened): under no key, or under a key the model reads.
    QTest::newRow("polygon, no key") << tx3 << "=@Variant(" + HugePolygon
                                     << tx3NoDimming + QStringList("spinDimminglevel=255");
    QTest::newRow("polygon as the dimming level")
        << tx3 << "[General]\nCurrentDimLevel=@Variant(" + HugePolygon + "\n"
        << tx3NoDimming;
    QTest::newRow("polygon as the default level, single-channel: its fallback")
        << tx1 << "[General]\nDMX512DefaultLevel=@Variant(" + HugePolygon + "\n"
        << tx1Defaults;
    // The same forms reached other ways: the date-time form, quoted, written with escapes, as an
    // element of a list.
    QTest::newRow("date-time form") << tx3 << "[General]\nCurrentDimLevel=@DateTime(" + HugePolygonFlagged + "\n"
                                    << tx3NoDimming;
    QTest::newRow("quoted") << tx3 << "[General]\nCurrentDimLevel=\"@Variant(" + HugePolygon + "\"\n"
                            << tx3NoDimming;
    QTest::newRow("escaped @") << tx3 << "[General]\nCurrentDimLevel=\\x40Variant(" + HugePolygon + "\n"
                               << tx3NoDimming;
    QTest::newRow("in a list") << tx3 << "[General]\nCurrentDimLevel=7, @Variant(" + HugePolygon + "\n"
                               << tx3NoDimming;
}

void TestFuzzFindings::serializedProfileValuesAreTexts() {
    QFETCH(DriverModel, model);
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, settings);
    QTemporaryDir dir;
    QFile file(dir.filePath("profile.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(ini) == ini.size());
    file.close();
    const std::optional<QVector<ProfileSetting>> read = readProfile(file.fileName(), model);
    QVERIFY(read);
    QCOMPARE(describe(*read), settings);
}

QTEST_MAIN(TestFuzzFindings)
#include "tst_fuzzfindings.moc"
