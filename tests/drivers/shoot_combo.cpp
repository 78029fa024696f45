// Draws docs/screenshots/combo-open.png: the three-channel window with the address-mode list
// open and its second entry highlighted, as the screen shows it (the list is a window of its
// own, so the picture is taken from the screen, not from the window).
//
// Run: xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/drivers/shoot_combo docs/screenshots

#include "driverrig.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QtTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    DriverRig rig(SimModel::TX3);
    QWidget* window = rig.open(true, 0);
    window->move(0, 0);
    window->activateWindow();
    auto* combo = rig.find<QComboBox>(QStringLiteral("cbPersonality"));
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 5000)) qFatal("the list does not open");
    const QModelIndex second = view->model()->index(1, combo->modelColumn(), view->rootIndex());
    view->selectionModel()->setCurrentIndex(second, QItemSelectionModel::ClearAndSelect);
    QTest::qWait(300); // let both windows be drawn on the screen
    // The window's upper half, around the open list.
    const QRect frame = window->frameGeometry();
    const QRect list = view->window()->geometry();
    const QRect area = QRect(frame.topLeft(), QSize(frame.width(), list.bottom() + 60 - frame.top()));
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = QDir(dir).filePath(QStringLiteral("combo-open.png"));
    if (!shot.save(path)) qFatal("cannot write %s", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
    return 0;
}
