#pragma once

#include "drivermodel.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// One parameter of a driver as the model windows handle it: the frames that read and write it
// (per channel number where it is per channel), how long the link waits for each answer, the
// windows' tags of those exchanges, how its answer is read, the values it takes, what stands for
// it where nothing else does, and where a profile keeps it. A new parameter is a row here (and
// its widget on the forms).
struct Parameter {
    // How the parameter is written: alone, or by the over-temperature protection write with the
    // other values of that group (the trigger point, its maximum point and the NTC type).
    enum class Group { Own, Otp };

    QString name;        // the user's word for it: "address"
    QString description; // one line for a listing
    bool perChannel = false;
    int min = 0;
    int max = 0;
    QVector<int> allowed; // when not empty, the only values taken (within min and max)
    int readWait = 10;    // polls of 10 ms
    int writeWait = 10;
    QString readTag;  // the windows' tags of its Read and Write buttons' exchanges
    QString writeTag;
    std::function<QByteArray(int channelNumber)> readFrame;
    std::function<QByteArray(int channelNumber, int value)> writeFrame;
    // The value in an acknowledged read; nothing when the answer lacks it.
    std::function<std::optional<int>(const QByteArray& ack)> value;
    QString profileWidget; // the profile key's widget name; empty: not in profiles
    // The names of the values, by value, when they have names ("33K", "10K").
    QVector<QString> valueNames = {};
    // What stands for the value where none is known: a fresh window's value, and what a free-text
    // field that is not a number gives.
    int fallback = 0;
    Group group = Group::Own;

    bool accepts(int v) const { return v >= min && v <= max && (allowed.isEmpty() || allowed.contains(v)); }
    // The value a window's widget would hold: `v` held to the range.
    int heldToRange(int v) const;
    // The value's name, or the number as text.
    QString valueText(int v) const;
};

// The parameters of `model`, in the order they are read, written from a profile and saved.
const QVector<Parameter>& parameters(DriverModel model);
// The parameter of `model` named `name`; nullptr when it has none.
const Parameter* findParameter(DriverModel model, const QString& name);
