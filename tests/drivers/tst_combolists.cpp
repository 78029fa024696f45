// Every combo box of every window and dialog, its list open: the highlighted entry must be
// readable. The rows are drawn as the user sees them and the text of the highlighted row is
// measured against its background (contrast ratio as the web's accessibility rules define it).

#include "addonfunctionswin.h"
#include "blwin.h"
#include "driverrig.h"
#include "simcontrolwindow.h"
#include "winscandriver.h"

#include <QAbstractItemView>
#include <QtTest>
#include <cmath>

namespace {
// Large text on its background passes at 3; the entries are 12-point text or close to it.
constexpr double MinimumContrast = 3.0;
// The highlighted entry's background against the others': plainly another colour.
constexpr double MinimumHighlight = 1.5;

double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a drawn row shows: its background, the colour most of its pixels have, and the
// contrast of its text, the pixel that stands out most from that background. The row's edges
// are left out, where a frame or a focus mark may run.
struct Row {
    QRgb background = 0;
    double text = 1.0;
};

Row measure(const QImage& drawn) {
    QHash<QRgb, int> count;
    const QRect inner = drawn.rect().adjusted(4, 2, -4, -2);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++count[drawn.pixel(x, y)];
    Row row;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            row.background = it.key();
        }
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        row.text = std::max(row.text, contrast(row.background, it.key()));
    return row;
}

// Opens each visible combo box of `window`, highlights each entry in turn as the mouse does and
// measures it, highlighted and not. Returns a line for every entry whose text is unreadable,
// or whose highlight does not show.
QStringList unreadableEntries(QWidget* window) {
    QStringList bad;
    const QList<QComboBox*> combos = window->findChildren<QComboBox*>();
    if (combos.isEmpty()) return {QStringLiteral("no combo box in %1").arg(window->objectName())};
    for (QComboBox* combo : combos) {
        if (!combo->isVisible()) continue; // hidden for this model: the user never opens it
        const bool enabled = combo->isEnabled();
        combo->setEnabled(true); // a disabled box does not open, but its look is the same
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000)) {
            bad << combo->objectName() + QStringLiteral(": the list does not open");
            continue;
        }
        for (int entry = 0; entry < combo->count(); ++entry) {
            const QModelIndex index = view->model()->index(entry, combo->modelColumn(), view->rootIndex());
            const auto draw = [&] {
                return measure(view->viewport()->grab(view->visualRect(index)).toImage());
            };
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            const Row highlighted = draw();
            view->selectionModel()->clearSelection();
            const Row plain = draw();
            const QString where = combo->objectName() + QStringLiteral(", ") + combo->itemText(entry);
            if (highlighted.text < MinimumContrast)
                bad << QStringLiteral("%1 highlighted: text %2").arg(where).arg(highlighted.text, 0, 'f', 2);
            if (plain.text < MinimumContrast)
                bad << QStringLiteral("%1: text %2").arg(where).arg(plain.text, 0, 'f', 2);
            const double shows = contrast(highlighted.background, plain.background);
            if (shows < MinimumHighlight)
                bad << QStringLiteral("%1: highlight %2").arg(where).arg(shows, 0, 'f', 2);
        }
        combo->hidePopup();
        combo->setEnabled(enabled);
    }
    return bad;
}
} // namespace

#define VERIFY_READABLE(window)                                                                              \
    do {                                                                                                     \
        const QStringList bad = unreadableEntries(window);                                                   \
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QStringLiteral("; "))));                                 \
    } while (false)

class TestComboLists : public QObject {
    Q_OBJECT
private slots:
    void init() { setTiming(Timing().scaledDown(10)); }
    void cleanup() { setTiming(Timing()); }
    void modelWindows_data();
    void modelWindows();
    void dialogs();
    void demoControlPanel();
};

void TestComboLists::modelWindows_data() {
    QTest::addColumn<SimModel>("model");
    QTest::newRow("TX3") << SimModel::TX3;
    QTest::newRow("TX2") << SimModel::TX2;
    QTest::newRow("TX1") << SimModel::TX1;
}

void TestComboLists::modelWindows() {
    QFETCH(SimModel, model);
    ScriptedPrompts prompts;
    DriverRig rig(model);
    VERIFY_READABLE(rig.open(true, 0));
}

// The detection dialog, the add-on dialog (all three models' codes) and the firmware dialog.
void TestComboLists::dialogs() {
    ScriptedPrompts prompts;
    DriverRig rig(SimModel::TX3);
    WinScanDriver detection(*rig.port);
    detection.show();
    QVERIFY(QTest::qWaitForWindowExposed(&detection));
    VERIFY_READABLE(&detection);
    for (int code : {166, 6029, 170}) {
        AddonFunctionsWin addon(*rig.port, code, 0);
        addon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&addon));
        VERIFY_READABLE(&addon);
    }
    for (int code : {166, 170}) {
        BLWin firmware(*rig.port, code);
        firmware.show();
        QVERIFY(QTest::qWaitForWindowExposed(&firmware));
        VERIFY_READABLE(&firmware);
    }
}

void TestComboLists::demoControlPanel() {
    SimTool tool;
    SimControlWindow panel(tool);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    VERIFY_READABLE(&panel);
}

QTEST_MAIN(TestComboLists)
#include "tst_combolists.moc"
