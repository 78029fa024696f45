/*
 * Converts parameter and add-on values between their text, JSON and numeric forms, and loads saved
 * reads back as assignments for a write. What a read prints is meant to be accepted again, so the
 * printing and parsing halves have to be changed together. The add-on functions share one table of
 * kinds, which gives the count, range, unit and words of a setting; counters and step times get
 * extra handling on top. Numbers in names count from 1, indexes inside from 0. Parsing returns an
 * empty optional for text it does not take, and the caller words the message.
 */
#include "valueforms.h"

#include "addonops.h"
#include "addonvalues.h"
#include "models.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// A negative channel means the value has none. Channel 1 gives "NAME CH02"; the two digits are
// what `fromLines` expects when it reads such a line back.
QString valueName(const QString& name, int channel) {
    return channel < 0 ? name : QStringLiteral("%1 CH%2").arg(name).arg(channel + 1, 2, 10, QLatin1Char('0'));
}

// A number is taken as it stands, without a range check, which is left to the caller. Other text
// must equal one of the value names, whose position is the value: the third name gives 2.
std::optional<int> parameterValue(const Parameter& p, const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok) return v;
    const int named = p.valueNames.indexOf(text);
    return named >= 0 ? std::optional<int>(named) : std::nullopt;
}

namespace {
// An operating-time counter: what the driver measured, not a setting. A saved read's counters are
// not written back (a counter can only be cleared, and `counter-N=0` does that).
bool isCounter(const QString& name) {
    return name.startsWith(QLatin1String("counter-"));
}

// A value that a read did not get.
bool notRead(const QString& text) {
    // Must list each text that `missingText` in valuecommands.cpp can return, and the
    // "unsupported" of a read, letter for letter.
    return text == QLatin1String("(no answer)") || text == QLatin1String("unsupported") ||
           text == QLatin1String("(not read)") || text == QLatin1String("(refused)") ||
           text == QLatin1String("(garbled answer)");
}

// Takes the object that a read printed as JSON and returns its settings as assignments with
// 0-based channels, or -1 where there is none.
std::optional<QVector<Request::Assignment>> fromJson(const QJsonObject& read, QString* error) {
    QVector<Request::Assignment> out;
    // Nulls match neither branch and are skipped like the texts for missing values, so a partly
    // failed read still gives the values it did get.
    const auto take = [&out](const QString& name, const QJsonValue& v, int channel) {
        if (isCounter(name)) return;
        if (v.isDouble())
            out << Request::Assignment{name, QString::number(v.toInt()), channel};
        else if (v.isString() && !notRead(v.toString()))
            out << Request::Assignment{name, v.toString(), channel};
    };
    // "values" is required, while "addon" may be absent: it then turns into an empty object and
    // adds nothing.
    if (!read.value(QStringLiteral("values")).isObject()) {
        *error = QStringLiteral("holds no \"values\" of a read");
        return std::nullopt;
    }
    for (const QJsonObject& group :
         {read.value(QStringLiteral("values")).toObject(), read.value(QStringLiteral("addon")).toObject()})
        for (auto it = group.begin(); it != group.end(); ++it) {
            // The position in the array is the channel, so a skipped entry does not shift the ones
            // after it.
            if (it->isArray()) {
                const QJsonArray channels = it->toArray();
                for (int ch = 0; ch < channels.size(); ++ch)
                    take(it.key(), channels.at(ch), ch);
            } else {
                take(it.key(), *it, -1);
            }
        }
    return out;
}

// Reads the plain text form. A single line that does not fit rejects the whole file, so no part of
// it is written by mistake.
std::optional<QVector<Request::Assignment>> fromLines(const QString& text, QString* error) {
    // "name  value" or "name CHnn  value", the value after two spaces or more.
    static const QRegularExpression line(QStringLiteral("^([a-z0-9-]+)(?: CH(\\d\\d))?  +(.+)$"));
    QVector<Request::Assignment> out;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString l = lines.at(i).trimmed().isEmpty() ? QString() : lines.at(i);
        if (l.isEmpty()) continue;
        // "clo-level-1  80 %" gives the name, no channel and "80 %". The unit stays in the value;
        // `addonValue` takes it off.
        const QRegularExpressionMatch m = line.match(l.trimmed());
        if (!m.hasMatch()) {
            *error = QStringLiteral("line %1 is not NAME  VALUE as read prints it").arg(i + 1);
            return std::nullopt;
        }
        const QString value = m.captured(3).trimmed();
        if (notRead(value) || isCounter(m.captured(1))) continue;
        // CH02 becomes channel 1; a line without a channel gives -1.
        const int channel = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt() - 1;
        out << Request::Assignment{m.captured(1), value, channel};
    }
    return out;
}
} // namespace

// Chooses the format by content and not by file name: a JSON object is read as such, and
// everything else, damaged JSON included, is tried as text lines.
std::optional<QVector<Request::Assignment>> savedReadValues(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    QString why;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const std::optional<QVector<Request::Assignment>> values =
        doc.isObject() ? fromJson(doc.object(), &why) : fromLines(QString::fromUtf8(bytes), &why);
    // The parsers do not know the file, so the path is put before their message here.
    if (!values) *error = QStringLiteral("%1: %2").arg(path, why);
    return values;
}

namespace {
// One kind of add-on setting: its item, how many there are (0: one without a number), what it
// takes, and how `read --addon` prints it.
struct AddonKind {
    const char* item;
    // A negative count means one per channel of the model, and is filled in by `parseName`.
    int count;
    int min;
    int max;
    const char* unit;     // after the number, as read prints it; nullptr: none
    QStringList words;    // the values' names, by value
    const char* meaning;  // for the help
};

// The order is the meaning: the position of a word is the mode's value, so "midnight-centric" is
// 2. Reordering would write other modes.
const QStringList StdModeWords{"disable", "fixed-timer", "midnight-centric", "ratio-rescale"};

// Built once, on first use, and kept unchanged, so the pointers that `kindOf` returns stay valid.
const QVector<AddonKind>& addonKinds() {
    static const QVector<AddonKind> kinds{
        {"clo-switch", 0, 0, 1, nullptr, {"off", "on"}, "constant lumen output: off or on"},
        {"clo-time", CloPoints, 0, CloMaxKHours, "kh", {}, "time of a curve point in thousands of hours, 0 to 255"},
        {"clo-level", CloPoints, 0, CloMaxPercent, "%", {}, "level of a curve point in %, held to 50 to 100"},
        {"counter", -1, 0, 0, "h", {}, "operating time of a channel in hours; write 0 to clear (all together)"},
        {"std-mode", 0, 0, int(StdModeWords.size()) - 1, nullptr, StdModeWords,
         "smart timer dim mode: disable, fixed-timer, midnight-centric, ratio-rescale"},
        {"std-midnight-shift", 0, -MidnightShiftLimit, MidnightShiftLimit, "min", {},
         "midnight shift in minutes, -120 to 120"},
        {"std-time", StdSteps, 0, MinutesPerDay - 1, nullptr, {}, "time of a step, HH:MM, on the 6-minute grid"},
        {"std-level", StdSteps, 0, StdMaxPercent, "%", {}, "level of a step in %, 0 to 100"},
        {"std-fade", StdSteps, 0, StdMaxFadeSeconds, "s", {}, "fade time of a step in seconds, 0 to 10"},
    };
    return kinds;
}

const AddonKind* kindOf(const QString& item) {
    for (const AddonKind& k : addonKinds())
        if (item == QLatin1String(k.item)) return &k;
    return nullptr;
}

// "clo-level-3": the kind's item and the number.
std::optional<Item> parseName(const QString& name, int counters) {
    for (const AddonKind& k : addonKinds()) {
        const QString item = QString::fromLatin1(k.item);
        // A kind without a number must match in full and gets no index.
        if (k.count == 0) {
            if (name == item) return Item{item};
            continue;
        }
        if (!name.startsWith(item + '-')) continue;
        bool ok = false;
        const int n = name.mid(item.size() + 1).toInt(&ok);
        const int count = k.count < 0 ? counters : k.count;
        // Rebuilding the name and comparing lets only one spelling through: "clo-level-3" gives
        // index 2, while "clo-level-03" is refused although it holds the same number.
        if (ok && n >= 1 && n <= count && name == QStringLiteral("%1-%2").arg(item).arg(n)) return Item{item, n - 1};
    }
    return std::nullopt;
}
} // namespace

std::optional<Item> addonItem(DriverModel model, const QString& name) {
    return parseName(name, modelInfo(model).channelCount());
}

// Uses the largest channel count among the models, so a counter that at least one model has is
// recognised as an add-on name.
std::optional<Item> anyAddonItem(const QString& name) {
    int most = 0;
    for (const ModelInfo& m : models())
        most = qMax(most, m.channelCount());
    return parseName(name, most);
}

QString addonName(const Item& item) {
    return item.index < 0 ? item.name : QStringLiteral("%1-%2").arg(item.name).arg(item.index + 1);
}

// Turns typed or saved text into the stored number. The order matters: words first, then the time
// of day, then the unit is taken off before the text is checked as a number.
std::optional<qint64> addonValue(const Item& item, const QString& text) {
    const AddonKind* k = kindOf(item.name);
    if (!k) return std::nullopt;
    QString t = text.trimmed();
    if (!k->words.isEmpty()) {
        // Text that is no word falls through to the number check, so the switch takes "1" as well
        // as "on".
        const int named = k->words.indexOf(t);
        if (named >= 0) return named;
    }
    if (item.name == QLatin1String("std-time")) {
        // Stored as minutes since midnight: "7:30" gives 7 * 60 + 30 = 450. "24:00" does not
        // match. The minutes are not moved to the grid here.
        static const QRegularExpression clock(QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5][0-9])$"));
        const QRegularExpressionMatch m = clock.match(t);
        if (!m.hasMatch()) return std::nullopt;
        return m.captured(1).toInt() * 60 + m.captured(2).toInt();
    }
    if (k->unit && t.endsWith(QLatin1String(k->unit))) t = t.chopped(int(qstrlen(k->unit))).trimmed();
    if (item.name == QLatin1String("counter")) {
        // Cleared: 0, as read prints it or not.
        static const QRegularExpression zero(QStringLiteral("^0(\\.0*)?$"));
        return zero.match(t).hasMatch() ? std::optional<qint64>(0) : std::nullopt;
    }
    // Six digits at most, so the conversion cannot overflow; the range of the kind is checked
    // after it.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,6}$"));
    if (!number.match(t).hasMatch()) return std::nullopt;
    const int v = t.toInt();
    if (v < k->min || v > k->max) return std::nullopt;
    return v;
}

QString addonValueText(const Item& item, qint64 value) {
    const AddonKind* k = kindOf(item.name);
    // The reverse of the parsing above: 450 becomes "07:30". The remainder by 24 keeps the hour
    // valid, so 1440 prints as "00:00".
    if (item.name == QLatin1String("std-time"))
        return QTime(int(value / 60) % 24, int(value % 60)).toString(QStringLiteral("HH:mm"));
    if (item.name == QLatin1String("counter")) return operatingHoursText(quint32(value)) + QStringLiteral(" h");
    // A value beyond the words prints as its number instead of as nothing.
    if (k && !k->words.isEmpty()) return k->words.value(int(value), QString::number(value));
    return k && k->unit ? QStringLiteral("%1 %2").arg(value).arg(QLatin1String(k->unit)) : QString::number(value);
}

// Words and times stay strings and the rest become numbers; a counter is given in hours, like its
// text. `fromJson` accepts strings and numbers alike.
QJsonValue addonValueJson(const Item& item, qint64 value) {
    const AddonKind* k = kindOf(item.name);
    if (item.name == QLatin1String("std-time") || (k && !k->words.isEmpty())) return addonValueText(item, value);
    if (item.name == QLatin1String("counter")) return operatingHoursText(quint32(value)).toDouble();
    return double(value);
}

QString addonValueRange(const Item& item) {
    const AddonKind* k = kindOf(item.name);
    if (!k) return {};
    // Counters and step times are handled before the general case, whose limits would mislead: "0
    // to 0", or minutes instead of a time.
    if (item.name == QLatin1String("counter")) return QStringLiteral("only 0 (a counter can only be cleared)");
    if (item.name == QLatin1String("std-time")) return QStringLiteral("a time of day HH:MM");
    if (!k->words.isEmpty()) return k->words.join(QStringLiteral(", "));
    return QStringLiteral("%1 to %2").arg(k->min).arg(k->max);
}

QString addonListing() {
    QString text = QStringLiteral("\nAdd-on settings (read --addon prints them; write takes them):\n");
    for (const AddonKind& k : addonKinds()) {
        const QString name = QString::fromLatin1(k.item) + (k.count == 0 ? QString() : QStringLiteral("-N"));
        // The longest name, std-midnight-shift, has 18 characters, so a width of 19 keeps the
        // meanings in one column.
        text += QStringLiteral("  %1 %2\n").arg(name.leftJustified(19), QString::fromLatin1(k.meaning));
    }
    return text;
}

// Checks the rules that concern the add-on settings as a group; single values were checked when
// parsed. An empty result means no objection, and no settings at all pass the counter check.
QString addonRefusal(DriverModel model, const QVector<AddonValue>& addon, bool broadcast) {
    // The counters are cleared together, as the add-on dialog clears them.
    int counters = 0;
    for (const AddonValue& v : addon)
        counters += v.item.name == QLatin1String("counter") ? 1 : 0;
    const int channels = modelInfo(model).channelCount();
    // On a two-channel model counter-1=0 alone is refused, and the message asks for "counter-1=0
    // counter-2=0".
    if (counters > 0 && counters != channels) {
        QStringList all;
        for (int i = 0; i < channels; ++i)
            all << QStringLiteral("counter-%1=0").arg(i + 1);
        return QStringLiteral("the counters are cleared together: give %1").arg(all.join(' '));
    }
    if (!broadcast) return {};
    // Only the first missing setting is named, so a user may be sent back more than once.
    const QVector<Item> lacking = addonItemsLacking(addon);
    if (lacking.isEmpty()) return {};
    return QStringLiteral("a broadcast cannot read the values it does not write: give %1 too")
        .arg(addonName(lacking.first()));
}
