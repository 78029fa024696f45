/*
 * Checks what summarizeImages derives from parsed HEX images: each region's first and last
 * address, size and gaps, the application's offset in its window, and the sizes stored in the
 * information block. The first test parses real HEX text, so parser and summary are checked
 * together. The second fills a HexImages by hand to cut the information block short at chosen
 * bytes, then compares the stored sizes with the images and counts the warnings that follow.
 */
#include "hexwriter.h"
#include "imagesummary.h"

#include <QtTest>

using namespace hexwriter;

// The summary of a loaded file, as numbers: no window involved.
class TestImageSummary : public QObject {
    Q_OBJECT
private slots:
    void regions_data();
    void regions();
    void shortInformationBlock_data();
    void shortInformationBlock();
};

namespace {
// first, last, size, gaps of a region, or "none".
QString regionText(const RegionSummary& r) {
    if (!r.found) return QStringLiteral("none");
    // The last address is inclusive: 16 bytes from 0x080027F8 end at 0x08002807.
    return QStringLiteral("%1 %2 %3 %4").arg(hexText(r.first), hexText(r.last)).arg(r.size).arg(r.gaps);
}
} // namespace

void TestImageSummary::regions_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("bootloader");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("applicationOffset");
    const QByteArray p16 = pattern(16), none;
    const QByteArray head = linear(0x0800), eof = endOfFile();
    // The last 8 bytes lie at 0x08002800 and above, in the 170 application window, but are still
    // counted as bootloader, and the application stays "none".
    QTest::newRow("a bootloader record running past its window")
        << 170 << head + data(0x27F8, p16) + eof << "0x080027F8 0x08002807 16 0"
        << "none"
        << "none" << 0;
    // A record without data still marks where the image begins (as the loader trims it), so
    // the image opens with erased flash that no record wrote.
    QTest::newRow("a record without data before the first one")
        << 170 << head + data(0x2800, none) + data(0x2810, p16) + eof << "none"
        << "0x08002800 0x0800281F 32 1"
        << "none" << 0;
    // 0x4100 - 0x4000 gives the offset of 256. The image runs to 0x420F, 272 bytes, with one gap
    // between its two records.
    QTest::newRow("166: 256 bytes into the window")
        << 166 << head + data(0x4100, p16) + data(0x4200, p16) + eof << "none"
        << "0x08004100 0x0800420F 272 1"
        << "none" << 256;
    // The parser hands over all 2048 bytes of the block, but the summary goes by what was written:
    // 0x40 + 16 = 80 bytes.
    QTest::newRow("information block only")
        << 170 << head + data(0xF800, p16) + data(0xF840, p16) + eof << "none"
        << "none"
        << "0x0800F800 0x0800F84F 80 1" << 0;
}

void TestImageSummary::regions() {
    QFETCH(int, model);
    QFETCH(QByteArray, text);
    QFETCH(QString, bootloader);
    QFETCH(QString, application);
    QFETCH(QString, info);
    QFETCH(int, applicationOffset);
    const HexLayout& layout = model == 166 ? HexLayout166 : HexLayout170;
    const std::optional<HexImages> images = parseHexImages(text, layout);
    QVERIFY(images);
    const ImageSummary s = summarizeImages(*images, layout);
    QCOMPARE(regionText(s.bootloader), bootloader);
    QCOMPARE(regionText(s.application), application);
    QCOMPARE(regionText(s.info), info);
    // The window's start comes from the layout, so it is filled in even for rows without an
    // application.
    QCOMPARE(s.applicationWindow, layout.appFirst);
    QCOMPARE(s.applicationOffset, applicationOffset);
}

// Stored fields are read only from bytes the block has: whatever it lacks reads as erased
// flash, so the sizes match no image and nothing is read past its end.
void TestImageSummary::shortInformationBlock_data() {
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<int>("bootloaderVersion");
    QTest::addColumn<quint32>("bootloaderWord");
    QTest::addColumn<quint32>("bootloaderSize");
    QTest::addColumn<quint32>("applicationSize");
    // Application size 1000, bootloader size 600, bootloader word 3 and version 4; the rows below
    // cut this block at different lengths.
    const QByteArray block = programInfo(1000, 1, 2, 600, 3, 4);
    QTest::newRow("no bytes") << QByteArray() << 0xFF << StoredNothing << StoredNothing << StoredNothing;
    QTest::newRow("up to the bootloader word") << block.left(12) << 4 << 3u << StoredNothing << StoredNothing;
    // The cut leaves two of the size's four bytes. 600 is 0x0258, stored low byte first, and the
    // missing upper half reads as 0xFFFF, giving 0xFFFF0258.
    QTest::newRow("ending inside the bootloader size")
        << block.left(58) << 4 << 3u << quint32(0xFFFF0000 | 600) << StoredNothing;
    // The application size starts at offset 72, so a block of 72 bytes has none of it, while the
    // bootloader size is whole.
    QTest::newRow("ending before the application size") << block.left(72) << 4 << 3u << 600u << StoredNothing;
    QTest::newRow("whole") << block << 4 << 3u << 600u << 1000u;
}

void TestImageSummary::shortInformationBlock() {
    QFETCH(QByteArray, info);
    QFETCH(int, bootloaderVersion);
    QFETCH(quint32, bootloaderWord);
    QFETCH(quint32, bootloaderSize);
    QFETCH(quint32, applicationSize);
    HexImages images;
    images.app = pattern(1000);
    images.appWritten = {{0, 1000}};
    images.bootloader = pattern(600);
    images.bootloaderWritten = {{0, 600}};
    images.info = info;
    // Marks the block as written even when it has no bytes, so the summary has to go by the length
    // of info and not by this stretch.
    images.infoWritten = {{0, 16}};
    const ImageSummary s = summarizeImages(images, HexLayout170);
    QCOMPARE(int(s.storedBootloader.version), bootloaderVersion);
    QCOMPARE(s.storedBootloader.word, bootloaderWord);
    QCOMPARE(s.storedBootloader.size, bootloaderSize);
    QCOMPARE(s.storedApplication.size, applicationSize);
    QCOMPARE(s.bootloaderSizeMatches, bootloaderSize == 600);
    QCOMPARE(s.applicationSizeMatches, applicationSize == 1000);
    // One warning for each size that differs: two for the block cut at 58 bytes, one for the cut
    // at 72, none for the whole block.
    QCOMPARE(imageWarnings(s).size(), int(bootloaderSize != 600) + int(applicationSize != 1000));
}

QTEST_GUILESS_MAIN(TestImageSummary)
#include "tst_imagesummary.moc"
