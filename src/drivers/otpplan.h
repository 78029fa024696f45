#pragma once

#include "drivermodel.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

// The over-temperature protection sequences of a model window, as data: which steps its write
// and its read take, in which order, with which tags, pauses and failure texts.
// DriverWindow::slot_WriteOTP and slot_ReadOTP run them on the operation engine.
struct OtpPlan {
    // What a step sends. In a write, NtcType and the two points write; in a read they read (the
    // trigger point's read stands for both points).
    enum Kind {
        ProductIndex,    // the NTC support check, part 1: the product index
        FirmwareVersion, // part 2, for older products only: the firmware version
        NtcType,
        TriggerPoint,
        MaximumPoint, // the trigger point + 10
    };
    struct Step {
        Kind kind;
        QString tag;              // the window's CMDType while the step is in flight
        bool pauseBefore = false; // the step pause comes before this step's frame
        QString failureText = {}; // a write's text when this step fails (addressed mode)
    };

    QVector<Step> write;          // addressed mode
    QVector<Step> broadcastWrite; // broadcast mode: each step goes on whatever the outcome
    QVector<Step> read;
};

// The sequences of `model`'s window.
OtpPlan otpPlan(DriverModel model);

// The three-channel driver's NTC support check. Products whose index has the low byte 92 or
// 166 take the NTC type only from firmware version 3 on; the others always take it.
bool productNeedsVersionCheck(int productIndexLow);
bool versionTakesNtcType(int firmwareVersion);
// The same, read from the product index and firmware version answers; nothing when the answer
// lacks the byte.
std::optional<bool> answerNeedsVersionCheck(const QByteArray& productIndexAnswer);
std::optional<bool> answerTakesNtcType(const QByteArray& firmwareVersionAnswer);
