// The sample firmware images the demo installs: each loads in the firmware dialog without a
// complaint, is marked for the simulated tool only, and updates a simulated driver in update
// mode, which then holds the image and the information its file records.

#include "blwin.h"
#include "firmwarerig.h"
#include "hexparser.h"
#include "models.h"
#include "simdriver.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
const QString Updated = QStringLiteral("Firmware update successfully.");
const QString Marking = QStringLiteral("for-simulated-tool-only");

// A file that can not be opened gives an empty array, the same as an empty file. The caller finds
// out only when its next check on the text fails.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads four bytes with the least significant first, so the loop starts at the highest one: 0,
// 208, 0, 0 gives 208 * 256 = 53248. The cast to quint8 keeps a byte of 128 or more from being
// sign-extended into the upper bits. The offset must leave four bytes inside the block.
quint32 word32(const QByteArray& info, int offset) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(info[offset + i]);
    return v;
}
} // namespace

class TestSampleImages : public QObject {
    Q_OBJECT
private slots:
    void everyFileIsMarked();
    void updatesASimulatedDriver_data();
    void updatesASimulatedDriver();
};

void TestSampleImages::everyFileIsMarked() {
    const QDir dir(QStringLiteral(DRELVO_SAMPLE_IMAGES));
    const QStringList hex = dir.entryList({QStringLiteral("*.hex")}, QDir::Files);
    // One application image per application layout of the model table, and the bootloader.
    QSet<quint32> layouts;
    // Models with the same first application address fall together in the set, so the number of
    // files is compared with the number of layouts and not of models.
    for (const ModelInfo& m : models())
        layouts << m.hexLayout.appFirst;
    QCOMPARE(hex.size(), layouts.size() + 1);
    for (const QString& name : hex)
        QVERIFY2(name.contains(Marking), qPrintable(name));
    const QString readme = QString::fromUtf8(contents(dir.filePath(QStringLiteral("README"))));
    QVERIFY2(readme.startsWith(QStringLiteral("Sample firmware images for the simulated drivers of drelvo-demo ONLY.")),
             qPrintable(readme));
    // A new image therefore has to be named in the README as well, or this fails.
    for (const QString& name : hex)
        QVERIFY2(readme.contains(name), qPrintable(name));
}

void TestSampleImages::updatesASimulatedDriver_data() {
    // The model travels as an int, which needs no metatype declaration, and is cast back in the
    // test. TX2 and TX1 load the same application file.
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("bootloader");
    const QString app = QStringLiteral("sample-application-%1-for-simulated-tool-only.hex");
    const QString boot = QStringLiteral("sample-bootloader-for-simulated-tool-only.hex");
    QTest::newRow("TX3 application") << int(SimModel::TX3) << app.arg("tx3") << false;
    QTest::newRow("TX2 application") << int(SimModel::TX2) << app.arg("tx2-tx1") << false;
    QTest::newRow("TX1 application") << int(SimModel::TX1) << app.arg("tx2-tx1") << false;
    QTest::newRow("TX3 bootloader") << int(SimModel::TX3) << boot << true;
    QTest::newRow("TX1 bootloader") << int(SimModel::TX1) << boot << true;
}

void TestSampleImages::updatesASimulatedDriver() {
    QFETCH(int, model);
    QFETCH(QString, file);
    QFETCH(bool, bootloader);
    const QString path = QDir(QStringLiteral(DRELVO_SAMPLE_IMAGES)).filePath(file);
    const ModelInfo& info = modelInfo(driverModelOf(SimModel(model)));

    // What the file holds, by the program's own loader.
    const std::optional<HexImages> images = parseHexImages(contents(path), info.hexLayout);
    // Has to come first: the lines below dereference the optional.
    QVERIFY2(images, qPrintable(path));
    QCOMPARE(images->wrongChecksums, 0);
    QCOMPARE(images->hasApp(), !bootloader);
    QCOMPARE(images->hasBootloader(), bootloader);
    const QByteArray image = bootloader ? images->bootloader : images->app;
    QVERIFY(image.startsWith(bootloader ? "DRELVO SAMPLE BOOTLOADER FOR THE SIMULATED TOOL ONLY."
                                        : "DRELVO SAMPLE APPLICATION FOR THE SIMULATED TOOL ONLY."));
    // The information block keeps separate places for the two kinds of image. The size word is at
    // 56 for a bootloader and at 72 for an application; the version byte compared at the end is at
    // 0 or 32.
    QCOMPARE(word32(images->info, bootloader ? 56 : 72), quint32(image.size()));

    FirmwareRig rig;
    rig.tool.setDrivers(SimModel(model), 1, true);
    rig.open(info.firmwareCode);
    // The path is queued before the click, because the file prompt that the click raises takes its
    // answer from this list.
    rig.prompts.answers << path;
    rig.click("btnChooseFile");
    QVERIFY(QTest::qWaitFor([&] { return rig.button("btnChooseFile")->isEnabled(); }, 5000));
    // Loaded without a word: no box, the image's size shown, the right image chosen.
    QCOMPARE(rig.prompts.texts(), QStringList{});
    QCOMPARE(rig.find<QLineEdit>("lineEditFileSize")->text(), QString::number(image.size()) + "bytes");
    QCOMPARE(rig.find<QComboBox>("cbBLType")->currentIndex(), bootloader ? 1 : 0);

    if (bootloader) rig.prompts.answers << true; // replacing the bootloader is asked once more
    rig.click("btnFirmwareUpdate");
    QVERIFY(QTest::qWaitFor([&] { return rig.button("btnFirmwareUpdate")->isEnabled(); }, 30000));
    // Only the last text counts here, so the question asked before a bootloader is replaced does
    // not disturb the comparison.
    QCOMPARE(rig.prompts.texts().last(), Updated);
    // Fetched after the button is enabled again, when the update has ended; an earlier copy would
    // not hold the new image.
    const SimDriver d = rig.tool.driver(0);
    QCOMPARE(d.flash, image);
    // value() gives 0 for a record that was not written, which can not equal the size of an image
    // that begins with the sample text.
    QCOMPARE(d.infoRecords.value(5), quint32(image.size()));
    QCOMPARE(d.infoRecords.value(21), word32(images->info, bootloader ? 8 : 40));
    QCOMPARE(d.version, int(quint8(images->info[bootloader ? 0 : 32])));
}

QTEST_MAIN(TestSampleImages)
#include "tst_sampleimages.moc"
