// Detection and the bootloader's operations as the core describes them, pinned to figures worked
// out by hand: each row's way to the driver, tag, frame bytes (checksums included), wait count,
// pauses and whether its answer matters; then where detection goes on each answer. The detection
// dialog, the firmware dialog, its download worker and the driver session all run these rows.

#include "blockplan.h"
#include "bootloader.h"
#include "detection.h"
#include "timing.h"

#include <QtTest>

namespace {
QString bytesText(const QByteArray& frame) {
    QStringList bytes;
    for (char c : frame)
        bytes << QString::number(quint8(c));
    return bytes.join(',');
}

// "TAG b0,b1,... wW miss:FLOW" for a chain row
QString chainRowText(const ChainStep& s) {
    const Flow miss = s.failed ? s.failed() : Flow::fail();
    const QString flow = miss.kind == Flow::Next ? QStringLiteral("next")
                         : miss.kind == Flow::Fail ? QStringLiteral("fail")
                                                   : QStringLiteral("other");
    QString text = QStringLiteral("%1 %2 w%3").arg(s.tag, bytesText(s.frame())).arg(s.wait);
    if (s.pauseBefore) text += QStringLiteral(" pause-before");
    if (s.pauseAfter) text += QStringLiteral(" pause-after");
    return text + QStringLiteral(" miss:") + flow;
}

// "WAY TAG bytes wW [before:MS] [after:MS] [step-pause-after-miss] must|any [after-miss-only]"; a block
// row names its block and progress instead of its 512 bytes.
QString bootRowText(const BootRow& r) {
    static const char* const ways[] = {"ack", "sync", "direct", "prompt"};
    QString text = QString::fromLatin1(ways[int(r.way)]) + QLatin1Char(' ') + r.tag;
    if (r.step == DownloadStep::Block && r.way == BootWay::Synchronous && r.block >= 0)
        text += QStringLiteral(" block%1 %2bytes").arg(r.block).arg(r.frame.size());
    else if (!r.frame.isEmpty())
        text += QLatin1Char(' ') + bytesText(r.frame);
    if (r.way == BootWay::Acknowledged || r.way == BootWay::Synchronous) text += QStringLiteral(" w%1").arg(r.wait);
    if (r.pauseBeforeMs) text += QStringLiteral(" before:%1").arg(r.pauseBeforeMs);
    if (r.pauseAfterMs) text += QStringLiteral(" after:%1").arg(r.pauseAfterMs);
    if (r.stepPauseAfterMiss) text += QStringLiteral(" step-pause-after-miss");
    if (r.way != BootWay::Prompt) text += r.mustAnswer ? QStringLiteral(" must") : QStringLiteral(" any");
    if (r.afterMissOnly) text += QStringLiteral(" after-miss-only");
    if (r.progress >= 0) text += QStringLiteral(" %1%").arg(r.progress);
    return text;
}

QStringList bootRowsText(const QVector<BootRow>& rows) {
    QStringList list;
    for (const BootRow& r : rows)
        list << bootRowText(r);
    return list;
}

// 1000 bytes counting 0 to 255 over and over: block 0 sums 2 x 32640 = 65280 (0xFF00); block 1,
// 488 bytes (0x01E8), sums 32640 + 26796 = 59436 (0xE82C).
QByteArray countingImage(int length) {
    QByteArray image(length, '\0');
    for (int i = 0; i < length; ++i)
        image[i] = char(i % 256);
    return image;
}

// An information block recording an application of 1000 bytes (0x3E8), word 0x12345678,
// version 7, and a bootloader of 6000 bytes (0x1770), word 0xA1B2C3D4, version 3.
QByteArray programInfo() {
    QByteArray info(2048, char(0xFF));
    const auto put32 = [&info](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            info[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    info[0] = 3;
    put32(8, 0xA1B2C3D4);
    info[32] = 7;
    put32(40, 0x12345678);
    put32(56, 6000);
    put32(72, 1000);
    return info;
}
} // namespace

class TestBootOperations : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing{}); }
    void detectionRows();
    void detectionBranches_data();
    void detectionBranches();
    void firmwareVersionRow();
    void entryAndExitRows_data();
    void entryAndExitRows();
    void downloadRows_data();
    void downloadRows();
    void blocksAreTheImage();
    void pausesFollowTheTimingTable();
};

void TestBootOperations::detectionRows() {
    const Chain c = detection({});
    QStringList rows;
    for (const ChainStep& s : c.steps)
        rows << chainRowText(s);
    // Both reads wait 10 polls; a failed product index read goes on to the update-mode check, a
    // failed check ends the detection. No step pause anywhere.
    QCOMPARE(rows, (QStringList{"ReadProductIndex 250,7,21,54,16,0,92 w10 miss:next",
                                "CheckBootloaderMode 250,4,1,255 w10 miss:fail"}));
    QCOMPARE(c.leadMs, 0);
    QCOMPARE(stepPausesOf(c), 0);
}

void TestBootOperations::detectionBranches_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<int>("driverType");
    QTest::addColumn<int>("productIndex");
    // 23 x 256 + 141 = 6029; 22 x 256 + 222 = 5854; 23 x 256 + 166 = 6054.
    QTest::newRow("tx2") << QByteArray("\x01\x17\x8D", 3) << "done" << 3 << 6029;
    QTest::newRow("tx3 new") << QByteArray("\x01\x16\xDE", 3) << "done" << 1 << 5854;
    QTest::newRow("tx3 by low byte") << QByteArray("\x01\x17\xA6", 3) << "done" << 1 << 6054;
    QTest::newRow("tx1") << QByteArray("\x01\x00\xAA", 3) << "done" << 2 << 170;
    QTest::newRow("unknown") << QByteArray("\x01\x00\x00", 3) << "done" << 0 << 0;
    // Too short to decode: the failure branch, which goes on to the update-mode check.
    QTest::newRow("short") << QByteArray("\x01\x17", 2) << "unusable" << -1 << -1;
}

void TestBootOperations::detectionBranches() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, flow);
    int type = -1, index = -1, notNormal = 0, inUpdate = 0, notFound = 0;
    DetectionHooks hooks;
    hooks.identified = [&](const ProductDecoding& d, int i) {
        type = d.driverType;
        index = i;
    };
    hooks.notInNormalMode = [&] { ++notNormal; };
    hooks.inUpdateMode = [&] { ++inUpdate; };
    hooks.notFound = [&] { ++notFound; };
    const Chain c = detection(hooks);
    const Flow f = c.steps.at(0).answered(answer);
    QCOMPARE(f.kind == Flow::Done ? QStringLiteral("done")
             : f.kind == Flow::Unusable ? QStringLiteral("unusable")
                                        : QStringLiteral("other"),
             flow);
    QTEST(type, "driverType");
    QTEST(index, "productIndex");

    // The failure branches: the product index read hands over to the check, the check ends it.
    QCOMPARE(c.steps.at(0).failed().kind, Flow::Next);
    QCOMPARE(notNormal, 1);
    QCOMPARE(c.steps.at(1).answered(QByteArray("\x01", 1)).kind, Flow::Done);
    QCOMPARE(inUpdate, 1);
    QCOMPARE(c.steps.at(1).failed().kind, Flow::Fail);
    QCOMPARE(notFound, 1);
}

void TestBootOperations::firmwareVersionRow() {
    std::optional<int> got = -1;
    const Chain c = firmwareVersionRead([&got](std::optional<int> v) { got = v; });
    QCOMPARE(c.steps.size(), 1);
    QCOMPARE(chainRowText(c.steps.at(0)), QStringLiteral("ReadFwVersion 250,7,21,39,16,0,77 w10 miss:fail"));
    QCOMPARE(c.steps.at(0).answered(QByteArray("\x01\x03", 2)).kind, Flow::Next);
    QCOMPARE(got, std::optional<int>(3));
    QCOMPARE(c.steps.at(0).answered(QByteArray("\x01", 1)).kind, Flow::Unusable);
    c.steps.at(0).failed();
    QCOMPARE(got, std::optional<int>());
}

void TestBootOperations::entryAndExitRows_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    // An unanswered enter command does not end the entry: the step pause, the user is told,
    // then the mode check decides. A good answer goes straight to the mode check.
    QTest::newRow("from the application")
        << bootRowsText(enterFromApplication())
        << QStringList{"ack EnterBLFromAPP 250,7,10,0,1,0,12 w5 step-pause-after-miss any",
                       "prompt enter-failed after-miss-only", "ack CheckMCUMode 250,4,1,255 w10 must"};
    // The enter frame is written directly after each of the two prompts; the mode check follows
    // 0.1 s after the second.
    QTest::newRow("by a power cycle") << bootRowsText(enterAfterPowerCycle())
                                      << QStringList{"prompt power-off", "direct EnterBL 250,4,7,5 any",
                                                     "prompt power-on", "direct EnterBL 250,4,7,5 any",
                                                     "ack CheckMCUMode 250,4,1,255 w10 before:100 must"};
    QTest::newRow("exit") << bootRowsText(exitUpdateMode()) << QStringList{"sync Exit 250,4,4,2 w5 any"};
    QTest::newRow("before a download")
        << bootRowsText(enterBeforeDownload())
        << QStringList{"sync EnterBL 250,4,7,5 w5 after:100 any", "sync EnterBL 250,4,7,5 w5 after:100 any"};
}

void TestBootOperations::entryAndExitRows() {
    QFETCH(QStringList, rows);
    QTEST(rows, "expected");
}

void TestBootOperations::downloadRows_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("bootFlag");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("expected");
    const QString erase = "sync EraseFlash 250,5,6,5,10 w300 before:1000 must";
    // 1000 bytes: 512 (2, 0; sum 255, 0; checksum 250+9+3+5+2+255 = 524 -> 12) and 488 (1, 232;
    // sum 232, 44; checksum 250+9+3+5+1+232+232+44 = 776 -> 8); progress 1 x 98 / 2 = 49, then 98.
    const QStringList blocks{"sync DownloadInfo 250,9,3,5,2,0,255,0,12 w10 before:50 must",
                             "sync Block block0 512bytes w300 before:50 must 49%",
                             "sync DownloadInfo 250,9,3,5,1,232,232,44,8 w10 before:50 must",
                             "sync Block block1 488bytes w300 before:50 must 98%"};
    // Application: size 1000 = 0,0,3,232 (250+9+5+5+3+232 = 504 -> 248); word 0x12345678
    // (250+9+5+21+18+52+86+120 = 561 -> 49); version 7 (250+6+5+37+7 = 305 -> 49).
    const QStringList appInfo{"sync WriteInfoSize 250,9,5,5,0,0,3,232,248 w20 before:100 must",
                              "sync WriteInfoWord 250,9,5,21,18,52,86,120,49 w20 before:100 must",
                              "sync WriteVersion 250,6,5,37,7,49 w10 before:100 must"};
    QTest::newRow("application, boot flag")
        << int(FlashKind::Application) << true << 1000
        << QStringList{erase} + blocks +
               QStringList{"sync BootFlag 250,6,5,69,10,84 w10 before:100 must"} + appInfo;
    QTest::newRow("application, three-channel") << int(FlashKind::Application) << false << 1000
                                                << QStringList{erase} + blocks + appInfo;
    // Bootloader: size 6000 = 0,0,23,112 (250+9+5+5+23+112 = 404 -> 148); word 0xA1B2C3D4 =
    // 161,178,195,212 (250+9+5+21+161+178+195+212 = 1031 -> 7); version 3 (250+6+5+37+3 = 301 -> 45).
    QTest::newRow("bootloader, boot flag")
        << int(FlashKind::Bootloader) << true << 1000
        << QStringList{erase} + blocks +
               QStringList{"sync BootFlag 250,6,5,133,11,149 w10 before:100 must",
                           "sync WriteInfoSize 250,9,5,5,0,0,23,112,148 w20 before:100 must",
                           "sync WriteInfoWord 250,9,5,21,161,178,195,212,7 w20 before:100 must",
                           "sync WriteVersion 250,6,5,37,3,45 w10 before:100 must"};
    // Three blocks report 33, 65 and 98 (98/3 = 32.67, 196/3 = 65.33); 1024 bytes: two full blocks.
    QTest::newRow("three blocks") << int(FlashKind::Application) << false << 1100
                                  << QStringList{erase,
                                                 "sync DownloadInfo 250,9,3,5,2,0,255,0,12 w10 before:50 must",
                                                 "sync Block block0 512bytes w300 before:50 must 33%",
                                                 "sync DownloadInfo 250,9,3,5,2,0,255,0,12 w10 before:50 must",
                                                 "sync Block block1 512bytes w300 before:50 must 65%",
                                                 // 76 bytes (0x4C) of 0..75: 2850 (0x0B22);
                                                 // 250+9+3+5+76+11+34 = 388 -> 132
                                                 "sync DownloadInfo 250,9,3,5,0,76,11,34,132 w10 before:50 must",
                                                 "sync Block block2 76bytes w300 before:50 must 98%"} +
                                         appInfo;
}

void TestBootOperations::downloadRows() {
    QFETCH(int, kind);
    QFETCH(bool, bootFlag);
    QFETCH(int, length);
    QTEST(bootRowsText(::downloadRows(countingImage(length), programInfo(), FlashKind(kind), bootFlag)),
          "expected");
}

void TestBootOperations::blocksAreTheImage() {
    const QByteArray image = countingImage(1000);
    QByteArray sent;
    for (const BootRow& r : ::downloadRows(image, programInfo(), FlashKind::Application, true))
        if (r.step == DownloadStep::Block) sent += r.frame;
    QCOMPARE(sent, image);
}

void TestBootOperations::pausesFollowTheTimingTable() {
    setTiming(Timing{}.scaledDown(4));
    const QVector<BootRow> rows = ::downloadRows(countingImage(10), programInfo(), FlashKind::Application, true);
    QCOMPARE(rows.first().pauseBeforeMs, 250);
    QCOMPARE(rows.at(1).pauseBeforeMs, 12);
    QCOMPARE(rows.last().pauseBeforeMs, 25);
    QCOMPARE(enterAfterPowerCycle().last().pauseBeforeMs, 25);
    QCOMPARE(enterBeforeDownload().first().pauseAfterMs, 25);
}

QTEST_GUILESS_MAIN(TestBootOperations)
#include "tst_bootoperations.moc"
