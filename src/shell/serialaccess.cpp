#include "serialaccess.h"

#include <pwd.h>
#include <unistd.h>

namespace {
// The account's login name, from the system rather than from the environment.
QString loginName() {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return QStringLiteral("YOUR-USER-NAME");
    return QString::fromLocal8Bit(found->pw_name);
}
} // namespace

QString serialAccessAdvice(const QString& group) {
    return QStringLiteral("Your user account may not open the serial ports, so the tool can not be found.\n\n"
                          "Serial access is granted by the group \"%1\". Ask your administrator to add "
                          "your account to it, for example with:\n\n"
                          "    sudo usermod -aG %1 %2\n\n"
                          "then log out and log in again: the new group takes effect at the next login.")
        .arg(group, loginName());
}
