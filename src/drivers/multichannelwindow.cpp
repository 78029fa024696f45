#include "multichannelwindow.h"

#include "ack.h"
#include "entries.h"
#include "frames.h"
#include "models.h"
#include "prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

using namespace frames;

MultiChannelWindow::MultiChannelWindow(SerialPort& serialport, QWidget* parent)
    : DriverWindow(serialport, parent) {}

void MultiChannelWindow::begin(const FormWidgets& widgets, const ChannelFormWidgets& channelWidgets,
                               const QVector<QCheckBox*>& switchBoxes, const QString& status, bool state,
                               int commway) {
    cw = channelWidgets;
    const ModelInfo& info = modelInfo(model());
    for (int i = 0; i < switchBoxes.size(); ++i)
        switchable << SwitchableChannel{switchBoxes.at(i), i + 2, info.maskBits.value(i + 1)};
    broadcastStatus = status;
    DriverWindow::begin(widgets, state, commway);
}

namespace {
const QString Written = QStringLiteral("Write successfully");
const QString NotWritten = QStringLiteral("Write failed");
const QString Read = QStringLiteral("Read successfully");
const QString NotRead = QStringLiteral("Read failed");
} // namespace

void MultiChannelWindow::slot_WriteAddrMode() {
    writeParameter({cw.btnWritePersonality, cw.btnReadPersonality}, QStringLiteral("WriteAddrMode"), 10,
                   {QStringLiteral("Write operating mode ..."), Written, NotWritten,
                    QStringLiteral("Write address mode in broadcast way.")},
                   [this] { return CMDWriteAddrMode(cw.cbPersonality->currentIndex()); });
}

void MultiChannelWindow::slot_ReadAddrMode() {
    readParameter(
        {cw.btnWritePersonality, cw.btnReadPersonality}, QStringLiteral("ReadAddrMode"), 10,
        {QStringLiteral("Reading operating mode ..."), Read, NotRead}, [] { return CMDReadAddrMode(); },
        [this](const QByteArray& answer) { return showAddressMode(ack::u8(answer)); });
}

void MultiChannelWindow::slot_WriteDefaultLevel() {
    writeParameter(
        {w.btnWriteRDMFeature, w.btnReadRDMFeature}, QStringLiteral("WriteDefaultLevel"), 10,
        {QStringLiteral("Writing default level..."), Written, NotWritten,
         QStringLiteral("Write default level in broadcast way.")},
        [this] { return CMDWritePowerOnLevel(defaultLevelChannel(true), w.spinDefaultlevel->value()); });
}

void MultiChannelWindow::slot_ReadDefaultLevel() {
    readParameter(
        {w.btnWriteRDMFeature, w.btnReadRDMFeature}, QStringLiteral("ReadDefaultLevel"), 10,
        {QStringLiteral("Reading default level..."), Read, NotRead},
        [this] { return CMDReadPowerOnLevel(defaultLevelChannel(false)); },
        [this](const QByteArray& answer) { return showIn(w.spinDefaultlevel, ack::u8(answer)); });
}

void MultiChannelWindow::slot_WriteRDMAddr() {
    writeParameter({w.btnWriteRDMAddr, w.btnReadRDMAddr}, QStringLiteral("WriteRDMAddr"), 10,
                   {QStringLiteral("Writing RDM address..."), Written, NotWritten,
                    QStringLiteral("Write DMX512 address in broadcast way.")},
                   [this] { return CMDWriteAddr(addressChannel(), w.spinBoxAddress->value()); });
}

void MultiChannelWindow::slot_ReadRDMAddr() {
    readParameter(
        {w.btnWriteRDMAddr, w.btnReadRDMAddr}, QStringLiteral("ReadRDMAddr"), 10,
        {QStringLiteral("Reading DMX address..."), Read, NotRead},
        [this] { return CMDReadDMXAddr(addressChannel()); },
        [this](const QByteArray& answer) { return showIn(w.spinBoxAddress, ack::u16(answer)); });
}

void MultiChannelWindow::slot_CurrentProgram() {
    writeParameter(
        {w.btnCurrentPrgramming, w.btnCurrentPrgrammingRead}, QStringLiteral("CurrentProgram"), 10,
        {QStringLiteral("Current programming..."), QStringLiteral("Current program successfully"),
         QStringLiteral("Current program failed"), QStringLiteral("Current program in broadcast way.")},
        [this] { return CMDCurrentProgramming(currentChannel(), takeCurrent(w.lineEditCurrent)); });
}

void MultiChannelWindow::slot_CurrentProgramRead() {
    readParameter(
        {w.btnCurrentPrgramming, w.btnCurrentPrgrammingRead}, QStringLiteral("ReadCurrentProgram"), 5,
        {QStringLiteral("Reading current programming..."), Read, NotRead},
        [this] { return CMDReadCurrentProgramming(currentChannel()); },
        [this](const QByteArray& answer) { return showIn(w.lineEditCurrent, ack::u16(answer)); });
}

void MultiChannelWindow::connectModelWidgets() {
    connect(cw.btnWritePersonality, &QPushButton::released, this, &MultiChannelWindow::slot_WriteAddrMode);
    connect(cw.btnReadPersonality, &QPushButton::released, this, &MultiChannelWindow::slot_ReadAddrMode);
    connect(cw.cbPersonality, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MultiChannelWindow::slot_PersonalityChange);
}

void MultiChannelWindow::enterBroadcastMode() {
    setAllEnabled({cw.btnReadPersonality, w.btnReadRDMFeature, w.btnReadRDMAddr, w.btnCurrentPrgrammingRead,
                   w.btnOTPRead},
                  false);
    cw.cbPersonality->setCurrentIndex(0);
    checkAllChannels();
    if (!broadcastStatus.isEmpty()) showStatus(broadcastStatus);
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
    startInitialRead(initialReadRows());
}

// --- Channel selection ---

int MultiChannelWindow::channelNumber(int index) const {
    return modelInfo(model()).channelNumbers.value(index);
}

bool MultiChannelWindow::singleAddress() const {
    return cw.cbPersonality->currentIndex() == 0;
}

int MultiChannelWindow::defaultLevelChannel(bool write) {
    if (!singleAddress()) return channelNumber(cw.cbPersonalityChannel->currentIndex());
    if (write) {
        cw.cbPersonalityChannel->setCurrentIndex(0);
        cw.cbPersonalityChannel->setEnabled(false);
    }
    return 0;
}

int MultiChannelWindow::addressChannel() {
    if (!singleAddress()) return channelNumber(cw.cbDeviceAddr->currentIndex());
    cw.cbDeviceAddr->setCurrentIndex(0);
    cw.cbDeviceAddr->setEnabled(false);
    return 0;
}

int MultiChannelWindow::currentChannel() const {
    // "All" and CH01 both address channel number 0.
    const int index = cw.cbChannel->currentIndex();
    return index <= 0 ? 0 : channelNumber(index - 1);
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
    for (const SwitchableChannel& channel : switchable)
        channel.box->setChecked(true);
}

bool MultiChannelWindow::showChannelState(std::optional<int> mask) {
    if (!mask) return false;
    // A state without channel 1's bit, or with bits of no channel, is not believed: all stay on.
    const bool known = *mask == 1 || *mask == 3 || *mask == 5 || *mask == 7;
    for (const SwitchableChannel& channel : switchable)
        channel.box->setChecked(!known || (*mask & channel.maskBit));
    return true;
}

void MultiChannelWindow::attachChannelHandlers() {
    if (channelHandlersAttached) return;
    channelHandlersAttached = true;
    for (int i = 0; i < switchable.size(); ++i)
        connect(switchable[i].box, &QCheckBox::stateChanged, this, [this, i] { slot_ChannelStateChange(i); });
}

void MultiChannelWindow::setCheckedQuietly(QCheckBox* box, bool checked) {
    const QSignalBlocker quiet(box);
    // setCheckState, not setChecked: inside the box's own click a setChecked would leave the box
    // believing it still shows the state it reported, and the next click would go unreported.
    box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void MultiChannelWindow::slot_ChannelStateChange(int which) {
    const SwitchableChannel channel = switchable.at(which);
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
    for (const SwitchableChannel& c : switchable)
        if (c.box->isChecked()) mask |= c.maskBit;
    const QString verb = on ? QStringLiteral("Enable") : QStringLiteral("Disable");
    ChainStep row = chainRow(
        verb + name + QStringLiteral("ChannelState"), [mask] { return CMDWriteChannelState(mask); }, 5);
    row.answered = [this, verb, name](const QByteArray&) {
        showStatus(QStringLiteral("%1 %2 successfully.").arg(verb, name));
        return Flow::done();
    };
    // A write that did not take puts the box back, in broadcast mode too.
    row.failed = [this, verb, name, box = channel.box, on] {
        showStatus(QStringLiteral("%1 %2 failed").arg(verb, name));
        setCheckedQuietly(box, !on);
        return Flow::fail();
    };
    showStatus(QStringLiteral("%1 channel %2")
                   .arg(on ? QStringLiteral("Enabling") : QStringLiteral("Disabling"))
                   .arg(channel.number));
    run({{row}, {}});
}

// --- Initial read ---

namespace {
// Every row of the shared start-up read but the last is followed by the step pause.
ChainStep pausedAfter(ChainStep row) {
    row.pauseAfter = true;
    return row;
}
} // namespace

ChainStep MultiChannelWindow::channelStateRow() {
    return pausedAfter(readRow(
        QStringLiteral("ReadChannelMask"), [] { return CMDReadChannelState(); }, 5,
        [this](const QByteArray& answer) { return showChannelState(ack::u8(answer)); },
        [this] { checkAllChannels(); }));
}

ChainStep MultiChannelWindow::addressModeRow() {
    const ChainStep row = readRow(
        QStringLiteral("ReadAddrMode"), [] { return CMDReadAddrMode(); }, 5,
        [this](const QByteArray& answer) {
            const std::optional<int> mode = ack::u8(answer);
            if (!showAddressMode(mode)) return false;
            cw.cbPersonality->setEnabled(true);
            cw.cbPersonalityChannel->setEnabled(*mode != 0);
            return true;
        },
        [this] {
            cw.cbPersonality->setCurrentIndex(0);
            cw.cbPersonality->setEnabled(true);
            cw.cbPersonalityChannel->setEnabled(false);
        });
    return pausedAfter(afterwards(row, [this] {
        makeUsable({cw.btnWritePersonality, cw.btnReadPersonality});
    }));
}

ChainStep MultiChannelWindow::unlockingRow(const QString& tag, std::function<QByteArray()> frame,
                                           std::function<bool(const QByteArray&)> show,
                                           const QVector<QWidget*>& widgets) {
    return onEveryState(readRow(tag, std::move(frame), 10, std::move(show)),
                        [this, widgets] { makeUsable(widgets); });
}

ChainStep MultiChannelWindow::defaultLevelRow() {
    return pausedAfter(unlockingRow(
        QStringLiteral("ReadDefaultLevel"), [] { return CMDReadPowerOnLevel(); },
        [this](const QByteArray& answer) { return showIn(w.spinDefaultlevel, ack::u8(answer)); },
        {w.spinDefaultlevel, w.btnWriteRDMFeature, w.btnReadRDMFeature}));
}

ChainStep MultiChannelWindow::addressRow() {
    return pausedAfter(unlockingRow(
        QStringLiteral("ReadDMXAddr"), [] { return CMDReadDMXAddr(); },
        [this](const QByteArray& answer) { return showIn(w.spinBoxAddress, ack::u16(answer)); },
        {w.spinBoxAddress, w.btnWriteRDMAddr, w.btnReadRDMAddr}));
}

ChainStep MultiChannelWindow::currentRow() {
    return pausedAfter(unlockingRow(
        QStringLiteral("ReadProgrammedCurrent"), [] { return CMDReadCurrentProgramming(); },
        [this](const QByteArray& answer) { return showIn(w.lineEditCurrent, ack::u16(answer)); },
        {cw.cbChannel, w.lineEditCurrent, w.btnCurrentPrgramming, w.btnCurrentPrgrammingRead}));
}

ChainStep MultiChannelWindow::otpRow() {
    // The start-up read takes the trigger point from byte 2 alone.
    return unlockingRow(
        QStringLiteral("CMDReadOTP"), [] { return CMDReadOTP(); },
        [this](const QByteArray& answer) { return showIn(w.lineEditHighOTP, ack::byteAt(answer, 2)); },
        {w.btnOTP, w.btnOTPRead, w.lineEditHighOTP});
}
