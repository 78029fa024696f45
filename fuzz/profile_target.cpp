#include "fuzzcheck.h"
#include "profile.h"
#include "targets.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Above every spin box's range (the address's 512 is the largest).
constexpr qint64 SpinRangeTop = 512;

// The value of a non-empty text of the decimal digits 0 to 9 (saturating far above every range),
// or -1 for any other text. The target's own reading, to judge the program's by.
qint64 digitsNumber(const QString& text) {
    if (text.isEmpty()) return -1;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        value = qMin<qint64>(value * 10 + (c.unicode() - '0'), Q_INT64_C(1000000000000));
    }
    return value;
}

// What a widget can be given, whatever the file held: combo box indices and check states in
// their ranges, spin box numbers never negative, field texts of decimal digits in their range.
void checkValue(DriverModel model, const QString& widget, const ProfileValue& value) {
    const int channels = model == DriverModel::TX3 ? 3 : model == DriverModel::TX2 ? 2 : 1;
    const int* number = std::get_if<int>(&value);
    const qint64 digits =
        std::holds_alternative<QString>(value) ? digitsNumber(std::get<QString>(value)) : -1;
    auto numberIn = [&](int min, int max) { return number && *number >= min && *number <= max; };
    auto digitsIn = [&](qint64 min, qint64 max) { return digits >= min && digits <= max; };

    if (widget == QLatin1String("checkBoxChannelMask2") || widget == QLatin1String("checkBoxChannelMask3"))
        FUZZ_CHECK(number && (*number == Qt::Unchecked || *number == Qt::Checked));
    else if (widget == QLatin1String("cbPersonality") || widget == QLatin1String("cbNTCType"))
        FUZZ_CHECK(numberIn(0, 1));
    else if (widget == QLatin1String("cbPersonalityChannel") || widget == QLatin1String("cbDeviceAddr"))
        FUZZ_CHECK(numberIn(0, channels - 1));
    else if (widget == QLatin1String("cbChannel"))
        FUZZ_CHECK(numberIn(0, channels)); // "All", then each channel
    else if (widget == QLatin1String("spinDimminglevel") && model != DriverModel::TX1)
        FUZZ_CHECK(numberIn(0, 255));
    else if (widget.startsWith(QLatin1String("spin")))
        FUZZ_CHECK(number && *number >= 0); // the spin box holds it to its range
    else if (widget == QLatin1String("lineEditCurrent"))
        FUZZ_CHECK(model == DriverModel::TX1 ? digits >= 0 : digitsIn(700, 2000));
    else if (widget == QLatin1String("lineEditHighOTP"))
        FUZZ_CHECK(model == DriverModel::TX1 ? digits >= 0 : digitsIn(70, 120));
    else
        FUZZ_CHECK(!"a widget the window does not have");
}

// A number stored for a spin box reaches it as itself while it is within the spin ranges, and
// above them while it is above them (the spin box then shows its maximum), never as a number
// wrapped round into the ranges.
void checkSpinNumber(const QString& widget, const QString& stored, const ProfileValue& value) {
    const qint64 storedNumber = digitsNumber(stored);
    if (!widget.startsWith(QLatin1String("spin")) || storedNumber < 0)
        return; // a text field, a combo box or a check box; or a fallback
    const int number = std::get<int>(value);
    if (storedNumber <= SpinRangeTop)
        FUZZ_CHECK(number == storedNumber);
    else
        FUZZ_CHECK(number > SpinRangeTop);
}

void fuzzProfile(DriverModel model, const QByteArray& input) {
    // QSettings reads files, and caches what it read by the file's name: every input gets a
    // file of its own.
    static QTemporaryDir dir;
    static quint64 count = 0;
    const QString path = dir.filePath(QStringLiteral("p%1.ini").arg(++count));
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(input) == input.size());
    }

    const std::optional<QVector<ProfileSetting>> settings = readProfile(path, model);
    FUZZ_CHECK(settings.has_value()); // the file is there and readable: it loads, however odd

    // The stored texts, to judge the spin box numbers by, read straight with QSettings: only
    // from files without the escapes, quotes and '@' forms that it would deserialize (the
    // program's reader keeps it from those; see readProfile).
    const bool plain = !input.contains('\\') && !input.contains('"') && !input.contains('@');
    std::optional<QSettings> file;
    if (plain) file.emplace(path, QSettings::IniFormat);

    // One setting per key at most, in the order of the model's keys; a key with a fallback
    // always gives one.
    const QVector<ProfileKey>& keys = profileKeys(model);
    int k = 0;
    for (const ProfileSetting& s : *settings) {
        while (k < keys.size() && keys[k].widget != s.widget) {
            FUZZ_CHECK(!keys[k].fallback);
            ++k;
        }
        FUZZ_CHECK(k < keys.size());
        checkValue(model, s.widget, s.value);
        if (file) checkSpinNumber(s.widget, file->value(keys[k].key, keys[k].byDefault).toString(), s.value);
        ++k;
    }
    for (; k < keys.size(); ++k)
        FUZZ_CHECK(!keys[k].fallback);

    QFile::remove(path);
}

} // namespace

void fuzzProfileTX3(const QByteArray& input) {
    fuzzProfile(DriverModel::TX3, input);
}
void fuzzProfileTX2(const QByteArray& input) {
    fuzzProfile(DriverModel::TX2, input);
}
void fuzzProfileTX1(const QByteArray& input) {
    fuzzProfile(DriverModel::TX1, input);
}
