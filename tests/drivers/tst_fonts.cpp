// The windows are laid out for Arial. Where Arial itself is not installed, the face the
// system gives for it must be metric-compatible (Liberation Sans, which the package depends on),
// or texts clip: every widget of the model windows asking for Arial gets one of those faces, and
// no label, button or check box text is wider than its widget. Every character of their texts
// must have a glyph in some face: Liberation has no "℃" (U+2103), which the temperature unit
// then takes from DejaVu Sans, the package's other font dependency.

#include "driverrig.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

namespace {
// The faces with Arial's metrics.
const QStringList ArialMetrics{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};

// The faces of the fonts the package depends on that have the temperature unit's glyph.
const QStringList TemperatureUnitFaces{QStringLiteral("DejaVu Sans")};
const QString TemperatureUnit = QString(QChar(0x2103));

// How `text` is drawn in `font`: the faces of its glyphs, in order, and whether a character has
// no glyph in any face (drawn as the empty box of the first face's glyph 0).
struct Drawn {
    QStringList faces;
    bool missing = false;
};

Drawn drawnWith(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Drawn drawn;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        drawn.faces << run.rawFont().familyName();
        if (run.glyphIndexes().contains(0)) drawn.missing = true;
    }
    return drawn;
}

// The texts a user reads on `window`, with their widgets.
QList<QPair<QWidget*, QString>> shownTexts(QWidget* window) {
    QList<QPair<QWidget*, QString>> texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->textFormat() != Qt::RichText) texts.append({label, label->text()});
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        texts.append({button, QString(button->text()).remove(QLatin1Char('&'))});
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) texts.append({box, box->title()});
    return texts;
}

// Widgets of `window` with a character no face has a glyph for, as "name: text (faces)".
QStringList textsWithoutGlyphs(QWidget* window) {
    QStringList faults;
    for (const auto& [w, text] : shownTexts(window)) {
        if (text.isEmpty() || !w->isVisible()) continue;
        const Drawn drawn = drawnWith(w->font(), text);
        if (drawn.missing)
            faults << QStringLiteral("%1: '%2' has a character without a glyph (%3)")
                          .arg(w->objectName(), text, drawn.faces.join(QStringLiteral(", ")));
    }
    return faults;
}

// The width a button has for its text, as its style lays it out (frame, padding, indicator and
// icon taken off).
int textRoom(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
    int room = button->style()->subElementRect(contents, &option, button).width();
    if (contents == QStyle::SE_PushButtonContents && !button->icon().isNull()) room -= option.iconSize.width() + 4;
    return room;
}

// Widgets of `window` whose text does not fit their width, as "name: text".
QStringList clippedTexts(QWidget* window) {
    QStringList clipped;
    auto check = [&](QWidget* w, const QString& text, int room) {
        if (text.isEmpty() || !w->isVisible()) return;
        // A widget's text is one line in these windows; rich text is drawn by its own layout.
        const int needed = w->fontMetrics().horizontalAdvance(text);
        if (needed > room)
            clipped << QStringLiteral("%1: '%2' needs %3 px, has %4").arg(w->objectName(), text).arg(needed).arg(room);
    };
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->textFormat() != Qt::RichText && !label->wordWrap())
            check(label, label->text(), label->contentsRect().width() - 2 * label->margin());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        // The tool bar's buttons take the width their text needs.
        // A button shows '&' as the underline of the next letter.
        if (!qobject_cast<QToolButton*>(button))
            check(button, QString(button->text()).remove(QLatin1Char('&')), textRoom(button));
    return clipped;
}
} // namespace

class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing().scaledDown(10)); }
    void cleanup() { setTiming(Timing()); }
    void arialIsMetricCompatible();
    void modelWindowsGetArialMetrics_data();
    void modelWindowsGetArialMetrics();
    void temperatureUnitFace_data() { modelWindowsGetArialMetrics_data(); }
    void temperatureUnitFace();
};

void TestFonts::arialIsMetricCompatible() {
    const QString face = QFontInfo(QFont(QStringLiteral("Arial"), 12)).family();
    QVERIFY2(ArialMetrics.contains(face),
             qPrintable(QStringLiteral("Arial is drawn with '%1': install fonts-liberation2").arg(face)));
}

void TestFonts::modelWindowsGetArialMetrics_data() {
    QTest::addColumn<int>("model");
    QTest::newRow("TX3") << int(SimModel::TX3);
    QTest::newRow("TX2") << int(SimModel::TX2);
    QTest::newRow("TX1") << int(SimModel::TX1);
}

void TestFonts::modelWindowsGetArialMetrics() {
    QFETCH(int, model);
    DriverRig rig{SimModel(model)};
    QWidget* window = rig.open(true, 0);
    QVERIFY(window);
    int arial = 0;
    QStringList others;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->font().family() != QLatin1String("Arial")) continue;
        ++arial;
        const QString face = QFontInfo(w->font()).family();
        if (!ArialMetrics.contains(face)) others << w->objectName() + QStringLiteral(": ") + face;
    }
    QVERIFY2(arial > 0, "no widget asks for Arial");
    // All faults at once: a face of other metrics says which texts it clips.
    const QStringList faults = others + clippedTexts(window) + textsWithoutGlyphs(window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
}

// The over-temperature trigger point's unit "℃" is drawn with a face the package brings that has
// its glyph, whatever face the label's font itself resolves to.
void TestFonts::temperatureUnitFace() {
    QFETCH(int, model);
    DriverRig rig{SimModel(model)};
    QWidget* window = rig.open(true, 0);
    QVERIFY(window);
    QStringList units;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->text().contains(TemperatureUnit)) continue;
        const Drawn drawn = drawnWith(label->font(), TemperatureUnit);
        units << label->objectName();
        QVERIFY2(!drawn.missing, qPrintable(label->objectName() + QStringLiteral(": no face has U+2103")));
        QCOMPARE(drawn.faces.size(), 1);
        QVERIFY2(TemperatureUnitFaces.contains(drawn.faces.first()),
                 qPrintable(QStringLiteral("%1: U+2103 is drawn with '%2': install fonts-dejavu-core")
                                .arg(label->objectName(), drawn.faces.first())));
    }
    QVERIFY2(!units.isEmpty(), "no label shows the temperature unit");
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
