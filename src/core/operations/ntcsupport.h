#pragma once

#include "steps.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

// Whether a driver takes the NTC type. Only the models whose row says `checksNtcSupport` are
// asked: products whose index has the low byte 92 or 166 take it from firmware version 3 on,
// every other product always takes it.

// From the product index answer: whether the firmware version decides. Nothing when the answer
// lacks the byte.
std::optional<bool> answerNeedsVersionCheck(const QByteArray& productIndexAnswer);
// From the firmware version answer: whether the driver takes the NTC type. Nothing when the
// answer lacks the byte.
std::optional<bool> answerTakesNtcType(const QByteArray& firmwareVersionAnswer);

// What a row of the check does when it gets no usable answer.
enum class CheckMiss {
    End,       // the operation ends failed
    ToNtcType, // the NTC type row follows, as if the driver took it
};

// The check as two rows of a chain, the product index ("product-index") and then the firmware
// version ("firmware-version"), followed in the chain by the NTC type row. They go on to the NTC
// type row when the driver takes the type and past it when it does not, after reporting `decided`
// for "ntc-support"; the version row is skipped where the product index decides alone. An answer
// that lacks its byte is unusable; a row without a usable answer reports `missed`.
QVector<ChainStep> ntcSupportRows(const QString& productIndexTag, const QString& versionTag, const OpHooks& hooks,
                                  CheckMiss onMiss);
