/*
 * Holds what the windows with several channels have in common: parameter buttons that act on a
 * selected channel, the address mode, the channel switches and the start-up read. The address mode
 * decides whether the level and address operations use their channel selectors or channel 0.
 * Channel boxes are first set from the start mode or the driver's answer and get their handlers
 * only afterwards, so that filling the form never asks the user or sends a switch. From then on a
 * change is confirmed, sent as a mask of all channels, and taken back if it is declined or fails.
 */
#include "multichannelwindow.h"

#include "entries.h"
#include "frames.h"
#include "models.h"
#include "parameterops.h"
#include "prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>


MultiChannelWindow::MultiChannelWindow(SerialPort& serialport, QWidget* parent)
    : DriverWindow(serialport, parent) {}

void MultiChannelWindow::begin(const FormWidgets& widgets, const ChannelFormWidgets& channelWidgets,
                               const QVector<QCheckBox*>& switchBoxes, const QString& status, bool state,
                               int commway) {
    // The channel widgets, the switch list and the broadcast text must be in place before the base
    // begin(), because that enters the start mode, and the start modes here use all three.
    cw = channelWidgets;
    const ModelInfo& info = modelInfo(model());
    // Channel 1 has no entry, so positions are shifted: box 0 is channel 2 and takes entry 1 of
    // the model's mask bits, box 1 is channel 3 and takes entry 2.
    for (int i = 0; i < switchBoxes.size(); ++i)
        switchable << SwitchableChannel{switchBoxes.at(i), i + 2, info.maskBits.value(i + 1)};
    broadcastStatus = status;
    DriverWindow::begin(widgets, state, commway);
}

namespace {
// Outcome texts shared by the address mode, level and address buttons. Reading the current uses
// the read pair too, while writing it has texts of its own.
const QString Written = QStringLiteral("Write successfully");
const QString NotWritten = QStringLiteral("Write failed");
const QString Read = QStringLiteral("Read successfully");
const QString NotRead = QStringLiteral("Read failed");
} // namespace

void MultiChannelWindow::slot_WriteAddrMode() {
    // The address mode belongs to the driver as a whole, so -1 stands where the other parameters
    // pass a channel index. The selector's index is the value written: 0 is single-address mode.
    writeParameter({cw.btnWritePersonality, cw.btnReadPersonality}, QStringLiteral("address-mode"), -1,
                   cw.cbPersonality->currentIndex(),
                   {QStringLiteral("Write operating mode ..."), Written, NotWritten,
                    QStringLiteral("Write address mode in broadcast way.")});
}

void MultiChannelWindow::slot_ReadAddrMode() {
    readParameter({cw.btnWritePersonality, cw.btnReadPersonality}, QStringLiteral("address-mode"), -1,
                  {QStringLiteral("Reading operating mode ..."), Read, NotRead},
                  [this](int mode) { showAddressMode(mode); });
}

void MultiChannelWindow::slot_WriteDefaultLevel() {
    writeParameter({w.btnWriteRDMFeature, w.btnReadRDMFeature}, QStringLiteral("level"), defaultLevelChannel(true),
                   w.spinDefaultlevel->value(),
                   {QStringLiteral("Writing default level..."), Written, NotWritten,
                    QStringLiteral("Write default level in broadcast way.")});
}

void MultiChannelWindow::slot_ReadDefaultLevel() {
    readParameter({w.btnWriteRDMFeature, w.btnReadRDMFeature}, QStringLiteral("level"), defaultLevelChannel(false),
                  {QStringLiteral("Reading default level..."), Read, NotRead},
                  [this](int level) { showIn(w.spinDefaultlevel, level); });
}

void MultiChannelWindow::slot_WriteRDMAddr() {
    writeParameter({w.btnWriteRDMAddr, w.btnReadRDMAddr}, QStringLiteral("address"), addressChannel(),
                   w.spinBoxAddress->value(),
                   {QStringLiteral("Writing RDM address..."), Written, NotWritten,
                    QStringLiteral("Write DMX512 address in broadcast way.")});
}

void MultiChannelWindow::slot_ReadRDMAddr() {
    readParameter({w.btnWriteRDMAddr, w.btnReadRDMAddr}, QStringLiteral("address"), addressChannel(),
                  {QStringLiteral("Reading DMX address..."), Read, NotRead},
                  [this](int address) { showIn(w.spinBoxAddress, address); });
}

void MultiChannelWindow::slot_CurrentProgram() {
    // currentChannel() only looks at the selector, whereas takeCurrent() may rewrite the field, so
    // the user sees the corrected current before the operation starts.
    writeParameter(
        {w.btnCurrentPrgramming, w.btnCurrentPrgrammingRead}, QStringLiteral("current"), currentChannel(),
        takeCurrent(w.lineEditCurrent),
        {QStringLiteral("Current programming..."), QStringLiteral("Current program successfully"),
         QStringLiteral("Current program failed"), QStringLiteral("Current program in broadcast way.")});
}

void MultiChannelWindow::slot_CurrentProgramRead() {
    readParameter({w.btnCurrentPrgramming, w.btnCurrentPrgrammingRead}, QStringLiteral("current"), currentChannel(),
                  {QStringLiteral("Reading current programming..."), Read, NotRead},
                  [this](int mA) { showIn(w.lineEditCurrent, mA); });
}

void MultiChannelWindow::connectModelWidgets() {
    connect(cw.btnWritePersonality, &QPushButton::released, this, &MultiChannelWindow::slot_WriteAddrMode);
    connect(cw.btnReadPersonality, &QPushButton::released, this, &MultiChannelWindow::slot_ReadAddrMode);
    connect(cw.cbPersonality, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MultiChannelWindow::slot_PersonalityChange);
}

// Reading is off because broadcast mode gets no values back. With nothing to read, the form
// assumes single-address mode and all channels on. The boxes are set before the handlers are
// attached; the other way round, setting them could open confirmation questions.
void MultiChannelWindow::enterBroadcastMode() {
    setAllEnabled({cw.btnReadPersonality, w.btnReadRDMFeature, w.btnReadRDMAddr, w.btnCurrentPrgrammingRead,
                   w.btnOTPRead},
                  false);
    cw.cbPersonality->setCurrentIndex(0);
    checkAllChannels();
    if (!broadcastStatus.isEmpty()) showStatus(broadcastStatus);
    attachChannelHandlers();
}

// Nothing is read here either, so the boxes show all channels on and the handlers can be attached
// at once.
void MultiChannelWindow::enterUndetectedMode() {
    showStatus(QStringLiteral("Tool connected. Driver disconnected."));
    checkAllChannels();
    attachChannelHandlers();
}

// Locks the parameter widgets until the start-up rows release them one by one. The channel
// handlers are deliberately not attached here: the read still has to set the boxes, and the
// model's own startupRowOver() attaches them once that is done.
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
    startInitialRead();
}

// --- Channel selection ---

bool MultiChannelWindow::singleAddress() const {
    return cw.cbPersonality->currentIndex() == 0;
}

// In single-address mode the level belongs to channel 0 whatever the selector shows. A write also
// moves the selector to the first entry and disables it, so the form matches what is sent; a read
// leaves it alone. In the other mode the selector's index is the channel, 0 for CH01.
int MultiChannelWindow::defaultLevelChannel(bool write) {
    if (!singleAddress()) return cw.cbPersonalityChannel->currentIndex();
    if (write) {
        cw.cbPersonalityChannel->setCurrentIndex(0);
        cw.cbPersonalityChannel->setEnabled(false);
    }
    return 0;
}

// Works like defaultLevelChannel(), except that reads and writes alike reset and disable the
// selector in single-address mode.
int MultiChannelWindow::addressChannel() {
    if (!singleAddress()) return cw.cbDeviceAddr->currentIndex();
    cw.cbDeviceAddr->setCurrentIndex(0);
    cw.cbDeviceAddr->setEnabled(false);
    return 0;
}

// Does not depend on the address mode. Index 2 gives channel 1, while index 0 would give -1 and is
// raised to 0.
int MultiChannelWindow::currentChannel() const {
    // "All" and CH01 both address CH01.
    return qMax(0, cw.cbChannel->currentIndex() - 1);
}

// Keeps the two channel selectors in step with the address mode. The level selector's enabled
// state stands for both, as they are switched together here. Going from index 1 to 0 with the
// selectors enabled resets and disables them; going from 0 to 1 with them disabled resets and
// enables them. If index 1 arrives while the level selector is already enabled, nothing happens
// and the chosen channels are kept.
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

// Used by the Read button and by the start-up read. When the index really changes, the selector's
// signal runs slot_PersonalityChange(), which adjusts the channel selectors as if the user had
// changed the mode.
void MultiChannelWindow::showAddressMode(int mode) {
    // Any answer but 0 means the driver is not in single-address mode.
    cw.cbPersonality->setCurrentIndex(mode == 0 ? 0 : 1);
}

// --- Channel switches ---

void MultiChannelWindow::checkAllChannels() {
    cw.checkBoxChannelMask1->setChecked(true);
    cw.checkBoxChannelMask1->setEnabled(false); // channel 1 cannot be switched off
    for (const SwitchableChannel& channel : switchable)
        channel.box->setChecked(true);
}

// Example: mask 5 is 4 + 1, so a box with bit 4 is checked and one with bit 2 is not. Mask 4 lacks
// channel 1's bit and mask 9 has an unused one, so both leave every box checked.
void MultiChannelWindow::showChannelState(int mask) {
    // A state without channel 1's bit, or with bits of no channel, is not believed: all stay on.
    const bool known = mask == 1 || mask == 3 || mask == 5 || mask == 7;
    for (const SwitchableChannel& channel : switchable)
        channel.box->setChecked(!known || (mask & channel.maskBit));
}

void MultiChannelWindow::attachChannelHandlers() {
    // Connections to a lambda cannot be made unique by Qt, so this flag does it. A second
    // connection would ask and send twice for one click.
    if (channelHandlersAttached) return;
    channelHandlersAttached = true;
    for (int i = 0; i < switchable.size(); ++i)
        connect(switchable[i].box, &QCheckBox::stateChanged, this, [this, i] { slot_ChannelStateChange(i); });
}

// Without blocked signals, putting a box back would itself count as a change and open the
// confirmation again for the opposite state.
void MultiChannelWindow::setCheckedQuietly(QCheckBox* box, bool checked) {
    const QSignalBlocker quiet(box);
    // setCheckState, not setChecked: inside the box's own click a setChecked would leave the box
    // believing it still shows the state it reported, and the next click would go unreported.
    box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Runs after the box has changed, so isChecked() is already the requested state and !on is the one
// to return to. The number is padded to two digits: channel 2 is asked about as "CH02".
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
    // The frame carries the state of all channels, not just the changed one. Channel 1 is always
    // in it; with bit 4 checked and bit 2 unchecked the mask is 1 + 4 = 5.
    int mask = 1;
    for (const SwitchableChannel& c : switchable)
        if (c.box->isChecked()) mask |= c.maskBit;
    const QString verb = on ? QStringLiteral("Enable") : QStringLiteral("Disable");
    OpHooks hooks;
    hooks.done = [this, verb, name](const Item&, qint64) {
        showStatus(QStringLiteral("%1 %2 successfully.").arg(verb, name));
    };
    // A write that did not take puts the box back, in broadcast mode too.
    hooks.missed = [this, verb, name, box = channel.box, on](const Item&) {
        showStatus(QStringLiteral("%1 %2 failed").arg(verb, name));
        setCheckedQuietly(box, !on);
    };
    showStatus(QStringLiteral("%1 channel %2")
                   .arg(on ? QStringLiteral("Enabling") : QStringLiteral("Disabling"))
                   .arg(channel.number));
    run(channelSwitch(model(), channel.number, on, mask, hooks));
}

// --- Initial read ---

void MultiChannelWindow::showStartupValue(const Item& item, int value) {
    if (item.is(QStringLiteral("channels"))) {
        showChannelState(value);
    } else if (item.is(QStringLiteral("address-mode"))) {
        showAddressMode(value);
        cw.cbPersonality->setEnabled(true);
        // Set after showAddressMode(), whose index change may already have switched the selectors.
        // When the index stays the same no signal fires, so this line is what settles the level
        // selector for the mode read: off for 0, on for anything else.
        cw.cbPersonalityChannel->setEnabled(value != 0);
    } else if (item.is(QStringLiteral("level"), 0)) {
        showIn(w.spinDefaultlevel, value);
    } else if (item.is(QStringLiteral("address"), 0)) {
        showIn(w.spinBoxAddress, value);
    } else if (item.is(QStringLiteral("current"), 0)) {
        showIn(w.lineEditCurrent, value);
    } else if (item.is(QStringLiteral("ntc-type"))) {
        showNtcType(value);
    } else if (item.is(QStringLiteral("otp-trigger"))) {
        showIn(w.lineEditHighOTP, value);
    }
}

// Only the channels, the address mode and the NTC type get a substitute. A failed level, address,
// current or trigger point row leaves its field showing what it showed before.
void MultiChannelWindow::startupFallback(const Item& item) {
    if (item.is(QStringLiteral("channels"))) {
        checkAllChannels();
    } else if (item.is(QStringLiteral("address-mode"))) {
        cw.cbPersonality->setCurrentIndex(0);
        cw.cbPersonality->setEnabled(true);
        cw.cbPersonalityChannel->setEnabled(false);
    } else if (item.is(QStringLiteral("ntc-type"))) {
        ntcTypeUnknown();
    }
}

void MultiChannelWindow::startupRowTouched(const Item& item) {
    // These rows make their widgets usable on every state they receive, the retries included.
    if (item.is(QStringLiteral("level"), 0))
        makeUsable({w.spinDefaultlevel, w.btnWriteRDMFeature, w.btnReadRDMFeature});
    else if (item.is(QStringLiteral("address"), 0))
        makeUsable({w.spinBoxAddress, w.btnWriteRDMAddr, w.btnReadRDMAddr});
    else if (item.is(QStringLiteral("current"), 0))
        makeUsable({cw.cbChannel, w.lineEditCurrent, w.btnCurrentPrgramming, w.btnCurrentPrgrammingRead});
    else if (item.is(QStringLiteral("otp-trigger")))
        makeUsable({w.btnOTP, w.btnOTPRead, w.lineEditHighOTP});
}

void MultiChannelWindow::startupRowOver(const Item& item) {
    // The mode buttons come back when the row ends, whether or not it succeeded. The model windows
    // call this first in their own overrides and then add their steps, such as attaching the
    // channel handlers.
    if (item.is(QStringLiteral("address-mode"))) makeUsable({cw.btnWritePersonality, cw.btnReadPersonality});
}
