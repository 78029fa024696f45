#include "openfailure.h"

#include <QFile>

#include <grp.h>
#include <sys/stat.h>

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

QString serialAccessGroup(const QString& path) {
    const QString fallback = QStringLiteral("dialout");
    struct stat node;
    if (::stat(QFile::encodeName(path).constData(), &node) != 0 || node.st_gid == 0) return fallback;
    struct group entry;
    struct group* owner = nullptr;
    char buffer[4096];
    if (::getgrgid_r(node.st_gid, &entry, buffer, sizeof buffer, &owner) != 0 || !owner) return fallback;
    return QString::fromLocal8Bit(owner->gr_name);
}

QString describeOpenFailure(const OpenFailure& failure) {
    switch (failure.kind) {
    case OpenFailure::NoAccess:
        return QStringLiteral("permission denied; serial access is granted by the group %1")
            .arg(failure.group);
    case OpenFailure::Busy:
        return QStringLiteral("busy; another program holds it");
    case OpenFailure::Missing:
        return QStringLiteral("no such device");
    case OpenFailure::Other:
    case OpenFailure::None:
        break;
    }
    return failure.detail.isEmpty() ? QStringLiteral("unknown error") : failure.detail;
}
