/*
 * Clicks through the scan dialog: detect() must leave the button reading "OK" before confirm()
 * clicks the same button again to open the model window.
 */
#include "simprogram.h"

#include "widgets.h"

#include <QPushButton>
#include <QtTest>

void detect(SimProgram& p) {
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.ui().ButtonDriverType->text(), QStringLiteral("OK"), 10000);
    QTRY_VERIFY(p.ui().ButtonDriverType->isEnabled());
}

DriverWindow* confirm(SimProgram& p) {
    QTest::mouseClick(p.ui().ButtonDriverType, Qt::LeftButton);
    return p.back->modelWindow();
}

DriverWindow* openReadWindow(SimProgram& p) {
    detect(p);
    DriverWindow* window = confirm(p);
    // A timeout is not reported here; the window is returned either way.
    if (window)
        (void)QTest::qWaitFor(
            [window] { return statusOf(window) == QLatin1String("Read information successfully."); }, 10000);
    return window;
}
