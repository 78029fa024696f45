#pragma once

#include "driverwindow.h"

// What the three- and two-channel windows share beyond every model window: the channel
// switches with their confirmations, the address mode and its rule for the channel selectors,
// per-channel parameter operations, and the first five steps of the initial read. The two
// windows differ mostly by their channel table: which channel number each CH stands for in the
// frames, and which bit a switchable channel has in the channel-state value.
class MultiChannelWindow : public DriverWindow {
    Q_OBJECT
protected:
    // A channel the user can switch on and off.
    struct SwitchableChannel {
        QCheckBox* box;
        int number;  // as the texts count channels: 2 for CH02
        int maskBit; // its bit in the channel-state value (channel 1's bit, 1, is always set)
    };
    struct Channels {
        QVector<int> numbers; // the channel number in the frames of CH01, CH02, ...
        QVector<SwitchableChannel> switchable;
        QString broadcastStatus; // shown on entering broadcast mode (empty: none)
    };

    MultiChannelWindow(SerialPort& serialport, DialogCodes codes, QWidget* parent);

    void begin(const FormWidgets& widgets, const ChannelFormWidgets& channelWidgets, Channels channels,
               bool state, int commway);

    void enterBroadcastMode() override;
    void enterUndetectedMode() override;
    void enterDetectedMode() override;
    void connectModelWidgets() override;

    // The model's initial read.
    virtual QVector<ReadStep> initialReadSteps() = 0;

    // Steps of the initial read that both models have, in this order. Every frame addresses
    // channel 1, whatever the selectors show.
    ReadStep channelStateStep();
    ReadStep addressModeStep();
    ReadStep defaultLevelStep();
    ReadStep addressStep();
    ReadStep currentStep();
    ReadStep otpStep();

    // From now on a change of a channel box asks for confirmation and writes the channel state.
    void attachChannelHandlers();

    ChannelFormWidgets cw;

private:
    QVector<ParamOp> parameterOperations();
    // The per-channel operations' channel numbers; in "Single address" mode some reset their
    // selector to CH01 and disable it.
    bool singleAddress() const;
    int defaultLevelChannel(bool write);
    int addressChannel();
    int currentChannel() const;

    void slot_PersonalityChange(int index);
    void slot_ChannelStateChange(int which);
    void checkAllChannels();
    void setCheckedQuietly(QCheckBox* box, bool checked);
    bool showChannelState(std::optional<int> mask);
    bool showAddressMode(std::optional<int> mode);

    Channels channels;
    bool channelHandlersAttached = false;
};
