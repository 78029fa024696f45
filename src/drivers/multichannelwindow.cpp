#include "multichannelwindow.h"

#include "ack.h"
#include "entries.h"
#include "frames.h"
#include "prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

using namespace frames;
using Next = Operation::Next;

MultiChannelWindow::MultiChannelWindow(SerialPort& serialport, DialogCodes codes, QWidget* parent)
    : DriverWindow(serialport, codes, parent) {}

void MultiChannelWindow::begin(const FormWidgets& widgets, const ChannelFormWidgets& channelWidgets,
                               Channels table, bool state, int commway) {
    // The operations' rows name these widgets, so they are in place before the rows are made.
    w = widgets;
    cw = channelWidgets;
    channels = std::move(table);
    DriverWindow::begin(widgets, parameterOperations(), state, commway);
}

QVector<ParamOp> MultiChannelWindow::parameterOperations() {
    const QString written = "Write successfully", notWritten = "Write failed";
    const QString read = "Read successfully", notRead = "Read failed";
    return {
        ParamOp::write("WriteAddrMode", cw.btnWritePersonality, cw.btnReadPersonality, 10,
                       "Write operating mode ...", written, notWritten,
                       "Write address mode in broadcast way.",
                       [this] { return CMDWriteAddrMode(cw.cbPersonality->currentIndex()); }),
        ParamOp::read(
            "ReadAddrMode", cw.btnWritePersonality, cw.btnReadPersonality, 10, "Reading operating mode ...",
            read, notRead, [] { return CMDReadAddrMode(); },
            [this](const QByteArray& answer) { return showAddressMode(ack::u8(answer)); }),
        ParamOp::write(
            "WriteDefaultLevel", w.btnWriteRDMFeature, w.btnReadRDMFeature, 10, "Writing default level...",
            written, notWritten, "Write default level in broadcast way.",
            [this] { return CMDWritePowerOnLevel(defaultLevelChannel(true), w.spinDefaultlevel->value()); }),
        ParamOp::read(
            "ReadDefaultLevel", w.btnWriteRDMFeature, w.btnReadRDMFeature, 10, "Reading default level...",
            read, notRead, [this] { return CMDReadPowerOnLevel(defaultLevelChannel(false)); },
            [this](const QByteArray& answer) { return showIn(w.spinDefaultlevel, ack::u8(answer)); }),
        ParamOp::write("WriteRDMAddr", w.btnWriteRDMAddr, w.btnReadRDMAddr, 10, "Writing RDM address...",
                       written, notWritten, "Write DMX512 address in broadcast way.",
                       [this] { return CMDWriteAddr(addressChannel(), w.spinBoxAddress->value()); }),
        ParamOp::read(
            "ReadRDMAddr", w.btnWriteRDMAddr, w.btnReadRDMAddr, 10, "Reading DMX address...", read, notRead,
            [this] { return CMDReadDMXAddr(addressChannel()); },
            [this](const QByteArray& answer) { return showIn(w.spinBoxAddress, ack::u16(answer)); }),
        ParamOp::write(
            "CurrentProgram", w.btnCurrentPrgramming, w.btnCurrentPrgrammingRead, 10,
            "Current programming...", "Current program successfully", "Current program failed",
            "Current program in broadcast way.",
            [this] { return CMDCurrentProgramming(currentChannel(), takeCurrent(w.lineEditCurrent)); }),
        ParamOp::read(
            "ReadCurrentProgram", w.btnCurrentPrgramming, w.btnCurrentPrgrammingRead, 5,
            "Reading current programming...", read, notRead,
            [this] { return CMDReadCurrentProgramming(currentChannel()); },
            [this](const QByteArray& answer) { return showIn(w.lineEditCurrent, ack::u16(answer)); }),
    };
}

void MultiChannelWindow::connectModelWidgets() {
    connect(cw.cbPersonality, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MultiChannelWindow::slot_PersonalityChange);
}

void MultiChannelWindow::enterBroadcastMode() {
    setAllEnabled({cw.btnReadPersonality, w.btnReadRDMFeature, w.btnReadRDMAddr, w.btnCurrentPrgrammingRead,
                   w.btnOTPRead},
                  false);
    cw.cbPersonality->setCurrentIndex(0);
    checkAllChannels();
    if (!channels.broadcastStatus.isEmpty()) showStatus(channels.broadcastStatus);
    attachChannelHandlers();
}

void MultiChannelWindow::enterUndetectedMode() {
    showStatus(QStringLiteral("Tool connected. Driver disconnected."));
    checkAllChannels();
    attachChannelHandlers();
}

void MultiChannelWindow::enterDetectedMode() {
    setAllEnabled({cw.cbPersonality,
                   cw.cbPersonalityChannel,
                   cw.cbDeviceAddr,
                   cw.cbChannel,
                   w.cbNTCType,
                   w.spinDefaultlevel,
                   w.spinBoxAddress,
                   w.lineEditCurrent,
                   w.lineEditHighOTP,
                   cw.btnWritePersonality,
                   cw.btnReadPersonality,
                   w.btnWriteRDMFeature,
                   w.btnReadRDMFeature,
                   w.btnWriteRDMAddr,
                   w.btnReadRDMAddr,
                   w.btnCurrentPrgramming,
                   w.btnCurrentPrgrammingRead,
                   w.btnOTP,
                   w.btnOTPRead,
                   w.btnDimming,
                   w.btnAddonFunctions,
                   w.btnConfig},
                  false);
    checkAllChannels();
    startInitialRead(initialReadSteps());
}

// --- Channel selection ---

bool MultiChannelWindow::singleAddress() const {
    return cw.cbPersonality->currentIndex() == 0;
}

int MultiChannelWindow::defaultLevelChannel(bool write) {
    if (!singleAddress()) return channels.numbers.value(cw.cbPersonalityChannel->currentIndex());
    if (write) {
        cw.cbPersonalityChannel->setCurrentIndex(0);
        cw.cbPersonalityChannel->setEnabled(false);
    }
    return 0;
}

int MultiChannelWindow::addressChannel() {
    if (!singleAddress()) return channels.numbers.value(cw.cbDeviceAddr->currentIndex());
    cw.cbDeviceAddr->setCurrentIndex(0);
    cw.cbDeviceAddr->setEnabled(false);
    return 0;
}

int MultiChannelWindow::currentChannel() const {
    // "All" and CH01 both address channel number 0.
    const int index = cw.cbChannel->currentIndex();
    return index <= 0 ? 0 : channels.numbers.value(index - 1);
}

void MultiChannelWindow::slot_PersonalityChange(int index) {
    QComboBox* level = cw.cbPersonalityChannel;
    QComboBox* address = cw.cbDeviceAddr;
    if (index == 0 && level->isEnabled()) {
        level->setCurrentIndex(0);
        address->setCurrentIndex(0);
        setAllEnabled({level, address}, false);
    } else if (!level->isEnabled()) {
        level->setCurrentIndex(0);
        address->setCurrentIndex(0);
        setAllEnabled({level, address}, true);
    }
}

bool MultiChannelWindow::showAddressMode(std::optional<int> mode) {
    if (!mode) return false;
    // Any answer but 0 means the driver is not in single-address mode.
    cw.cbPersonality->setCurrentIndex(*mode == 0 ? 0 : 1);
    return true;
}

// --- Channel switches ---

void MultiChannelWindow::checkAllChannels() {
    cw.checkBoxChannelMask1->setChecked(true);
    cw.checkBoxChannelMask1->setEnabled(false); // channel 1 cannot be switched off
    for (const SwitchableChannel& channel : channels.switchable)
        channel.box->setChecked(true);
}

bool MultiChannelWindow::showChannelState(std::optional<int> mask) {
    if (!mask) return false;
    // A state without channel 1's bit, or with bits of no channel, is not believed: all stay on.
    const bool known = *mask == 1 || *mask == 3 || *mask == 5 || *mask == 7;
    for (const SwitchableChannel& channel : channels.switchable)
        channel.box->setChecked(!known || (*mask & channel.maskBit));
    return true;
}

void MultiChannelWindow::attachChannelHandlers() {
    if (channelHandlersAttached) return;
    channelHandlersAttached = true;
    for (int i = 0; i < channels.switchable.size(); ++i)
        connect(channels.switchable[i].box, &QCheckBox::stateChanged, this,
                [this, i] { slot_ChannelStateChange(i); });
}

void MultiChannelWindow::setCheckedQuietly(QCheckBox* box, bool checked) {
    const QSignalBlocker quiet(box);
    // setCheckState, not setChecked: inside the box's own click a setChecked would leave the box
    // believing it still shows the state it reported, and the next click would go unreported.
    box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void MultiChannelWindow::slot_ChannelStateChange(int which) {
    const SwitchableChannel channel = channels.switchable.at(which);
    const bool on = channel.box->isChecked();
    const QString name = QStringLiteral("CH%1").arg(channel.number, 2, 10, QLatin1Char('0'));
    const QString question = QStringLiteral("%1 will be %2. Please confirm.")
                                 .arg(name, on ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    // Once the tool is lost nothing is asked, and the answer to a box that was open when it
    // went counts for nothing: the box shows again what the driver last had.
    if (isToolLost() || !Prompts::current().confirm(this, TipTitle, question) || isToolLost()) {
        setCheckedQuietly(channel.box, !on);
        return;
    }
    int mask = 1;
    for (const SwitchableChannel& c : channels.switchable)
        if (c.box->isChecked()) mask |= c.maskBit;
    const QString verb = on ? QStringLiteral("Enable") : QStringLiteral("Disable");
    Operation::Step step;
    step.tag = verb + name + QStringLiteral("ChannelState");
    step.frame = [mask] { return CMDWriteChannelState(mask); };
    step.wait = 5;
    step.onAcked = [this, verb, name](const QByteArray&) {
        showStatus(QStringLiteral("%1 %2 successfully.").arg(verb, name));
        return Next::finish();
    };
    // A write that did not take puts the box back, in broadcast mode too.
    step.onFailed = [this, verb, name, box = channel.box, on] {
        showStatus(QStringLiteral("%1 %2 failed").arg(verb, name));
        setCheckedQuietly(box, !on);
        return Next::finish();
    };
    showStatus(QStringLiteral("%1 channel %2")
                   .arg(on ? QStringLiteral("Enabling") : QStringLiteral("Disabling"))
                   .arg(channel.number));
    runOperation(step);
}

// --- Initial read ---

ReadStep MultiChannelWindow::channelStateStep() {
    return ReadStep(QStringLiteral("ReadChannelMask"), CMDReadChannelState(), 5)
        .applies([this](const QByteArray& answer) { return showChannelState(ack::u8(answer)); })
        .fallsBack([this] { checkAllChannels(); })
        .pauseAfter();
}

ReadStep MultiChannelWindow::addressModeStep() {
    return ReadStep(QStringLiteral("ReadAddrMode"), CMDReadAddrMode(), 5)
        .applies([this](const QByteArray& answer) {
            const std::optional<int> mode = ack::u8(answer);
            if (!showAddressMode(mode)) return false;
            cw.cbPersonality->setEnabled(true);
            cw.cbPersonalityChannel->setEnabled(*mode != 0);
            return true;
        })
        .fallsBack([this] {
            cw.cbPersonality->setCurrentIndex(0);
            cw.cbPersonality->setEnabled(true);
            cw.cbPersonalityChannel->setEnabled(false);
        })
        .afterwards([this] {
            makeUsable({cw.btnWritePersonality, cw.btnReadPersonality});
        })
        .pauseAfter();
}

ReadStep MultiChannelWindow::defaultLevelStep() {
    return ReadStep(QStringLiteral("ReadDefaultLevel"), CMDReadPowerOnLevel(), 10)
        .everyState([this] {
            makeUsable({w.spinDefaultlevel, w.btnWriteRDMFeature, w.btnReadRDMFeature});
        })
        .applies([this](const QByteArray& answer) { return showIn(w.spinDefaultlevel, ack::u8(answer)); })
        .pauseAfter();
}

ReadStep MultiChannelWindow::addressStep() {
    return ReadStep(QStringLiteral("ReadDMXAddr"), CMDReadDMXAddr(), 10)
        .everyState([this] {
            makeUsable({w.spinBoxAddress, w.btnWriteRDMAddr, w.btnReadRDMAddr});
        })
        .applies([this](const QByteArray& answer) { return showIn(w.spinBoxAddress, ack::u16(answer)); })
        .pauseAfter();
}

ReadStep MultiChannelWindow::currentStep() {
    return ReadStep(QStringLiteral("ReadProgrammedCurrent"), CMDReadCurrentProgramming(), 10)
        .everyState([this] {
            makeUsable({cw.cbChannel, w.lineEditCurrent, w.btnCurrentPrgramming, w.btnCurrentPrgrammingRead});
        })
        .applies([this](const QByteArray& answer) { return showIn(w.lineEditCurrent, ack::u16(answer)); })
        .pauseAfter();
}

ReadStep MultiChannelWindow::otpStep() {
    // The start-up read takes the trigger point from byte 2 alone.
    return ReadStep(QStringLiteral("CMDReadOTP"), CMDReadOTP(), 10)
        .everyState([this] {
            makeUsable({w.btnOTP, w.btnOTPRead, w.lineEditHighOTP});
        })
        .applies(
            [this](const QByteArray& answer) { return showIn(w.lineEditHighOTP, ack::byteAt(answer, 2)); });
}
