#pragma once

#include "drivermodel.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>
#include <variant>

class QSettings;

// Profile files: the values shown in a model window, kept in an INI file (QSettings' INI
// format) under fixed keys, one file name per model. This part knows the keys and reads and
// writes files; it knows no widget beyond its object name, so that what a file gives can be
// read and tested without a window.

// What a profile gives a widget: a number (a spin box value, a combo box index, a check
// state 0 or 2) or, for the fields that show what was stored, a text.
using ProfileValue = std::variant<int, QString>;

// One key of a model's profile: where it is saved from and loaded into, what stands for it
// when the file lacks it, and the test its text must pass on load.
struct ProfileKey {
    QString key;       // "Section/Name", or a bare name for the General section
    QString widget;    // object name of the widget, in the window's form
    QString byDefault; // the text taken when the file lacks the key; tested like a stored one
    // The value the widget is set to, or nothing when the text fails the test.
    std::function<std::optional<ProfileValue>(const QString& text)> test;
    // What the widget is set to when the text fails the test; nothing: it keeps its value.
    std::optional<ProfileValue> fallback = std::nullopt;
};

// The keys of `model`'s profile, in the order they are set on load. Saving writes the same.
const QVector<ProfileKey>& profileKeys(DriverModel model);

// The file name of `model`'s profile, the same for every save.
QString profileFileName(DriverModel model);

// Where `model`'s profile is in `directory`.
QString profilePath(const QString& directory, DriverModel model);

// One widget to set from a profile.
struct ProfileSetting {
    QString widget;
    ProfileValue value;
};

// What a profile gives `model`'s window, key by key in the table's order: every value has
// passed its test or is the key's fallback; keys that failed without a fallback give nothing.
// Any content is safe here: garbage, huge numbers, empty values, other models' keys.
QVector<ProfileSetting> readProfile(const QSettings& settings, DriverModel model);
// The same from the file at `path`; nothing when the file cannot be read at all.
std::optional<QVector<ProfileSetting>> readProfile(const QString& path, DriverModel model);

// Writes `model`'s keys into its profile file in `directory`, replacing the file whole without
// reading what it held. `valueOf` gives a widget's value by its object name. False when the
// directory or the file cannot be written; a file that was there then stays as it was.
bool writeProfile(const QString& directory, DriverModel model,
                  const std::function<QVariant(const QString& widget)>& valueOf);
// The same into the file at `path`, whatever its name.
bool writeProfileFile(const QString& path, DriverModel model,
                      const std::function<QVariant(const QString& widget)>& valueOf);
