/*
 * Turns a failed port opening into a cause, a group that would grant access, and text for logs or
 * for the user. The facts read from the device node decide the group; an empty group in a failure
 * selects the wording for a device that no group may use. Nothing is kept between calls.
 */
#include "openfailure.h"

#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

OpenFailure::Kind openFailureKind(QSerialPort::SerialPortError error, bool mayReadWrite) {
    switch (error) {
    case QSerialPort::NoError:
        return OpenFailure::None;
    case QSerialPort::PermissionError:
        return mayReadWrite ? OpenFailure::Busy : OpenFailure::NoAccess;
    case QSerialPort::DeviceNotFoundError:
        return OpenFailure::Missing;
    default:
        return OpenFailure::Other;
    }
}

QString devicePath(const QString& port) {
    // An absolute path passes unchanged; "ttyUSB0" becomes "/dev/ttyUSB0".
    return port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
}

DeviceNode examineDeviceNode(const QString& path) {
    DeviceNode node;
    struct stat facts;
    // stat() follows symbolic links, so a link to a device is judged by the device itself. On
    // failure the node goes back with examined still false.
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0) return node;
    node.examined = true;
    node.owner = facts.st_uid;
    node.group = facts.st_gid;
    // The mask drops the file type bits that st_mode also holds.
    node.mode = facts.st_mode & 07777;
    struct group entry;
    struct group* found = nullptr;
    char buffer[4096];
    // A group id without an entry also returns 0, but leaves found null, so both are tested. The
    // name lies in buffer and has to be copied before the function returns.
    if (::getgrgid_r(facts.st_gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        node.groupName = QString::fromLocal8Bit(found->gr_name);
    return node;
}

QString grantingGroup(const DeviceNode& node) {
    if (!node.examined) return QStringLiteral("dialout");
    const unsigned groupReadWrite = S_IRGRP | S_IWGRP;
    // Both bits must be set: for a group other than 0, mode 0660 passes, while 0640 gives an empty
    // result.
    if (node.group == 0 || (node.mode & groupReadWrite) != groupReadWrite) return {};
    // A group without a name is still a group: the administrator can name it by its number.
    return node.groupName.isEmpty() ? QString::number(node.group) : node.groupName;
}

QString serialAccessGroup(const QString& path) {
    return grantingGroup(examineDeviceNode(path));
}

QString describeOpenFailure(const OpenFailure& failure) {
    switch (failure.kind) {
    case OpenFailure::NoAccess:
        if (failure.group.isEmpty()) return QStringLiteral("permission denied; it is owned by root and no group may use it");
        return QStringLiteral("permission denied; serial access is granted by the group %1").arg(failure.group);
    case OpenFailure::Busy:
        return QStringLiteral("busy; another program holds it");
    case OpenFailure::Missing:
        return QStringLiteral("no such device");
    case OpenFailure::Other:
    case OpenFailure::None:
        break;
    }
    // Other and None end here, so the text is the detail recorded with the failure, if there is
    // one.
    return failure.detail.isEmpty() ? QStringLiteral("unknown error") : failure.detail;
}

QString serialAccessAdvice(const QString& device, const OpenFailure& failure, const QString& login) {
    const QString head =
        QStringLiteral("Your user account may not open %1, so the tool can not be found.\n\n").arg(device);
    if (failure.group.isEmpty())
        return head + QStringLiteral("%1 is owned by root and no group may use it, so joining a group would not "
                                     "help. Ask your administrator to give the serial devices to the group that "
                                     "grants serial access (\"dialout\" on Debian; a udev rule does it) and to add "
                                     "your account to it, then log out and log in again: a new group takes effect "
                                     "at the next login.")
                          .arg(device);
    // The group fills both places marked %1. The two-argument arg() replaces in a single pass, so
    // a percent sign inside a name is not expanded again.
    return head + QStringLiteral("Serial access is granted by the group \"%1\". Ask your administrator to add "
                                 "your account to it, for example with:\n\n"
                                 "    sudo usermod -aG %1 %2\n\n"
                                 "then log out and log in again: the new group takes effect at the next login.")
                      .arg(failure.group, login);
}

QString loginName() {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // Looks up the real user id. The placeholder covers a failed lookup as well as an account
    // without an entry, so the advice still shows a complete command.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return QStringLiteral("YOUR-USER-NAME");
    return QString::fromLocal8Bit(found->pw_name);
}
