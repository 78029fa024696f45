#pragma once

#include "driversession.h"
#include "parameters.h"
#include "request.h"
#include "steps.h"

#include <QJsonValue>

#include <QString>
#include <QVector>
#include <optional>

// The forms in which drelvo-cli prints values and takes them back: what `read` prints, `write`
// takes, one value or a whole saved read.

// "level CH02" for a value per channel (`channel` from 0), "ntc-type" for one that is not.
QString valueName(const QString& name, int channel);

// The value of `p` in a form `read` prints it: a number, or its name ("33K", "single"); nothing
// when the text is neither.
std::optional<int> parameterValue(const Parameter& p, const QString& text);

// The values that a saved `read` printed in the file at `path`, plain ("level CH02  9") or as
// its --json object; values that were not read ("(no answer)", "unsupported") are left out.
// Nothing, with `error` set, when the file cannot be read or holds something else.
std::optional<QVector<Request::Assignment>> savedReadValues(const QString& path, QString* error);

// The add-on settings by the names `read --addon` prints them: "clo-switch", "clo-time-1" ...
// "clo-time-8", "clo-level-1" ... "clo-level-8", "counter-1" ... (one a channel of `model`),
// "std-mode", "std-midnight-shift", "std-time-1" ... "std-time-5", "std-level-N", "std-fade-N". The
// item of the add-on operations (addonops.h) a name stands for; nothing for any other name.
std::optional<Item> addonItem(DriverModel model, const QString& name);
// The item of an add-on setting of that name on any model.
std::optional<Item> anyAddonItem(const QString& name);
// The name of an add-on item: "clo-level-1".
QString addonName(const Item& item);
// The value of an add-on item in a form `read --addon` prints it ("70 %" or "70", "22:00", "on",
// "fixed-timer", "-30 min"), in the units of the add-on operations, within what the add-on dialog
// takes (a counter takes only 0: it can only be cleared); nothing when it is neither.
std::optional<qint64> addonValue(const Item& item, const QString& text);
// An add-on value as `read --addon` prints it, plain and in JSON.
QString addonValueText(const Item& item, qint64 value);
QJsonValue addonValueJson(const Item& item, qint64 value);
// What an add-on name takes, for a refusal: "50 to 100 (%)".
QString addonValueRange(const Item& item);
// The add-on names, each with what it takes, for the help.
QString addonListing();

// Why a write of the add-on values `addon` to `model` cannot run, before anything is sent (the
// counters are cleared together; a broadcast cannot read a value it does not give); empty when
// it can.
QString addonRefusal(DriverModel model, const QVector<AddonValue>& addon, bool broadcast);
