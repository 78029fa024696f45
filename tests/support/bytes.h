#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>

// Bytes from decimal values, as the catalogue writes them.
QByteArray bytes(std::initializer_list<int> values);
// "250, 7, 21, ..." for failure messages.
QString decimal(const QByteArray& b);
