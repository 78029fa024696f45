#include "profile.h"

#include "models.h"
#include "parameters.h"

#include "digits.h"
#include "inibytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace {
using Test = std::function<std::optional<ProfileValue>(const QString&)>;

// Above every range a widget holds a profile's numbers to.
constexpr int NumberCap = 1000000;

// "2" checks the box, anything else unchecks it.
Test checkedIfTwo() {
    return [](const QString& text) -> std::optional<ProfileValue> {
        return text == QLatin1String("2") ? int(Qt::Checked) : int(Qt::Unchecked);
    };
}

// "0" is the first entry, anything else the second.
Test zeroElseOne() {
    return
        [](const QString& text) -> std::optional<ProfileValue> { return text == QLatin1String("0") ? 0 : 1; };
}

// Exactly "0", "1", ... up to count - 1.
Test indexBelow(int count) {
    return [count](const QString& text) -> std::optional<ProfileValue> {
        for (int i = 0; i < count; ++i)
            if (text == QString::number(i)) return i;
        return std::nullopt;
    };
}

// Digits, with a value of at most `max` (the widget holds the value to its own range).
Test numberAtMost(int max) {
    return [max](const QString& text) -> std::optional<ProfileValue> {
        const std::optional<int> value = digitsValue(text, max);
        if (!value || *value > max) return std::nullopt;
        return *value;
    };
}

// Digits of any value; a value above every range reads as NumberCap + 1, which the widget
// holds to its range like any other.
Test number() {
    return [](const QString& text) -> std::optional<ProfileValue> {
        const std::optional<int> value = digitsValue(text, NumberCap);
        if (!value) return std::nullopt;
        return *value;
    };
}

// Digits with a value from `min` to `max`; the field shows the text as stored.
Test textWithin(int min, int max) {
    return [min, max](const QString& text) -> std::optional<ProfileValue> {
        const std::optional<int> value = digitsValue(text, max);
        if (!value || *value < min || *value > max) return std::nullopt;
        return text;
    };
}

// Digits of any value; the field shows the text as stored.
Test digitsText() {
    return [](const QString& text) -> std::optional<ProfileValue> {
        if (!digitsValue(text, 0)) return std::nullopt;
        return text;
    };
}

// Digits: 0 is "33K" (index 0), any other number "10K" (index 1).
Test ntcType() {
    return [](const QString& text) -> std::optional<ProfileValue> {
        const std::optional<int> value = digitsValue(text, 1);
        if (!value) return std::nullopt;
        return *value == 0 ? 0 : 1;
    };
}

// A parameter's fallback, as a profile's text.
QString fallbackText(DriverModel model, const char* name) {
    return QString::number(findParameter(model, QLatin1String(name))->fallback);
}

// Digits with a value within the parameter's range; the field shows the text as stored.
Test textWithinRange(DriverModel model, const char* name) {
    const Parameter& p = *findParameter(model, QLatin1String(name));
    return textWithin(p.min, p.max);
}

// The three- and two-channel windows' keys.
QVector<ProfileKey> multiChannelKeys(DriverModel model) {
    const int channels = modelInfo(model).channelCount();
    QVector<ProfileKey> keys{{"ChannelState/CH02", "checkBoxChannelMask2", "2", checkedIfTwo()}};
    if (channels == 3) keys.append({"ChannelState/CH03", "checkBoxChannelMask3", "2", checkedIfTwo()});
    keys += {
        {"OPMode/AddressMode", "cbPersonality", "0", zeroElseOne()},
        {"DefaultLevel/Channel", "cbPersonalityChannel", "0", indexBelow(channels), 0},
        {"DefaultLevel/Value", "spinDefaultlevel", fallbackText(model, "level"), number()},
        {"DMXAddr/Channel", "cbDeviceAddr", "0", indexBelow(channels), 0},
        {"DMXAddr/Value", "spinBoxAddress", fallbackText(model, "address"), number()},
        {"CurrentProgram/Channel", "cbChannel", "0", numberAtMost(channels)}, // "All", then each channel
        {"CurrentProgram/Current", "lineEditCurrent", fallbackText(model, "current"),
         textWithinRange(model, "current")},
        {"OTPNTCType", "cbNTCType", fallbackText(model, "ntc-type"), ntcType()},
        {"OTPTriggerPoint", "lineEditHighOTP", fallbackText(model, "otp-trigger"),
         textWithinRange(model, "otp-trigger")},
        {"CurrentDimLevel", "spinDimminglevel", "255", numberAtMost(255)},
    };
    return keys;
}

QVector<ProfileKey> singleChannelKeys(DriverModel model) {
    const auto fallback = [model](const char* name) { return findParameter(model, QLatin1String(name))->fallback; };
    return {
        {"DMX512DefaultLevel", "spinDefaultlevel", fallbackText(model, "level"), number(), fallback("level")},
        {"DMX512Address", "spinBoxAddress", fallbackText(model, "address"), number(), fallback("address")},
        {"CurrentProgramming", "lineEditCurrent", fallbackText(model, "current"), digitsText(),
         fallbackText(model, "current")},
        {"OTPTriggerPoint", "lineEditHighOTP", fallbackText(model, "otp-trigger"), digitsText(),
         fallbackText(model, "otp-trigger")},
        {"CurrentDimLevel", "spinDimminglevel", "255", number(), 255},
        {"OTPNTCType", "cbNTCType", fallbackText(model, "ntc-type"), ntcType()},
    };
}
} // namespace

const QVector<ProfileKey>& profileKeys(DriverModel model) {
    static const QMap<DriverModel, QVector<ProfileKey>> keys = [] {
        QMap<DriverModel, QVector<ProfileKey>> byModel;
        // The models with channel switches keep a setting per channel; the others one value each.
        for (const ModelInfo& info : models())
            byModel.insert(info.model,
                           info.hasChannelState ? multiChannelKeys(info.model) : singleChannelKeys(info.model));
        return byModel;
    }();
    return *keys.find(model);
}

QString profileFileName(DriverModel model) {
    return modelInfo(model).profileFile;
}

QVector<ProfileSetting> readProfile(const QSettings& settings, DriverModel model) {
    QVector<ProfileSetting> out;
    for (const ProfileKey& key : profileKeys(model)) {
        // Whatever the file holds is judged as text: a list, a binary value or an invalid one
        // reads as a text that fails its test.
        const QString text = settings.value(key.key, key.byDefault).toString();
        std::optional<ProfileValue> value = key.test(text);
        if (!value) value = key.fallback;
        if (value) out.push_back({key.widget, *value});
    }
    return out;
}

namespace {
// QSettings reads a value of the form @Variant(...) or @DateTime(...) by deserializing its bytes
// as whatever type they name, at whatever size they say: a few made-up bytes crash the program
// (a polygon of a billion points). The program writes no such value, nor escapes or quotes (its
// values are digits), so a profile reaches QSettings with every backslash and quote, and the '@'
// of those two forms, made '_': no escape or quoting can assemble the forms again, and such a
// value reads as a text that fails its test, like any other garbage.
QByteArray withoutSerializedValues(QByteArray ini) {
    ini.replace('\\', '_').replace('"', '_');
    return ini.replace("@Variant(", "_Variant(").replace("@DateTime(", "_DateTime(");
}
} // namespace

std::optional<QVector<ProfileSetting>> readProfile(const QString& path, DriverModel model) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray ini = withoutSerializedValues(inibytes::asciiOnly(file.readAll()));
    // QSettings reads files only: it reads a copy. A fresh file each time also keeps QSettings'
    // cache from giving back what an earlier file of the same name held.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(ini) != ini.size() || !copy.flush()) return std::nullopt;
    const QSettings settings(copy.fileName(), QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError) return std::nullopt;
    return readProfile(settings, model);
}

QString profilePath(const QString& directory, DriverModel model) {
    return QDir(directory).filePath(profileFileName(model));
}

bool writeProfile(const QString& directory, DriverModel model,
                  const std::function<QVariant(const QString& widget)>& valueOf) {
    const QFileInfo folder(directory);
    if (!folder.isDir() || !folder.isWritable()) return false;
    return writeProfileFile(profilePath(directory, model), model, valueOf);
}

bool writeProfileFile(const QString& path, DriverModel model,
                      const std::function<QVariant(const QString& widget)>& valueOf) {
    // QSettings writes the keys into a file of its own, in a fresh folder: the profile it
    // replaces is never opened by it, since QSettings parses every value of a file it opens
    // (a crafted @Variant value there could crash the save), and nothing cached for that path
    // can come back.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return false;
    const QString draft = scratch.filePath(profileFileName(model));
    {
        QSettings settings(draft, QSettings::IniFormat);
        for (const ProfileKey& key : profileKeys(model))
            settings.setValue(key.key, valueOf(key.widget));
        settings.sync();
        if (settings.status() != QSettings::NoError) return false;
    }
    QFile written(draft);
    if (!written.open(QIODevice::ReadOnly)) return false;
    const QByteArray ini = inibytes::asWrittenByQt5(written.readAll());
    // Replaced whole: a save that fails part-way leaves the old profile as it was.
    QSaveFile profile(path);
    return profile.open(QIODevice::WriteOnly) && profile.write(ini) == ini.size() && profile.commit();
}
