#pragma once

#include "device.h"

#include <QSerialPort>

// How a failed QSerialPort::open() is read. Qt reports a port the account may not use and one
// that another program holds (its lock file, or the kernel's exclusive mode) with the same
// PermissionError; whether the account may read and write the device node tells them apart.
OpenFailure::Kind openFailureKind(QSerialPort::SerialPortError error, bool mayReadWrite);

// The device node of a port: QSerialPort takes a bare name ("ttyUSB0") as a device in /dev.
QString devicePath(const QString& port);

// What the system says of a device node that decides who may use it.
struct DeviceNode {
    bool examined = false; // false: the node could not be examined (the rest is unknown)
    unsigned owner = 0;    // user id
    unsigned group = 0;    // group id
    unsigned mode = 0;     // permission bits
    QString groupName;     // the group's name; empty when the system knows none
};
DeviceNode examineDeviceNode(const QString& path);

// The group whose members may read and write `node` ("dialout" on Debian). Empty when joining
// a group would not help: the node's group is root's, or its group may not read and write it.
// "dialout" for a node that could not be examined, the usual group on Linux.
QString grantingGroup(const DeviceNode& node);

// The group that grants access to the port at `path`, as grantingGroup() says.
QString serialAccessGroup(const QString& path);

// The failure in a few words, for logs: "permission denied; serial access is granted by the
// group dialout", "busy; another program holds it", ...
QString describeOpenFailure(const OpenFailure& failure);

// What a user whose account may not open `device` (a NoAccess failure) has to do: join the
// group that grants access and log in again, since group membership is read at login; for a
// device no group may use, that an administrator has to change it. `login` is the account's
// name, as the commands it shows need it.
QString serialAccessAdvice(const QString& device, const OpenFailure& failure, const QString& login);

// The account's login name, from the system rather than from the environment.
QString loginName();
