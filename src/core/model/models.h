#pragma once

#include "drivermodel.h"
#include "hexparser.h"

#include <QString>
#include <QVector>
#include <optional>

// A product index that names a model: its low byte, and its high byte unless any will do.
struct ProductIndexTest {
    int high; // -1: any
    int low;
};

// The facts that differ between the driver models, one row per model. Whoever needs to know
// how a model differs looks its row up here instead of switching on the model.
struct ModelInfo {
    DriverModel model;
    QString name;                             // as detection logs it: "DRELVO-TX3"
    QString word;                             // as the command line takes it: "tx3"
    QString profileFile;                      // the profile file's suggested name
    QVector<ProductIndexTest> productIndices; // the product indices its drivers report
    int detectedType;                         // the DetectedDriver detection reports for it
    int comboIndex;                           // its entry in the detection dialog's model box
    int addonCode;                            // the model code the add-on dialog is given
    int firmwareCode;                         // the model code the firmware dialog is given
    QVector<int> channelNumbers;              // the channel number in the frames of CH01, CH02, ...
    QVector<int> maskBits; // each channel's bit in the channel-state value (0: not switchable)
    HexLayout hexLayout;
    bool writesBootFlag;           // a download ends with the boot flag
    bool checksNtcSupport;         // asks product index and firmware version before the NTC type
    bool hasChannelState;          // the channel switches and the address mode
    bool readsFirmwareVersion;     // detection reads the firmware version
    bool pausesBeforeNtcTypeWrite; // the OTP write's NTC type step waits the step pause first
    int addressReadWait;           // polls of 10 ms the window waits for an address read's answer
    int currentWriteWait;          // and for a current write's
    // The fast pace's wait after a parameter write, before the next frame: the time the driver
    // takes to store a value before a read answers with it. Our assumption, not a figure the
    // maker gives: `drelvo-cli settle` finds the shortest wait that verifies on a real driver,
    // and a figure here should stay above it with a margin. Too short costs only time: the read
    // back fails, and the command goes on at the windows' pace.
    int settleMs;

    int channelCount() const { return channelNumbers.size(); }
    // The channel-state values the driver takes: channel 1's bit with any of the others.
    QVector<int> channelMasks() const;
};

// Every model, in the order of the detection dialog's model box.
const QVector<ModelInfo>& models();
const ModelInfo& modelInfo(DriverModel model);
// The model the command line's word names ("tx3", "tx2", "tx1").
std::optional<DriverModel> modelByWord(const QString& word);
// The model at `index` of the detection dialog's model box, if there is one.
std::optional<DriverModel> modelByComboIndex(int index);
// The model whose add-on dialog code (GUIType) is `code`, if there is one.
std::optional<DriverModel> modelByAddonCode(int code);
// The model detection reported (a DetectedDriver), if it is one.
std::optional<DriverModel> modelByDetectedType(int detectedType);
