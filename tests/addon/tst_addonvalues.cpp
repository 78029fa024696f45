// The add-on dialog's conversions between what it shows and what the driver keeps.

#include "addonvalues.h"

#include <QtTest>

// Runs small tables of inputs through the free conversion functions and compares exact results,
// with no dialog, port or tool involved. QtTest pairs a slot with the one of the same name ending
// in _data and runs it once per row; QFETCH then picks up that row's columns by name and type.
// Time bytes are checked in both directions and then as a round trip, so a change to one direction
// has to be matched in the other. No state passes from one row to the next.
class TestAddonValues : public QObject {
    Q_OBJECT
private slots:
    void operatingHours_data();
    void operatingHours();
    void countersPerModel_data();
    void countersPerModel();
    void timeToByte_data();
    void timeToByte();
    void byteToTime_data();
    void byteToTime();
    void everyGridTimeSurvivesTheRoundTrip();
    void modeEntries_data();
    void modeEntries();
    void driverModes_data();
    void driverModes();
    void presets();
    void fadeTimes();
    void midnightShift_data();
    void midnightShift();
};

// Hours are seconds / 3600 rounded to four decimals, with trailing zeros dropped but at least one
// decimal kept: 5400 s gives "1.5", 3600 s gives "1.0" and 100 s (0.02777...) gives "0.0278". The
// values carry the u suffix because a streamed value must have the column's type.
void TestAddonValues::operatingHours_data() {
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << 0u << "0.0";
    QTest::newRow("one second") << 1u << "0.0003";
    QTest::newRow("100 s") << 100u << "0.0278";
    QTest::newRow("5400 s") << 5400u << "1.5";
    QTest::newRow("one hour") << 3600u << "1.0";
    QTest::newRow("two hours") << 7200u << "2.0";
    QTest::newRow("a tenth") << 360u << "0.1";
    QTest::newRow("rounds down") << 3599u << "0.9997";
    QTest::newRow("quarter of a hundredth") << 9u << "0.0025";
    QTest::newRow("rounds to the nearest") << 2u << "0.0006"; // 5.56 ten-thousandths
    // The largest 32-bit count: 4294967295 / 3600 = 1193046.47083. Seven digits before the point
    // and four after are more than a float can hold.
    QTest::newRow("largest counter") << 4294967295u << "1193046.4708";
}

void TestAddonValues::operatingHours() {
    QFETCH(quint32, seconds);
    QFETCH(QString, shown);
    QCOMPARE(operatingHoursText(seconds), shown);
}

// The result lists channel numbers, not a count. The two-channel model skips number 1, so looping
// from 0 to the count would address the wrong counter.
void TestAddonValues::countersPerModel_data() {
    QTest::addColumn<int>("guiType");
    QTest::addColumn<QVector<int>>("channels");
    QTest::newRow("three-channel") << 166 << QVector<int>{0, 1, 2};
    QTest::newRow("two-channel: second channel is number 2") << 6029 << QVector<int>{0, 2};
    QTest::newRow("single-channel") << 170 << QVector<int>{0};
}

void TestAddonValues::countersPerModel() {
    QFETCH(int, guiType);
    QFETCH(QVector<int>, channels);
    QCOMPARE(counterChannels(guiType), channels);
}

// One byte step is six minutes, counted from midnight, or from noon in the midnight-centric mode.
// Halves go to the even neighbour: 0:09 is 1.5 steps and gives 2, while 0:15 is 2.5 steps and also
// gives 2.
void TestAddonValues::timeToByte_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("byte");
    const int fixed = StdFixedTimer, centric = StdMidnightCentric;
    QTest::newRow("fixed 0:00") << fixed << QTime(0, 0) << 0;
    QTest::newRow("fixed 0:03 ties to even 0") << fixed << QTime(0, 3) << 0;
    QTest::newRow("fixed 0:09 ties to even 2") << fixed << QTime(0, 9) << 2;
    QTest::newRow("fixed 0:15 ties to even 2") << fixed << QTime(0, 15) << 2;
    QTest::newRow("fixed 0:04 rounds up") << fixed << QTime(0, 4) << 1;
    QTest::newRow("fixed 2:00") << fixed << QTime(2, 0) << 20;
    // 1437 / 6 = 239.5 rounds to 240; the result is not wrapped back to 0 at the end of the day.
    QTest::newRow("fixed 23:57 ties to even 240") << fixed << QTime(23, 57) << 240;
    QTest::newRow("fixed 23:59") << fixed << QTime(23, 59) << 240;
    QTest::newRow("disable counts from midnight") << int(StdDisable) << QTime(16, 0) << 160;
    QTest::newRow("ratio counts from midnight") << int(StdRatioRescale) << QTime(5, 0) << 50;
    QTest::newRow("centric 12:00") << centric << QTime(12, 0) << 0;
    QTest::newRow("centric 12:03 ties to even 0") << centric << QTime(12, 3) << 0;
    QTest::newRow("centric 16:00") << centric << QTime(16, 0) << 40;
    QTest::newRow("centric 0:00") << centric << QTime(0, 0) << 120;
    QTest::newRow("centric 0:03 ties to even 120") << centric << QTime(0, 3) << 120;
    // From noon to 5:00 the next morning is 17 hours, at ten steps an hour 170.
    QTest::newRow("centric 05:00") << centric << QTime(5, 0) << 170;
    QTest::newRow("centric 11:54") << centric << QTime(11, 54) << 239;
    QTest::newRow("centric 11:57 ties to even 240") << centric << QTime(11, 57) << 240;
}

void TestAddonValues::timeToByte() {
    QFETCH(int, mode);
    QFETCH(QTime, time);
    QFETCH(int, byte);
    QCOMPARE(stdTimeToByte(time, mode), byte);
}

// Here times do wrap at 24 hours: byte 255 is 1530 minutes, less 1440 leaves 90, so 1:30 from
// midnight or 13:30 from noon.
void TestAddonValues::byteToTime_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QTime>("time");
    const int fixed = StdFixedTimer, centric = StdMidnightCentric;
    QTest::newRow("fixed 40") << fixed << 40 << QTime(4, 0);
    QTest::newRow("centric 40") << centric << 40 << QTime(16, 0);
    QTest::newRow("fixed 2") << fixed << 2 << QTime(0, 12);
    QTest::newRow("fixed 240 wraps to 0:00") << fixed << 240 << QTime(0, 0);
    QTest::newRow("centric 120") << centric << 120 << QTime(0, 0);
    QTest::newRow("centric 170") << centric << 170 << QTime(5, 0);
    QTest::newRow("centric 240 is noon") << centric << 240 << QTime(12, 0);
    QTest::newRow("fixed 255 wraps") << fixed << 255 << QTime(1, 30);
    QTest::newRow("centric 255 wraps") << centric << 255 << QTime(13, 30);
}

void TestAddonValues::byteToTime() {
    QFETCH(int, mode);
    QFETCH(int, byte);
    QFETCH(QTime, time);
    QCOMPARE(stdTimeFromByte(byte, mode), time);
}

// Stops at 239 because 240 reads back as the same time as 0 and would return as 0, not 240.
void TestAddonValues::everyGridTimeSurvivesTheRoundTrip() {
    for (int mode : {int(StdFixedTimer), int(StdMidnightCentric)})
        for (int byte = 0; byte < 240; ++byte)
            QCOMPARE(stdTimeToByte(stdTimeFromByte(byte, mode), mode), byte);
}

// "Disable" and "Fixed timer" share driver mode 0, so the mode alone cannot tell them apart; the
// enabled flag has to go with it.
void TestAddonValues::modeEntries_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("driverMode");
    QTest::newRow("Disable") << 0 << false << 0;
    QTest::newRow("Fixed timer") << 1 << true << 0;
    QTest::newRow("Midnight centric timer") << 2 << true << 1;
    QTest::newRow("Ratio rescale timer") << 3 << true << 2;
}

void TestAddonValues::modeEntries() {
    QFETCH(int, index);
    QFETCH(bool, enabled);
    QFETCH(int, driverMode);
    QCOMPARE(stdEnabled(index), enabled);
    QCOMPARE(stdDriverMode(index), driverMode);
    // Skipped for "Disable": its driver mode 0 maps back to index 1, the fixed timer, not to index
    // 0.
    if (enabled) QCOMPARE(stdModeIndexOf(driverMode), index);
}

// The index is the driver mode plus one for 0 to 2. Values outside that range fall back to 1, so a
// combo box is never given an index it lacks.
void TestAddonValues::driverModes_data() {
    QTest::addColumn<int>("driverMode");
    QTest::addColumn<int>("index");
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("2") << 2 << 3;
    QTest::newRow("unknown 3") << 3 << 1;
    QTest::newRow("unknown 255") << 255 << 1;
}

void TestAddonValues::driverModes() {
    QFETCH(int, driverMode);
    QFETCH(int, index);
    QCOMPARE(stdModeIndexOf(driverMode), index);
}

// Centric presets ascend when counted from noon, not by the clock: 16:00, 20:00, 1:00, 3:00 and
// 5:00 become bytes 40, 80, 130, 150 and 170.
void TestAddonValues::presets() {
    const QVector<QTime> centric{QTime(16, 0), QTime(20, 0), QTime(1, 0), QTime(3, 0), QTime(5, 0)};
    const QVector<QTime> others{QTime(2, 0), QTime(5, 0), QTime(6, 0), QTime(12, 0), QTime(16, 0)};
    QCOMPARE(stdPresetTimes(StdMidnightCentric), centric);
    for (int mode : {int(StdDisable), int(StdFixedTimer), int(StdRatioRescale)})
        QCOMPARE(stdPresetTimes(mode), others);
}

// A second is ten byte units. Reading back drops the remainder (15 gives 1, 9 gives 0) and caps at
// 10, so 255 gives 10 rather than 25.
void TestAddonValues::fadeTimes() {
    QCOMPARE(fadeToByte(0), 0);
    QCOMPARE(fadeToByte(1), 10);
    QCOMPARE(fadeToByte(10), 100);
    QCOMPARE(fadeFromByte(9), 0);
    QCOMPARE(fadeFromByte(15), 1);
    QCOMPARE(fadeFromByte(100), 10);
    QCOMPARE(fadeFromByte(255), 10);
}

// Text must be an optional minus and ASCII digits only, and the number must lie within -120 to
// 120. Well-formed numbers beyond that are OutOfRange however long they are, while other text is
// NotDecimal.
void TestAddonValues::midnightShift_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("minutes");
    const int ok = MidnightShift::Ok, notDecimal = MidnightShift::NotDecimal,
              range = MidnightShift::OutOfRange;
    QTest::newRow("0") << "0" << ok << 0;
    QTest::newRow("-30") << "-30" << ok << -30;
    QTest::newRow("120") << "120" << ok << 120;
    QTest::newRow("-120") << "-120" << ok << -120;
    QTest::newRow("leading zeros") << "007" << ok << 7;
    QTest::newRow("minus zero") << "-0" << ok << 0;
    QTest::newRow("121") << "121" << range << 0;
    QTest::newRow("-121") << "-121" << range << 0;
    // This is 2^32 + 10, which cut to 32 bits would pass as 10.
    QTest::newRow("wraps as a 32-bit int") << "4294967306" << range << 0;
    QTest::newRow("past 64 bits") << "99999999999999999999" << range << 0;
    QTest::newRow("abc") << "abc" << notDecimal << 0;
    QTest::newRow("plus sign") << "+5" << notDecimal << 0;
    QTest::newRow("leading space") << " 5" << notDecimal << 0;
    QTest::newRow("trailing space") << "5 " << notDecimal << 0;
    QTest::newRow("trailing line break") << "12\n" << notDecimal << 0;
    QTest::newRow("empty") << "" << notDecimal << 0;
    QTest::newRow("minus alone") << "-" << notDecimal << 0;
    QTest::newRow("decimal point") << "1.5" << notDecimal << 0;
    // QChar::isDigit accepts this character, so a check built on it would let the text through.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0663)) << notDecimal << 0;
}

void TestAddonValues::midnightShift() {
    QFETCH(QString, text);
    QFETCH(int, check);
    QFETCH(int, minutes);
    const MidnightShift shift = parseMidnightShift(text);
    QCOMPARE(int(shift.check), check);
    // Minutes count only for accepted text; the 0 in the rejected rows is a filler.
    if (check == MidnightShift::Ok) QCOMPARE(shift.minutes, minutes);
}

// No application object is created, which suffices as long as the functions under test need
// neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestAddonValues)
#include "tst_addonvalues.moc"
