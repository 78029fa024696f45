// The operating-time counters: read and clear per model, the hours shown, failures part-way.

#include "addonrig.h"
#include "frames.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

using namespace frames;

namespace {
// A read names its channel as 16 plus the index, while clearCounter sends the bare index.
// AddonRig::frame appends the low byte of the sum: 250+7+21+25+16+0 is 319, which leaves 63.
QByteArray readCounter(int channel) {
    return AddonRig::frame({250, 7, 21, 25, 16 + channel, 0});
}
// The second byte is the length of the whole frame with its checksum: ten here, seven for a read.
// The last four zeros are the count to store.
QByteArray clearCounter(int channel) {
    return AddonRig::frame({250, 10, 21, 25, channel, 0, 0, 0, 0});
}

// Gives the simulated tool a different count of seconds in each channel, so that a value shown in
// the wrong row is noticed.
struct CounterRig : AddonRig {
    CounterRig(SimModel model, int guiType)
        : AddonRig(model, guiType) {
        find<QTabWidget>("tabWidget")->setCurrentIndex(0);
        tool.setParam(ParamOperatingTime, 0, 0, 5400);
        // The largest unsigned 32-bit count, which a signed conversion would turn negative.
        // Divided by 3600 it must show as 1193046.4708 hours.
        tool.setParam(ParamOperatingTime, 1, 0, 4294967295u);
        tool.setParam(ParamOperatingTime, 2, 0, 100);
    }
    // Rows count from one and channels from zero, so channel 2 appears in the third entry.
    QStringList fields() const {
        QStringList f;
        for (int row = 1; row <= 3; ++row)
            f << find<QLineEdit>(qPrintable(QStringLiteral("lineEditCLOCurrentTimes%1").arg(row)))->text();
        return f;
    }
    bool buttonsEnabled() const {
        return enabled("btnReadCLOCurrentTime_2") && enabled("btnWriteCLOCurrentTime");
    }
};
} // namespace

class TestAddonCounters : public QObject {
    Q_OBJECT
private slots:
    void readAndClearPerModel_data();
    void readAndClearPerModel();
    void readFailurePartWay();
    void clearFailurePartWay();
};

void TestAddonCounters::readAndClearPerModel_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("guiType");
    QTest::addColumn<QVector<int>>("channels");
    QTest::addColumn<QStringList>("afterRead");
    QTest::addColumn<QStringList>("afterSecondRead");
    QTest::newRow("three-channel") << int(SimModel::TX3) << 166 << QVector<int>{0, 1, 2}
                                   << QStringList{"1.5", "1193046.4708", "0.0278"}
                                   << QStringList{"0.0", "0.0", "0.0"};
    // This model uses channels 0 and 2, so the middle row is never filled and keeps its "0". A
    // counter that was read as zero shows "0.0", which tells the two cases apart.
    QTest::newRow("two-channel") << int(SimModel::TX2) << 6029 << QVector<int>{0, 2}
                                 << QStringList{"1.5", "0", "0.0278"} << QStringList{"0.0", "0", "0.0"};
    QTest::newRow("single-channel") << int(SimModel::TX1) << 170 << QVector<int>{0}
                                    << QStringList{"1.5", "0", "0"} << QStringList{"0.0", "0", "0"};
}

void TestAddonCounters::readAndClearPerModel() {
    QFETCH(int, model);
    QFETCH(int, guiType);
    QFETCH(QVector<int>, channels);
    QFETCH(QStringList, afterRead);
    QFETCH(QStringList, afterSecondRead);
    CounterRig rig(SimModel(model), guiType);

    rig.click("btnReadCLOCurrentTime_2");
    QCOMPARE(rig.status(), QStringLiteral("Read CLO current time."));
    // Checked before the wait below starts to process events, while the read is still under way.
    QVERIFY(!rig.enabled("btnReadCLOCurrentTime_2") && !rig.enabled("btnWriteCLOCurrentTime"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read CLO current time successfully."),
                              OperationTimeoutMs);
    QVERIFY(rig.buttonsEnabled());
    QCOMPARE(rig.fields(), afterRead);
    QList<QByteArray> reads;
    for (int ch : channels)
        reads << readCounter(ch);
    QCOMPARE(rig.frames(), reads);
    // The expected list is built with the rig's own frame helper, so one frame is also compared
    // with literal bytes to pin down the length and the checksum.
    QCOMPARE(reads.first(), bytes({250, 7, 21, 25, 16, 0, 63}));

    // A clear sends zeros whatever the fields hold, and leaves the fields alone.
    rig.find<QLineEdit>("lineEditCLOCurrentTimes1")->setText(QStringLiteral("999"));
    rig.clearFrames();
    rig.click("btnWriteCLOCurrentTime");
    QCOMPARE(rig.status(), QStringLiteral("Write CLO current time."));
    QVERIFY(!rig.enabled("btnReadCLOCurrentTime_2") && !rig.enabled("btnWriteCLOCurrentTime"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write CLO current time successfully."),
                              OperationTimeoutMs);
    QVERIFY(rig.buttonsEnabled());
    QList<QByteArray> clears;
    for (int ch : channels) {
        clears << clearCounter(ch);
        QCOMPARE(rig.tool.param(ParamOperatingTime, ch), 0u);
    }
    QCOMPARE(rig.frames(), clears);
    QCOMPARE(clears.first(), bytes({250, 10, 21, 25, 0, 0, 0, 0, 0, 50}));
    QCOMPARE(rig.fields().first(), QStringLiteral("999"));

    rig.click("btnReadCLOCurrentTime_2");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read CLO current time successfully."),
                              OperationTimeoutMs);
    QCOMPARE(rig.fields(), afterSecondRead);
}

void TestAddonCounters::readFailurePartWay() {
    CounterRig rig(SimModel::TX3, 166);
    // The fault has to outlast the first attempt, because an unanswered frame is sent once more
    // before the read gives up.
    rig.tool.injectFault(SimFault::Silent, -1, AddonRig::is(readCounter(1)));
    rig.click("btnReadCLOCurrentTime_2");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Read CLO current time failed."),
                              OperationTimeoutMs);
    QVERIFY(rig.buttonsEnabled());
    // Channel 0 was shown as soon as it was answered and stays; the rows after the failure keep
    // their opening "0".
    QCOMPARE(rig.fields(), (QStringList{"1.5", "0", "0"}));
    QCOMPARE(rig.frames(), (QList<QByteArray>{readCounter(0), readCounter(1), readCounter(1)}));
    QVERIFY(rig.prompts.asked.isEmpty());
}

void TestAddonCounters::clearFailurePartWay() {
    CounterRig rig(SimModel::TX3, 166);
    // Here the tool does answer, but with a bad first byte. That is handled like silence: one
    // retry, then failure, with channel 2 left alone.
    rig.tool.injectFault(SimFault::WrongFirstByte, -1, AddonRig::is(clearCounter(1)));
    rig.click("btnWriteCLOCurrentTime");
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Write CLO current time failed."),
                              OperationTimeoutMs);
    QVERIFY(rig.buttonsEnabled());
    QCOMPARE(rig.frames(), (QList<QByteArray>{clearCounter(0), clearCounter(1), clearCounter(1)}));
    // Channel 1 cleared before the failure stays cleared; channel 3 was never sent.
    QCOMPARE(rig.tool.param(ParamOperatingTime, 0), 0u);
    // The code's index 2 is the third channel, which still holds the 100 set by CounterRig.
    QCOMPARE(rig.tool.param(ParamOperatingTime, 2), 100u);
}

QTEST_MAIN(TestAddonCounters)
#include "tst_addoncounters.moc"
