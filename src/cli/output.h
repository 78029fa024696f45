#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTextStream>
#include <QVector>

// A command's result: one JSON object with stable keys, or aligned "name  value" lines.
class Output {
public:
    // A top-level key of the JSON object.
    void set(const QString& key, const QJsonValue& value) { json.insert(key, value); }
    // A line of the plain form.
    void line(const QString& name, const QString& value) { lines.append({name, value}); }
    void print(QTextStream& out, bool asJson) const;

private:
    QJsonObject json;
    QVector<QPair<QString, QString>> lines;
};
