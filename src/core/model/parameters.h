#pragma once

#include "drivermodel.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// One parameter of a driver as the model windows handle it: the frames that read and write it
// (per channel number where it is per channel), how long the link waits for each answer, how
// its answer is read, the values it takes and where a profile keeps it.
struct Parameter {
    QString name;        // the user's word for it: "address"
    QString description; // one line for a listing
    bool perChannel = false;
    int min = 0;
    int max = 0;
    QVector<int> allowed; // when not empty, the only values taken (within min and max)
    int readWait = 10;    // polls of 10 ms
    int writeWait = 10;
    std::function<QByteArray(int channel)> readFrame;
    // The frames of a write, in order; the step pause comes between them.
    std::function<QVector<QByteArray>(int channel, int value)> writeFrames;
    // The value in an acknowledged read; nothing when the answer lacks it.
    std::function<std::optional<int>(const QByteArray& ack)> value;
    QString profileWidget; // the profile key's widget name; empty: not in profiles
    // The names of the values, by value, when they have names ("33K", "10K").
    QVector<QString> valueNames = {};
    // What a profile's text that is not a number stands for (a free-text field's fallback).
    int fallback = 0;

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
