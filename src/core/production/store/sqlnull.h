#pragma once

#include <QVariant>

// A typed NULL to bind to a column: a null QVariant of T. Qt 5 makes it from the type's id; Qt 6
// deprecates that and makes it from the type's QMetaType, which Qt 5's QVariant cannot take.
template <typename T>
QVariant sqlNull() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QVariant(QMetaType::fromType<T>());
#else
    return QVariant(QVariant::Type(qMetaTypeId<T>()));
#endif
}
