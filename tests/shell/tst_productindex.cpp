/*
 * Checks decodeProductIndex against hand-made answers. Qt Test runs a slot once for each row that
 * its _data slot adds, so a new case needs only a new row. An answer of three bytes or more gives
 * a ProductDecoding, even when the pair of bytes matches no model, while a shorter one gives an
 * empty optional.
 */
#include "productindex.h"
#include "testsupport.h"

#include <QtTest>

// The product index answer decoded into the detected model, the log lines and the model shown.
class TestProductIndex : public QObject {
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void answerTooShortCannotBeDecoded_data();
    void answerTooShortCannotBeDecoded();
};

void TestProductIndex::decodes_data() {
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<int>("driverType");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("comboIndex");

    const QStringList tx1{"DRELVO-TX1 has been detected."};
    const QStringList tx2{"DRELVO-TX2 has been detected."};
    const QStringList tx3{"DRELVO-TX3 has been detected."};
    const QStringList unknown{"Could not recognize the driver type.",
                              "Please choose the driver type manually."};

    QTest::newRow("low 170") << bytes({1, 0, 170}) << 2 << tx1 << 2;
    QTest::newRow("low 167") << bytes({1, 0, 167}) << 2 << tx1 << 2;
    QTest::newRow("low 170 whatever the high byte") << bytes({1, 23, 170}) << 2 << tx1 << 2;
    QTest::newRow("low 92") << bytes({1, 0, 92}) << 1 << tx3 << 0;
    QTest::newRow("low 166") << bytes({1, 0, 166}) << 1 << tx3 << 0;
    // The low byte 166 wins before the high byte is looked at, so 23 here does not lead to TX2.
    QTest::newRow("low 166 before the two-channel high byte") << bytes({1, 23, 166}) << 1 << tx3 << 0;
    QTest::newRow("22, 222") << bytes({1, 22, 222}) << 1 << tx3 << 0;
    // Byte 1 is the high byte and byte 2 the low one: 23 * 256 + 141 = 6029 = 0x178D.
    QTest::newRow("23, 141 (0x178D)") << bytes({1, 23, 141}) << 3 << tx2 << 1;
    QTest::newRow("longer answer, bytes 1 and 2 count") << bytes({1, 23, 141, 7, 9}) << 3 << tx2 << 1;
    // An unknown pair is still a result. Its combo index 0 equals that of TX3, so only type 0 and
    // the two log lines tell them apart.
    QTest::newRow("0, 0") << bytes({1, 0, 0}) << 0 << unknown << 0;
    QTest::newRow("22 with another low byte") << bytes({1, 22, 141}) << 0 << unknown << 0;
    QTest::newRow("23 with another low byte") << bytes({1, 23, 222}) << 0 << unknown << 0;
    QTest::newRow("141 without 23") << bytes({1, 24, 141}) << 0 << unknown << 0;
    QTest::newRow("170 in the high byte only") << bytes({1, 170, 0}) << 0 << unknown << 0;
    QTest::newRow("255, 255") << bytes({1, 255, 255}) << 0 << unknown << 0;
}

void TestProductIndex::decodes() {
    QFETCH(QByteArray, ack);
    QFETCH(int, driverType);
    QFETCH(QStringList, log);
    QFETCH(int, comboIndex);
    const std::optional<ProductDecoding> d = decodeProductIndex(ack);
    // QVERIFY leaves the slot when it fails, so an empty optional is not dereferenced below.
    QVERIFY(d);
    QCOMPARE(d->driverType, driverType);
    QCOMPARE(d->log, log);
    QCOMPARE(d->comboIndex, comboIndex);
}

void TestProductIndex::answerTooShortCannotBeDecoded_data() {
    QTest::addColumn<QByteArray>("ack");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("byte 0 only") << bytes({1});
    // 23 and 170 mean something in a full answer, but without byte 2 they must not lead to a
    // guess.
    QTest::newRow("no low byte, high byte of a two-channel") << bytes({1, 23});
    QTest::newRow("no low byte, high byte 170") << bytes({1, 170});
}

void TestProductIndex::answerTooShortCannotBeDecoded() {
    QFETCH(QByteArray, ack);
    QVERIFY(!decodeProductIndex(ack));
}

QTEST_APPLESS_MAIN(TestProductIndex)
#include "tst_productindex.moc"
