// Everything a firmware file can be refused for, told before anything is sent: each reason with
// the sentence the command line and the production dialog show, and the files that serve.

#include "firmwarerefusal.h"
#include "hexwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(DriverModel)

namespace {
// The release files: `image` where the model's application window begins (0x08002800 for the
// single- and two-channel drivers, 0x08004000 for the three-channel one), with the information
// block recording `recorded` as the application's size.
QByteArray release(quint32 address, const QByteArray& image, quint32 recorded) {
    return hexwriter::dataRecords(address, image) +
           hexwriter::dataRecords(0x0800F800, hexwriter::programInfo(recorded, 0x11223344, 5, 700, 1, 2)) +
           hexwriter::endOfFile();
}
} // namespace

class TestFirmwareRefusal : public QObject {
    Q_OBJECT
private slots:
    void reasons_data();
    void reasons();
    void unreadableAndTooLarge();
};

void TestFirmwareRefusal::reasons_data() {
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<DriverModel>("model");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("refusal");
    const int app = int(FlashKind::Application), bl = int(FlashKind::Bootloader);
    const QByteArray image = hexwriter::pattern(1000);
    QTest::newRow("tx3 release") << release(0x08004000, image, 1000) << DriverModel::TX3 << app << "";
    QTest::newRow("tx2 release") << release(0x08002800, image, 1000) << DriverModel::TX2 << app << "";
    QTest::newRow("tx1 release") << release(0x08002800, image, 1000) << DriverModel::TX1 << app << "";
    QTest::newRow("one byte more recorded")
        << release(0x08002800, image, 1001) << DriverModel::TX1 << app
        << "the application image of fw.hex holds 1000 bytes, but the file records 1001 bytes";
    QTest::newRow("no information block")
        << hexwriter::dataRecords(0x08002800, image) + hexwriter::endOfFile() << DriverModel::TX2 << app
        << "the application image of fw.hex holds 1000 bytes, but the file records no size";
    // A three-channel release on a single-channel driver: its window begins 0x1800 = 6144 bytes
    // later than the driver's.
    QTest::newRow("three-channel file, single-channel driver")
        << release(0x08004000, image, 1000) << DriverModel::TX1 << app
        << "the application image of fw.hex starts 6144 bytes into the DRELVO-TX1's application window, "
           "at 0x08004000: the file is not laid out for this model";
    // A two-channel release on a three-channel driver: its first 6144 bytes fall between the
    // three-channel driver's windows, so the image it would send is the last 856 of 7000.
    QTest::newRow("two-channel file, three-channel driver")
        << release(0x08002800, hexwriter::pattern(7000), 7000) << DriverModel::TX3 << app
        << "the application image of fw.hex holds 856 bytes, but the file records 7000 bytes";
    QTest::newRow("no application image")
        << hexwriter::dataRecords(0x0800F800, hexwriter::programInfo(1000, 1, 1, 0, 0, 0)) + hexwriter::endOfFile()
        << DriverModel::TX3 << app << "fw.hex holds no application image";
    QTest::newRow("not HEX") << QByteArray("firmware\n") << DriverModel::TX3 << app
                             << "fw.hex is not an Intel HEX file";
    QTest::newRow("no end of file") << hexwriter::dataRecords(0x08004000, image) << DriverModel::TX3 << app
                                    << "fw.hex is not an Intel HEX file";
    // The bootloader image against its own recorded size (700).
    QTest::newRow("bootloader") << hexwriter::dataRecords(0x08001000, hexwriter::pattern(700)) +
                                       release(0x08004000, image, 1000)
                                << DriverModel::TX3 << bl << "";
    QTest::newRow("bootloader of another size")
        << hexwriter::dataRecords(0x08001000, hexwriter::pattern(704)) + release(0x08004000, image, 1000)
        << DriverModel::TX3 << bl << "the bootloader image of fw.hex holds 704 bytes, but the file records 700 bytes";
    QTest::newRow("no bootloader image") << release(0x08004000, image, 1000) << DriverModel::TX3 << bl
                                         << "fw.hex holds no bootloader image";
}

void TestFirmwareRefusal::reasons() {
    QFETCH(QByteArray, hex);
    QFETCH(DriverModel, model);
    QFETCH(int, kind);
    QTemporaryDir dir;
    QFile f(dir.filePath("fw.hex"));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(hex) == hex.size());
    f.close();
    FirmwareFile file;
    const QString refusal = firmwareRefusal(f.fileName(), model, FlashKind(kind), &file);
    QTEST(refusal, "refusal");
    if (refusal.isEmpty()) {
        // What would be sent: the image of the kind asked for, as the file holds it.
        QCOMPARE(file.image, kind == int(FlashKind::Application) ? hexwriter::pattern(1000) : hexwriter::pattern(700));
        QCOMPARE(file.images.info.size(), 2048);
    }
}

void TestFirmwareRefusal::unreadableAndTooLarge() {
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.hex");
    QCOMPARE(firmwareRefusal(missing, DriverModel::TX3, FlashKind::Application),
             QStringLiteral("cannot read %1: No such file or directory").arg(missing));
    // Refused by its size alone, unread (a sparse file: nothing of it is written).
    QFile big(dir.filePath("big.hex"));
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(33 * 1024 * 1024));
    big.close();
    QCOMPARE(firmwareRefusal(big.fileName(), DriverModel::TX3, FlashKind::Application),
             QStringLiteral("big.hex is too large for a firmware file (more than 33554432 bytes)"));
}

QTEST_GUILESS_MAIN(TestFirmwareRefusal)
#include "tst_firmwarerefusal.moc"
