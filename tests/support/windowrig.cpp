/*
 * Ends the test program if the window is not exposed within QTest's default timeout.
 */
#include "windowrig.h"

#include <QTest>

void showAndWait(QWidget* window) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) qFatal("the window does not show");
}
