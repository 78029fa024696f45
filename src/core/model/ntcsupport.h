#pragma once

#include "chain.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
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

// The check as two rows of a chain, the product index and then the firmware version, which the
// chain has at `ntcTypeRow` - 2 and - 1. They go on to the NTC type row when the driver takes the
// type and past it when it does not, after telling `decided`; the version row is skipped where
// the product index decides alone. An answer that lacks its byte is unusable. What a failure
// does is the caller's (their `failed`).
QVector<ChainStep> ntcSupportRows(const QString& productIndexTag, const QString& versionTag, int ntcTypeRow,
                                  std::function<void(bool takes)> decided = {});
