#pragma once

// Header only: the tests that use it link the profile library themselves.

#include "profile.h"

#include <QStringList>

// "widget=5" for a number, "widget='text'" for a text: what a profile gives, as one comparable list.
inline QStringList describe(const QVector<ProfileSetting>& settings) {
    QStringList out;
    for (const ProfileSetting& s : settings) {
        if (const int* n = std::get_if<int>(&s.value))
            out << QStringLiteral("%1=%2").arg(s.widget).arg(*n);
        else
            out << QStringLiteral("%1='%2'").arg(s.widget, std::get<QString>(s.value));
    }
    return out;
}
