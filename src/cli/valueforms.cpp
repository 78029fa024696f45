#include "valueforms.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

QString valueName(const QString& name, int channel) {
    return channel < 0 ? name : QStringLiteral("%1 CH%2").arg(name).arg(channel + 1, 2, 10, QLatin1Char('0'));
}

std::optional<int> parameterValue(const Parameter& p, const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok) return v;
    const int named = p.valueNames.indexOf(text);
    return named >= 0 ? std::optional<int>(named) : std::nullopt;
}

namespace {
// A value that a read did not get.
bool notRead(const QString& text) {
    return text == QLatin1String("(no answer)") || text == QLatin1String("unsupported") ||
           text == QLatin1String("(not read)") || text == QLatin1String("(refused)") ||
           text == QLatin1String("(garbled answer)");
}

std::optional<QVector<Request::Assignment>> fromJson(const QJsonObject& read, QString* error) {
    QVector<Request::Assignment> out;
    const auto take = [&out](const QString& name, const QJsonValue& v, int channel) {
        if (v.isDouble())
            out << Request::Assignment{name, QString::number(v.toInt()), channel};
        else if (v.isString() && !notRead(v.toString()))
            out << Request::Assignment{name, v.toString(), channel};
    };
    if (!read.value(QStringLiteral("values")).isObject()) {
        *error = QStringLiteral("holds no \"values\" of a read");
        return std::nullopt;
    }
    for (const QJsonObject& group :
         {read.value(QStringLiteral("values")).toObject(), read.value(QStringLiteral("addon")).toObject()})
        for (auto it = group.begin(); it != group.end(); ++it) {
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

std::optional<QVector<Request::Assignment>> fromLines(const QString& text, QString* error) {
    // "name  value" or "name CHnn  value", the value after two spaces or more.
    static const QRegularExpression line(QStringLiteral("^([a-z0-9-]+)(?: CH(\\d\\d))?  +(.+)$"));
    QVector<Request::Assignment> out;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString l = lines.at(i).trimmed().isEmpty() ? QString() : lines.at(i);
        if (l.isEmpty()) continue;
        const QRegularExpressionMatch m = line.match(l.trimmed());
        if (!m.hasMatch()) {
            *error = QStringLiteral("line %1 is not NAME  VALUE as read prints it").arg(i + 1);
            return std::nullopt;
        }
        const QString value = m.captured(3).trimmed();
        if (notRead(value)) continue;
        const int channel = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt() - 1;
        out << Request::Assignment{m.captured(1), value, channel};
    }
    return out;
}
} // namespace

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
    if (!values) *error = QStringLiteral("%1: %2").arg(path, why);
    return values;
}
