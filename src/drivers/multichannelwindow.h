#pragma once

#include "driverwindow.h"

// What the three- and two-channel windows share beyond every model window: the channel
// switches with their confirmations, the address mode and its rule for the channel selectors,
// per-channel parameter operations, and the first five rows of the initial read. The two
// windows differ mostly by their rows in the model table: which channel number each CH stands
// for in the frames, and which bit a switchable channel has in the channel-state value.
class MultiChannelWindow : public DriverWindow {
    Q_OBJECT
protected:
    // A channel the user can switch on and off.
    struct SwitchableChannel {
        QCheckBox* box;
        int number;  // as the texts count channels: 2 for CH02
        int maskBit; // its bit in the channel-state value (channel 1's bit, 1, is always set)
    };

    MultiChannelWindow(SerialPort& serialport, QWidget* parent);

    // `switchBoxes` are the boxes of CH02, CH03, ...; the model table has their bits.
    // `broadcastStatus` is shown on entering broadcast mode (empty: none).
    void begin(const FormWidgets& widgets, const ChannelFormWidgets& channelWidgets,
               const QVector<QCheckBox*>& switchBoxes, const QString& broadcastStatus, bool state,
               int commway);

    void enterBroadcastMode() override;
    void enterUndetectedMode() override;
    void enterDetectedMode() override;
    void connectModelWidgets() override;

    // The start-up read's rows that both models have meet the form here; each model adds when
    // its channel handlers are attached.
    void showStartupValue(const Item& item, int value) override;
    void startupFallback(const Item& item) override;
    void startupRowTouched(const Item& item) override;
    void startupRowOver(const Item& item) override;

    // From now on a change of a channel box asks for confirmation and writes the channel state.
    void attachChannelHandlers();

    ChannelFormWidgets cw;

private:
    // The parameters' buttons start their one-row chains.
    void slot_WriteAddrMode();
    void slot_ReadAddrMode();
    void slot_WriteDefaultLevel() override;
    void slot_ReadDefaultLevel() override;
    void slot_WriteRDMAddr() override;
    void slot_ReadRDMAddr() override;
    void slot_CurrentProgram() override;
    void slot_CurrentProgramRead() override;

    // The per-channel operations' channels (CH01: 0); in "Single address" mode some reset their
    // selector to CH01 and disable it.
    bool singleAddress() const;
    int defaultLevelChannel(bool write);
    int addressChannel();
    int currentChannel() const;

    void slot_PersonalityChange(int index);
    void slot_ChannelStateChange(int which);
    void checkAllChannels();
    void setCheckedQuietly(QCheckBox* box, bool checked);
    void showChannelState(int mask);
    void showAddressMode(int mode);

    QVector<SwitchableChannel> switchable;
    QString broadcastStatus;
    bool channelHandlersAttached = false;
};
