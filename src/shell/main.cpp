#include "entry.h"
#include "mainwin.h"
#include "qtdevice.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    setHighDpiPolicy();
    QApplication app(argc, argv);
    MainWin back(systemBackend());
    app.exec();
    return 0;
}
