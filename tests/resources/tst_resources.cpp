#include "resources.h"

#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QtTest>

namespace {
struct Expected {
    const char* path;
    QSize size;
    const char* format;
};

// Every image the windows and the style sheet name, as they name it.
const Expected kImages[] = {
    {":/rc/icon.png", {64, 64}, "png"},
    {":/rc/zoom-out.png", {48, 48}, "png"},
    {":/rc/saveIcon_50.png", {50, 50}, "png"},
    {":/rc/downloadIcon_50.png", {50, 50}, "png"},
    {":/newPrefix/time.png", {32, 32}, "png"},
    {":/rc/update.jpg", {64, 64}, "jpeg"},
    {":/rc/logo.png", {140, 40}, "png"},
    {":/rc/up_arrow.png", {10, 10}, "png"},
    {":/rc/down_arrow.png", {10, 10}, "png"},
    {":/rc/up_arrow_disabled.png", {10, 10}, "png"},
    {":/rc/down_arrow_disabled.png", {10, 10}, "png"},
    {":/rc/checkbox_checked.png", {16, 16}, "png"},
    {":/rc/checkbox_unchecked.png", {16, 16}, "png"},
    {":/rc/checkbox_checked_disabled.png", {16, 16}, "png"},
    {":/rc/checkbox_unchecked_disabled.png", {16, 16}, "png"},
};

bool hasOpaquePixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) return true;
    return false;
}

// How many pixels of row y are drawn on.
int coveredInRow(const QImage& image, int y) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}
} // namespace

class TestResources : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }

    void imageLoads_data();
    void imageLoads();
    void resourceTreeHoldsExactlyTheseImages();
    void jpegTileSitsOnWhite();
    void statesLookDifferent_data();
    void statesLookDifferent();
    void arrowsPointTheirWay_data();
    void arrowsPointTheirWay();
};

void TestResources::imageLoads_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    for (const Expected& e : kImages)
        QTest::newRow(e.path) << QString::fromLatin1(e.path) << e.size << QByteArray(e.format);
}

// Each image reads in its real format at its size, as an image and as the icon the windows make
// of it; the PNGs are drawings on a transparent surround, so they sit on any background.
void TestResources::imageLoads() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);

    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);

    const QIcon icon(path);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{size});
    QCOMPARE(icon.pixmap(size).size(), size);

    if (format == "png") {
        QVERIFY(image.hasAlphaChannel());
        QVERIFY2(hasOpaquePixel(image), "nothing drawn");
        const int w = size.width() - 1, h = size.height() - 1;
        for (const QPoint& corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
    }
}

// No image is missing from the compiled resources and none is there that nobody names.
void TestResources::resourceTreeHoldsExactlyTheseImages() {
    QStringList expected;
    for (const Expected& e : kImages)
        expected << QString::fromLatin1(e.path);
    QStringList found;
    for (const QString& root : {QStringLiteral(":/rc"), QStringLiteral(":/newPrefix")}) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
    }
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
}

// A JPEG has no transparency: the blue tile of the add-on dialog's icon stands on white corners.
void TestResources::jpegTileSitsOnWhite() {
    const QImage image(":/rc/update.jpg");
    QVERIFY(!image.isNull());
    const QColor corner = image.pixelColor(0, 0);
    QVERIFY2(corner.red() > 240 && corner.green() > 240 && corner.blue() > 240, qPrintable(corner.name()));
    const QColor centre = image.pixelColor(32, 32);
    QVERIFY2(qAbs(centre.red() - 85) < 12 && qAbs(centre.green() - 170) < 12 && centre.blue() > 240,
             qPrintable(centre.name()));
}

void TestResources::statesLookDifferent_data() {
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::newRow("up arrow enabled/disabled") << ":/rc/up_arrow.png"
                                               << ":/rc/up_arrow_disabled.png";
    QTest::newRow("down arrow enabled/disabled") << ":/rc/down_arrow.png"
                                                 << ":/rc/down_arrow_disabled.png";
    QTest::newRow("up/down arrow") << ":/rc/up_arrow.png"
                                   << ":/rc/down_arrow.png";
    QTest::newRow("checked/unchecked") << ":/rc/checkbox_checked.png"
                                       << ":/rc/checkbox_unchecked.png";
    QTest::newRow("checked enabled/disabled") << ":/rc/checkbox_checked.png"
                                              << ":/rc/checkbox_checked_disabled.png";
    QTest::newRow("unchecked enabled/disabled") << ":/rc/checkbox_unchecked.png"
                                                << ":/rc/checkbox_unchecked_disabled.png";
    QTest::newRow("checked/unchecked disabled") << ":/rc/checkbox_checked_disabled.png"
                                                << ":/rc/checkbox_unchecked_disabled.png";
    QTest::newRow("save/load") << ":/rc/saveIcon_50.png"
                               << ":/rc/downloadIcon_50.png";
}

// The style sheet shows a different image for each state; two equal files would hide a state.
void TestResources::statesLookDifferent() {
    QFETCH(QString, one);
    QFETCH(QString, other);
    const QImage a(one), b(other);
    QVERIFY(!a.isNull() && !b.isNull());
    QVERIFY(a != b);
}

void TestResources::arrowsPointTheirWay_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("up");
    QTest::newRow("up") << ":/rc/up_arrow.png" << true;
    QTest::newRow("up disabled") << ":/rc/up_arrow_disabled.png" << true;
    QTest::newRow("down") << ":/rc/down_arrow.png" << false;
    QTest::newRow("down disabled") << ":/rc/down_arrow_disabled.png" << false;
}

// The spin boxes' step buttons take these by name: an up arrow is narrow at its top drawn row
// and wide at its bottom one, a down arrow the other way round.
void TestResources::arrowsPointTheirWay() {
    QFETCH(QString, path);
    QFETCH(bool, up);
    const QImage image(path);
    QVERIFY(!image.isNull());
    int top = 0, bottom = image.height() - 1;
    while (top < bottom && coveredInRow(image, top) == 0)
        ++top;
    while (bottom > top && coveredInRow(image, bottom) == 0)
        --bottom;
    QVERIFY2(top < bottom, "arrow has no height");
    if (up)
        QVERIFY(coveredInRow(image, top) < coveredInRow(image, bottom));
    else
        QVERIFY(coveredInRow(image, top) > coveredInRow(image, bottom));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
