#pragma once

#include <QString>

// What a user whose account may not use the serial ports has to do: join `group` (the group
// that owns the serial devices) and log in again, since group membership is read at login.
QString serialAccessAdvice(const QString& group);
