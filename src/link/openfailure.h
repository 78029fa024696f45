#pragma once

#include "device.h"

#include <QSerialPort>

// How a failed QSerialPort::open() is read. Qt reports a port the account may not use and one
// that another program holds (its lock file, or the kernel's exclusive mode) with the same
// PermissionError; whether the account may read and write the device node tells them apart.
OpenFailure::Kind openFailureKind(QSerialPort::SerialPortError error, bool mayReadWrite);

// The group that owns the device node at `path`: on Linux the group whose members may use
// serial ports ("dialout" on Debian). "dialout" when the node cannot be examined or is owned
// by root's group.
QString serialAccessGroup(const QString& path);

// The failure in a few words, for logs: "permission denied; serial access is granted by the
// group dialout", "busy; another program holds it", ...
QString describeOpenFailure(const OpenFailure& failure);
