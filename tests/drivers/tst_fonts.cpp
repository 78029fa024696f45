// The windows are laid out for Arial. Where Arial itself is not installed, the face the
// system gives for it must be metric-compatible (Liberation Sans, which the package depends on),
// or texts clip: every widget of the model windows asking for Arial gets one of those faces, and
// no label, button or check box text is wider than its widget.

#include "driverrig.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QLabel>
#include <QtTest>

namespace {
// The faces with Arial's metrics.
const QStringList ArialMetrics{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};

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
        const int needed = w->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&')));
        if (needed > room)
            clipped << QStringLiteral("%1: '%2' needs %3 px, has %4").arg(w->objectName(), text).arg(needed).arg(room);
    };
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->textFormat() != Qt::RichText && !label->wordWrap() && label->pixmap() == nullptr)
            check(label, label->text(), label->contentsRect().width() - 2 * label->margin());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        // The tool bar's buttons take the width their text needs.
        if (!qobject_cast<QToolButton*>(button)) check(button, button->text(), textRoom(button));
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
    QVERIFY2(others.isEmpty(), qPrintable(others.join(QStringLiteral("; "))));
    const QStringList clipped = clippedTexts(window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
