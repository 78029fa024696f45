/*
 * Runs HEX texts through parseHexImages and checks the application, bootloader and information
 * block images, the stretches records wrote, and how many checksums were wrong. The texts are
 * built in memory from hexwriter records, one table row per case, and each row names the layout,
 * 170 or 166, that decides which window an address falls into. The last two tests write files into
 * a temporary directory and load them through the loader threads, where the result arrives by
 * signal. There the order is start, wait for the report, wait for the thread, and then read the
 * images.
 */
#include "hexparser.h"
#include "hexwriter.h"
#include "threadreadhexfile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace hexwriter;

namespace {
const QByteArray Eof = endOfFile();
// Sets the upper half of the address, so a later data(0x2800, ...) lands at 0x08002800. Rows put
// it before their data, since a data record carries the low 16 bits alone.
const QByteArray App0800 = linear(0x0800);

const HexLayout& layoutOf(int model) {
    // Any number other than 166 selects the 170 layout, so a mistyped model in a row would run
    // against the 170 windows without an error.
    return model == 166 ? HexLayout166 : HexLayout170;
}
// Length of the application buffer when no record wrote into it: the whole buffer is handed back,
// not an empty array.
int appEmpty(int model) {
    return layoutOf(model).appBufferSize;
}

// The information block with `bytes` at `offset`.
QByteArray infoWith(int offset, const QByteArray& bytes) {
    // The bytes must fit behind the offset: replace() would lengthen the block beyond 2048 bytes
    // if they ran over its end. The row at offset 2040 therefore passes 8 bytes.
    QByteArray block = erased(2048);
    block.replace(offset, bytes.size(), bytes);
    return block;
}

// Written stretches as "[start,end)" pairs, for comparing and reading.
QString spansText(const QVector<HexSpan>& spans) {
    // No stretches give an empty text, which writtenStretches() also uses as the sign that the
    // region holds no image.
    QStringList parts;
    for (const HexSpan& s : spans)
        parts << QStringLiteral("[%1,%2)").arg(s.start).arg(s.end);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestHexParser : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void emptyRegionLengths_data();
    void emptyRegionLengths();
    void writtenStretches_data();
    void writtenStretches();
    void loaderThreadsReportOnce_data();
    void loaderThreadsReportOnce();
    void loaderRefusesUnreadableFiles_data();
    void loaderRefusesUnreadableFiles();
};

// Each row gives a text, whether it is accepted, and the three regions expected from it. A region
// that nothing was written into is expected as its full erased buffer; a written bootloader or
// application is expected trimmed to its written range. The information block keeps its full
// length in both cases.
void TestHexParser::parse_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("app");        // expected application image (or its empty buffer)
    QTest::addColumn<QByteArray>("bootloader"); // expected bootloader image (or its empty buffer)
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<int>("wrongChecksums");

    // The patterns start from different seeds, so a record that ends up in the wrong region or the
    // wrong order does not compare equal by chance.
    const QByteArray p16 = pattern(16), q16 = pattern(16, 100), p32 = pattern(32, 7);
    // Lengths of untouched buffers: 65536 bytes of application for 170, 49152 for 166, and 6144 of
    // bootloader and 2048 of information block for both.
    const QByteArray app170 = erased(65536), app166 = erased(49152), noBL = erased(6144),
                     noInfo = erased(2048);
    const QByteArray appOnly = App0800 + data(0x2800, p32) + Eof;

    // Where records go.
    QTest::newRow("application only, 170") << 170 << appOnly << true << p32 << noBL << noInfo << 0;
    QTest::newRow("bootloader only, 170")
        << 170 << App0800 + data(0x1000, p16) + Eof << true << app170 << p16 << noInfo << 0;
    QTest::newRow("bootloader only, 166")
        << 166 << App0800 + data(0x1000, p16) + Eof << true << app166 << p16 << noInfo << 0;
    QTest::newRow("both images") << 170 << App0800 + data(0x1000, p16) + data(0x2800, q16) + Eof << true
                                 << q16 << p16 << noInfo << 0;
    // 0x2A00 is 512 bytes into the window, yet the image is the 16 bytes alone: erased flash
    // before the first record is trimmed away. The offset survives in appStart, which
    // writtenStretches() checks.
    QTest::newRow("first record not at the window start")
        << 170 << App0800 + data(0x2A00, p16) + Eof << true << p16 << noBL << noInfo << 0;
    // The first record ends at 0x2810 and the next begins at 0x2820, so 16 erased bytes stand
    // between them.
    QTest::newRow("gap reads as erased flash") << 170 << App0800 + data(0x2800, p16) + data(0x2820, q16) + Eof
                                               << true << p16 + erased(16) + q16 << noBL << noInfo << 0;
    QTest::newRow("records out of order") << 170 << App0800 + data(0x2810, q16) + data(0x2800, p16) + Eof
                                          << true << p16 + q16 << noBL << noInfo << 0;
    QTest::newRow("0x08003000, 170: application")
        << 170 << App0800 + data(0x3000, p16) + Eof << true << p16 << noBL << noInfo << 0;
    // The bootloader window ends at 0x2800 and the 166 application begins at 0x4000. An address
    // between them is dropped without refusing the file, while the 170 row above takes the same
    // record as application.
    QTest::newRow("0x08003000, 166: between the windows")
        << 166 << App0800 + data(0x3000, p16) + Eof << true << app166 << noBL << noInfo << 0;
    QTest::newRow("0x08004000, 166: application start")
        << 166 << App0800 + data(0x4000, p16) + Eof << true << p16 << noBL << noInfo << 0;
    // The record covers 0x0FF0 to 0x0FFF and stops one byte short of the bootloader window at
    // 0x1000.
    QTest::newRow("below the bootloader window")
        << 170 << App0800 + data(0x0FF0, p16) + Eof << true << app170 << noBL << noInfo << 0;
    // 0xF848 - 0xF800 = 72, so the four bytes replace those at offset 72. The block is not
    // trimmed, and the space between the two records stays erased.
    QTest::newRow("information block")
        << 170 << App0800 + data(0x2800, p16) + data(0xF800, q16) + data(0xF848, pattern(4, 9)) + Eof << true
        << p16 << noBL << infoWith(0, q16).replace(72, 4, pattern(4, 9)) << 0;
    // 0xFFF8 lies 2040 bytes into the block, which leaves room for 8 of the 16 bytes; the rest is
    // cut off.
    QTest::newRow("information block keeps 2048 bytes") << 170 << App0800 + data(0xFFF8, p16) + Eof << true
                                                        << app170 << noBL << infoWith(2040, p16.left(8)) << 0;
    // 0xFF80 is offset 1920, so 128 of the 255 bytes fit. This is the longest data a one-byte
    // count can announce.
    QTest::newRow("largest record into the information block")
        << 170 << App0800 + data(0xFF80, pattern(255)) + Eof << true << app170 << noBL
        << infoWith(1920, pattern(128)) << 0;
    // The new base makes the address 0x08010000, the first one after the 2048 bytes of the block.
    QTest::newRow("data beyond the block changes nothing")
        << 170 << App0800 + data(0x2800, p16) + linear(0x0801) + data(0x0000, q16) + Eof << true << p16
        << noBL << noInfo << 0;
    // The second record starts at 0xFFFFFFFF, so its remaining 254 bytes pass the end of the
    // 32-bit range. They must not wrap round into a window or write outside a buffer.
    QTest::newRow("addresses near 0xFFFFFFFF")
        << 170 << linear(0xFFFF) + data(0xFFF0, p16) + data(0xFFFF, pattern(255)) + Eof << true << app170
        << noBL << noInfo << 0;

    // Records that run past a window's end.
    QTest::newRow("bootloader keeps a record's tail past its window")
        << 170 << App0800 + data(0x1000, p16) + data(0x27F0, p32) + Eof << true << app170
        << p16 + erased(6112) + p32 << noInfo << 0;
    // 6128 + 16 = 6144, the same length as an untouched buffer. Length therefore cannot tell a
    // full bootloader from none; the written stretches can.
    QTest::newRow("bootloader spanning its window is 6144 bytes")
        << 170 << App0800 + data(0x1000, p16) + data(0x27F0, q16) + Eof << true << app170
        << p16 + erased(6112) + q16 << noInfo << 0;
    // 0xF7FF is the window's last address, offset 53247, so the gap is 53246 and the image 53502
    // bytes long. The tail passes 0xF800 but leaves the information block erased.
    QTest::newRow("largest application image, 170")
        << 170 << App0800 + data(0x2800, p16.left(1)) + data(0xF7FF, pattern(255)) + Eof << true
        << p16.left(1) + erased(53246) + pattern(255) << noBL << noInfo << 0;
    // The same limit counted from 0x4000: offset 47103, a gap of 47102 and an image of 47358
    // bytes, which still fits the 49152-byte buffer.
    QTest::newRow("largest application image, 166")
        << 166 << App0800 + data(0x4000, p16.left(1)) + data(0xF7FF, pattern(255)) + Eof << true
        << p16.left(1) + erased(47102) + pattern(255) << noBL << noInfo << 0;

    // Record types.
    QTest::newRow("type 05 before data")
        << 170 << record(5, 0, QByteArray::fromHex("08002800")) + App0800 + data(0x2800, p16) + Eof << true
        << p16 << noBL << noInfo << 0;
    QTest::newRow("type 03 changes nothing")
        << 170 << App0800 + record(3, 0, QByteArray::fromHex("00001234")) + data(0x2800, p16) + Eof << true
        << p16 << noBL << noInfo << 0;
    // Segment 0x1000 gives the base 0x10000, so the first data record goes to 0x12800, outside the
    // windows. Had the type 02 record been skipped, that data would appear as application. The
    // next App0800 puts the linear base back.
    QTest::newRow("type 02 sets a segment base") << 170
                                                 << App0800 + record(2, 0, QByteArray::fromHex("1000")) +
                                                        data(0x2800, q16) + App0800 + data(0x1000, p16) + Eof
                                                 << true << app170 << p16 << noInfo << 0;
    QTest::newRow("unknown type is skipped")
        << 170
        << App0800 + record(6, 0, QByteArray::fromHex("ABCD")) + "some words\r\n" + data(0x2800, p16) + Eof
        << true << p16 << noBL << noInfo << 0;
    // The malformed line would do no harm here if it were skipped, but the bootloader record
    // behind it would show up in the result if reading went on.
    QTest::newRow("nothing after the end record is read")
        << 170 << appOnly + ":zz not a record\r\n" + App0800 + data(0x1000, p16) << true << p32 << noBL
        << noInfo << 0;

    // Text forms.
    QTest::newRow("lower case") << 170 << appOnly.toLower() << true << p32 << noBL << noInfo << 0;
    QTest::newRow("LF line ends") << 170 << QByteArray(appOnly).replace("\r\n", "\n") << true << p32 << noBL
                                  << noInfo << 0;
    QTest::newRow("no line end after the end record")
        << 170 << appOnly.chopped(2) << true << p32 << noBL << noInfo << 0;
    // ":0000000" has eight characters and ends inside its type field, so it is passed over. The
    // nine-character ":02000004" further down has a complete type and is refused for its missing
    // data.
    QTest::newRow("blank and short lines are skipped")
        << 170 << "\r\n" + App0800 + "\n:\r\n:0000000\r\n" + data(0x2800, p32) + "\r\n" + Eof << true << p32
        << noBL << noInfo << 0;
    QTest::newRow("record mark is not examined")
        << 170 << QByteArray(appOnly).replace(':', 'X') << true << p32 << noBL << noInfo << 0;

    // Files as editors leave them.
    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("UTF-8 byte-order mark") << 170 << bom + appOnly << true << p32 << noBL << noInfo << 0;
    QTest::newRow("byte-order mark before LF lines")
        << 170 << bom + QByteArray(appOnly).replace("\r\n", "\n") << true << p32 << noBL << noInfo << 0;
    // Blanks at the end of a line must not count as characters after the checksum: the expected
    // number of wrong checksums stays 0, unlike the row with "00" appended.
    QTest::newRow("blanks and tabs after every record")
        << 170 << QByteArray(appOnly).replace("\r\n", " \t \r\n") << true << p32 << noBL << noInfo << 0;
    QTest::newRow("blanks after records with LF line ends")
        << 170 << QByteArray(appOnly).replace("\r\n", "  \n") << true << p32 << noBL << noInfo << 0;
    QTest::newRow("doubled carriage returns")
        << 170 << QByteArray(appOnly).replace("\r\n", "\r\r\n") << true << p32 << noBL << noInfo << 0;
    QTest::newRow("blank after the last record, no line end")
        << 170 << appOnly.chopped(2) + " " << true << p32 << noBL << noInfo << 0;

    // Checksums: loaded all the same, and counted.
    QTest::newRow("wrong checksum") << 170 << App0800 + withWrongChecksum(data(0x2800, p32)) + Eof << true
                                    << p32 << noBL << noInfo << 1;
    QTest::newRow("wrong checksums in three record types")
        << 170 << withWrongChecksum(App0800) + withWrongChecksum(data(0x2800, p32)) + withWrongChecksum(Eof)
        << true << p32 << noBL << noInfo << 3;
    // Two more digits after a correct checksum leave the data as it is but make the line count as
    // wrong.
    QTest::newRow("characters after the checksum")
        << 170 << App0800 + data(0x2800, p32).replace("\r\n", "00\r\n") + Eof << true << p32 << noBL << noInfo
        << 1;
    // The count 0x10 takes 16 of the 32 data bytes. The record is still loaded, shortened, and the
    // mismatch shows in the checksum count alone.
    QTest::newRow("byte count smaller than the line")
        << 170 << App0800 + QByteArray(data(0x2800, p32)).replace(1, 2, "10") + Eof << true << p32.left(16)
        << noBL << noInfo << 1;
    // chopped(4) takes off the two checksum digits and the line end, so the line stops right after
    // its data. A missing checksum counts as a wrong one.
    QTest::newRow("checksum missing")
        << 170 << App0800 + data(0x2800, p32).chopped(4) + "\r\n" + Eof << true << p32 << noBL << noInfo << 1;
    const QByteArray line = data(0x2800, p32);
    // 0x21 is 33, and the 33rd byte on the line is the checksum. It is expected at the end of the
    // image, read from the two digits before the line end.
    QTest::newRow("byte count one past the data takes the checksum as data")
        << 170 << App0800 + QByteArray(line).replace(1, 2, "21") + Eof << true
        << p32 + QByteArray::fromHex(line.mid(line.size() - 4, 2)) << noBL << noInfo << 1;

    // Refused.
    const QByteArray none;
    QTest::newRow("empty text") << 170 << QByteArray() << false << none << none << none << 0;
    QTest::newRow("missing end record")
        << 170 << appOnly.left(appOnly.size() - Eof.size()) << false << none << none << none << 0;
    // 0x22 is 34, but the line has 33 bytes after its type: 32 of data and the checksum. One more
    // than the row above is the step from loading with a wrong checksum to refusing the file.
    QTest::newRow("byte count larger than the line")
        << 170 << App0800 + QByteArray(data(0x2800, p32)).replace(1, 2, "22") + Eof << false << none << none
        << none << 0;
    QTest::newRow("absurd byte count")
        << 170 << App0800 + ":FF28000000\r\n" + Eof << false << none << none << none << 0;
    // Columns 9 and 10 hold the first data byte, so column 12 is the low digit of the second. The
    // two rows below spoil column 4, in the address, and column 2, in the byte count.
    QTest::newRow("bad digit in the data")
        << 170 << App0800 + QByteArray(data(0x2800, p32)).replace(12, 1, "G") + Eof << false << none << none
        << none << 0;
    QTest::newRow("bad digit in the address")
        << 170 << App0800 + QByteArray(data(0x2800, p32)).replace(4, 1, "x") + Eof << false << none << none
        << none << 0;
    QTest::newRow("bad digit in the byte count")
        << 170 << App0800 + QByteArray(data(0x2800, p32)).replace(2, 1, " ") + Eof << false << none << none
        << none << 0;
    QTest::newRow("type 04 without its data")
        << 170 << ":02000004\r\n" + data(0x2800, p16) + Eof << false << none << none << none << 0;
    // mid(1) drops the colon and the three bytes of the mark take its place. Since the first
    // character is not examined, it is the other two, in the byte count's columns, that get the
    // file refused.
    QTest::newRow("a byte-order mark is passed over at the start only")
        << 170 << App0800 + "\xEF\xBB\xBF" + data(0x2800, p32).mid(1) + Eof << false << none << none << none
        << 0;
    // The data reads 1O00, with a capital letter O where a zero belongs.
    QTest::newRow("type 02 with a bad digit")
        << 170 << ":020000021O00EC\r\n" + Eof << false << none << none << none << 0;
}

void TestHexParser::parse() {
    QFETCH(int, model);
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    const std::optional<HexImages> images = parseHexImages(text, layoutOf(model));
    QCOMPARE(images.has_value(), ok);
    // A refused text has no images to look at, so the remaining columns of such a row are never
    // compared.
    if (!ok) return;
    QFETCH(QByteArray, app);
    QFETCH(QByteArray, bootloader);
    QFETCH(QByteArray, info);
    QFETCH(int, wrongChecksums);
    // Lengths are compared before contents, so a wrong trim is reported as two numbers.
    QCOMPARE(images->app.size(), app.size());
    QCOMPARE(images->app, app);
    QCOMPARE(images->bootloader.size(), bootloader.size());
    QCOMPARE(images->bootloader, bootloader);
    QCOMPARE(images->info, info);
    QCOMPARE(images->wrongChecksums, wrongChecksums);
}

// Texts that write into neither image, which must come back as erased buffers of the model's full
// length. The information block row shows that writing there leaves both images untouched.
void TestHexParser::emptyRegionLengths_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("appLength");
    QTest::addColumn<int>("bootloaderLength");
    const QByteArray onlyInfo = App0800 + data(0xF800, pattern(16)) + Eof;
    QTest::newRow("170, nothing") << 170 << Eof << 65536 << 6144;
    QTest::newRow("166, nothing") << 166 << Eof << 49152 << 6144;
    QTest::newRow("170, information block only") << 170 << onlyInfo << 65536 << 6144;
    QTest::newRow("166, information block only") << 166 << onlyInfo << 49152 << 6144;
    QTest::newRow("166, only between the windows")
        << 166 << App0800 + data(0x2800, pattern(16)) + Eof << 49152 << 6144;
    QTest::newRow("170, a zero-length record")
        << 170 << App0800 + data(0x2800, QByteArray()) + Eof << 65536 << 6144;
}

void TestHexParser::emptyRegionLengths() {
    QFETCH(int, model);
    QFETCH(QByteArray, text);
    QFETCH(int, appLength);
    QFETCH(int, bootloaderLength);
    const std::optional<HexImages> images = parseHexImages(text, layoutOf(model));
    QVERIFY(images);
    QCOMPARE(images->app, erased(appLength));
    QCOMPARE(images->bootloader, erased(bootloaderLength));
    QCOMPARE(images->info.size(), 2048);
    // Ties the number in the row to the layout's own appBufferSize, so the two cannot drift apart.
    QCOMPARE(appEmpty(model), appLength);
}

// What records wrote into each region, joined and in address order, and where the trimmed
// images begin. A region holds an image exactly when something was written into it.
void TestHexParser::writtenStretches_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("bootloader");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("bootloaderStart");
    QTest::addColumn<int>("appStart");
    const QByteArray p16 = pattern(16);
    QTest::newRow("nothing") << 170 << Eof << ""
                             << ""
                             << "" << 0 << 0;
    QTest::newRow("bootloader filling its window")
        << 170 << dataRecords(0x08001000, pattern(6144)) + Eof << "[0,6144)"
        << ""
        << "" << 0 << 0;
    // 0x27F8 is offset 6136, and 16 bytes end at 6152. The stretch keeps its 8 bytes beyond the
    // 6144-byte window.
    QTest::newRow("bootloader with a tail past its window")
        << 170 << App0800 + data(0x27F8, p16) + Eof << "[6136,6152)"
        << ""
        << "" << 6136 << 0;
    // The records at 0x2820 and 0x2830 touch, so they join into [32,64). The other two stand
    // alone, which leaves two gaps.
    QTest::newRow("application with two gaps")
        << 170
        << App0800 + data(0x2800, p16) + data(0x2820, p16) + data(0x2830, p16) + data(0x2900, p16) + Eof << ""
        << "[0,16) [32,64) [256,272)"
        << "" << 0 << 0;
    // In file order the records write [272,288), [256,272) and [264,280). Sorted and merged they
    // are one stretch, and the image begins at 256.
    QTest::newRow("out of order and overlapping")
        << 170 << App0800 + data(0x2910, p16) + data(0x2900, p16) + data(0x2908, p16) + Eof << ""
        << "[256,288)"
        << "" << 0 << 256;
    QTest::newRow("application 256 bytes into its window, 166")
        << 166 << App0800 + data(0x4100, p16) + Eof << ""
        << "[256,272)"
        << "" << 0 << 256;
    QTest::newRow("between the windows of 166") << 166 << App0800 + data(0x3000, p16) + Eof << ""
                                                << ""
                                                << "" << 0 << 0;
    QTest::newRow("information block, cut at 2048 bytes")
        << 170 << App0800 + data(0xF800, p16) + data(0xFFF8, p16) + Eof << ""
        << ""
        << "[0,16) [2040,2048)" << 0 << 0;
    // A record with a count of zero must not leave an empty stretch such as "[0,0)", because that
    // would make the region look as if it held an image.
    QTest::newRow("a record without data writes nothing")
        << 170 << App0800 + data(0x2800, QByteArray()) + data(0x1000, QByteArray()) + Eof << ""
        << ""
        << "" << 0 << 0;
}

void TestHexParser::writtenStretches() {
    QFETCH(int, model);
    QFETCH(QByteArray, text);
    QFETCH(QString, bootloader);
    QFETCH(QString, app);
    QFETCH(QString, info);
    QFETCH(int, bootloaderStart);
    QFETCH(int, appStart);
    const std::optional<HexImages> images = parseHexImages(text, layoutOf(model));
    QVERIFY(images);
    QCOMPARE(spansText(images->bootloaderWritten), bootloader);
    QCOMPARE(spansText(images->appWritten), app);
    QCOMPARE(spansText(images->infoWritten), info);
    QCOMPARE(images->hasBootloader(), !bootloader.isEmpty());
    QCOMPARE(images->hasApp(), !app.isEmpty());
    QCOMPARE(images->hasInfo(), !info.isEmpty());
    QCOMPARE(images->bootloaderStart, bootloaderStart);
    QCOMPARE(images->appStart, appStart);
    // The trimmed images run from the first written byte to the last.
    if (images->hasBootloader())
        QCOMPARE(images->bootloader.size(),
                 images->bootloaderWritten.last().end - images->bootloaderWritten.first().start);
    if (images->hasApp())
        QCOMPARE(images->app.size(), images->appWritten.last().end - images->appWritten.first().start);
}

void TestHexParser::loaderThreadsReportOnce_data() {
    QTest::addColumn<int>("model");
    QTest::newRow("ThreadReadHexFile") << 170;
    QTest::newRow("ThreadReadHexFile166") << 166;
}

// The file holds all three regions and an end record with a wrong checksum, so one load checks the
// images, the counter and that such a file is still reported as read.
void TestHexParser::loaderThreadsReportOnce() {
    QFETCH(int, model);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("both.hex"));
    const QByteArray bl = pattern(600), app = pattern(1000, 3), info = programInfo(1000, 1, 2, 600, 3, 4);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dataRecords(0x08001000, bl) + dataRecords(model == 166 ? 0x08004000 : 0x08002800, app) +
            dataRecords(0x0800F800, info) + withWrongChecksum(Eof));
    f.close();

    std::unique_ptr<HexFileLoader> loader;
    if (model == 166)
        loader = std::make_unique<ThreadReadHexFile166>(path);
    else
        loader = std::make_unique<ThreadReadHexFile>(path);
    QList<bool> result; // taken in this thread, where a caller takes it
    // With this object as the context, the lambda runs in the test's thread through its event
    // loop, and the list needs no lock.
    connect(loader.get(), &HexFileLoader::sigReadResult, this, [&](bool ok) { result << ok; });
    loader->start();
    // Keeps the event loop turning until the report has been delivered; a plain wait() first would
    // block that delivery.
    QTRY_COMPARE(result.count(), 1);
    QVERIFY(loader->wait(5000));
    // A second report sent before the thread ended would still be queued. Delivering it now lets
    // the next comparison catch it.
    QCoreApplication::processEvents();
    QCOMPARE(result, QList<bool>({true}));
    QCOMPARE(loader->FlashApp(), app);
    QCOMPARE(loader->FlashBL(), bl);
    QCOMPARE(loader->FlashData(), info);
    QCOMPARE(loader->wrongChecksums(), 1);
}

void TestHexParser::loaderRefusesUnreadableFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("no such file") << "missing" << false;
    QTest::newRow("a directory") << "directory" << false;
    QTest::newRow("larger than any firmware file") << "huge" << true;
    QTest::newRow("not a HEX file") << "text" << false;
}

// The kind chooses what stands at the path: nothing, the directory itself, an oversized file or
// plain text. Each must give exactly one report of failure, and tooLarge() must set the oversized
// file apart from the rest.
void TestHexParser::loaderRefusesUnreadableFiles() {
    QFETCH(QString, kind);
    QFETCH(bool, tooLarge);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("file.hex"));
    if (kind == QLatin1String("directory")) {
        path = dir.path();
    } else if (kind != QLatin1String("missing")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("huge")) {
            // A valid file, padded past the limit (sparse, so cheap to make).
            f.write(App0800 + data(0x2800, pattern(16)) + Eof);
            // One byte over the limit. The padding follows the end record, where the parser no
            // longer reads, so the size is the one reason left to refuse this file.
            QVERIFY(f.resize(HexFileLoader::MaxFileSize + 1));
        } else {
            f.write("This is not a firmware file.\n");
        }
    }
    ThreadReadHexFile loader(path);
    QList<bool> result;
    connect(&loader, &HexFileLoader::sigReadResult, this, [&](bool ok) { result << ok; });
    loader.start();
    QTRY_COMPARE(result.count(), 1);
    QVERIFY(loader.wait(5000));
    QCoreApplication::processEvents();
    QCOMPARE(result, QList<bool>({false}));
    QCOMPARE(loader.tooLarge(), tooLarge);
}

QTEST_GUILESS_MAIN(TestHexParser)
#include "tst_hexparser.moc"
