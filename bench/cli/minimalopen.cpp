// The least a Qt program does to put the tool check frame on the wire: a QCoreApplication,
// a QSerialPort opened at the tool's settings, one write. The start-up benchmark's yardstick.

#include "frames.h"

#include <QCoreApplication>
#include <QSerialPort>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(19200);
    if (!port.open(QIODevice::ReadWrite)) return 1;
    port.write(frames::CMDCheckTool());
    port.waitForBytesWritten(1000);
    port.waitForReadyRead(200);
    return 0;
}
