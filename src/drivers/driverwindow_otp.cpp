// DriverWindow: the over-temperature protection write and read, each a chain of rows. Which rows
// a model takes follows from its row in the model table; what each row's answer does is here,
// once for the three models.

#include "driverwindow.h"

#include "ack.h"
#include "entries.h"
#include "frames.h"
#include "models.h"
#include "ntcsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Where the NTC type row is in a chain that starts with the two rows of the support check.
constexpr int AfterCheck = 2;
} // namespace

void DriverWindow::slot_WriteOTP() {
    showStatus(QStringLiteral("Write OTP"));
    const int trigger = takeTriggerPoint(w.lineEditHighOTP);
    otpWriting = true;
    showOtpButtons();
    run(otpWriteChain(trigger));
}

void DriverWindow::slot_ReadOTP() {
    showStatus(QStringLiteral("Reading OTP"));
    otpReading = true;
    showOtpButtons();
    run(otpReadChain());
}

// A model that checks NTC support asks first and writes the NTC type ahead of the two points; a
// broadcast cannot ask, so it sends the points alone. The other models always take the NTC type
// and get it after the points, in broadcast mode too.
Chain DriverWindow::otpWriteChain(int trigger) {
    const bool broadcast = isBroadcast();
    const bool checksSupport = modelInfo(model()).checksNtcSupport;
    // The single-channel driver wants the step pause before its NTC type as well.
    const bool pauseBeforeType = modelInfo(model()).pausesBeforeNtcTypeWrite;
    const auto end = [this](const QString& text) {
        return [this, text] {
            showStatus(text);
            return Flow::fail();
        };
    };
    const QString failed = QStringLiteral("Write OTP failed.");
    // A broadcast has no one answer to judge: its writes go on whatever the outcome.
    const auto write = [&](const QString& tag, std::function<QByteArray()> frame,
                           const QString& failureText) {
        ChainStep row = chainRow(tag, std::move(frame));
        row.failed = broadcast ? std::function<Flow()>(Flow::next) : end(failureText);
        return row;
    };
    const auto ntcType = [this] { return frames::CMDWriteNTCType(w.cbNTCType->currentIndex()); };

    QVector<ChainStep> rows;
    if (checksSupport && !broadcast) {
        // A write shows on the selector whether the driver takes the type: "33K" when it does not.
        rows << ntcSupportRows(QStringLiteral("WriteOTPReadProductIndex"),
                               QStringLiteral("WriteOTPReadFWVersion"), AfterCheck, [this](bool takes) {
                                   if (!takes) w.cbNTCType->setCurrentIndex(0);
                                   w.cbNTCType->setEnabled(takes);
                               });
        for (ChainStep& row : rows)
            row.failed = end(failed);
        rows << write(QStringLiteral("WriteOTPType"), ntcType, failed);
    }
    rows << write(
        QStringLiteral("WriteOTPTrig"), [trigger] { return frames::CMDWriteOTP(0, trigger); }, failed);
    rows << write(
        QStringLiteral("WriteOTPMAX"), [trigger] { return frames::CMDWriteOTP(1, trigger + 10); }, failed);
    rows.last().pauseBefore = true;
    if (!checksSupport) {
        rows << write(QStringLiteral("WriteOTPType"), ntcType, QStringLiteral("Write failed"));
        rows.last().pauseBefore = pauseBeforeType;
    }
    return {rows, [this, broadcast](bool succeeded) {
                if (succeeded)
                    showStatus(broadcast ? QStringLiteral("Write OTP in broadcast way.")
                                         : QStringLiteral("Write OTP successfully."));
                otpWriting = false;
                showOtpButtons();
            }};
}

// The NTC type, after the support check where the model has one, then the trigger point, which
// stands for both points. The three-channel window names its rows differently.
Chain DriverWindow::otpReadChain() {
    const bool checksSupport = modelInfo(model()).checksNtcSupport;
    const auto failed = [this] {
        showStatus(QStringLiteral("Read OTP failed."));
        return Flow::fail();
    };
    QVector<ChainStep> rows;
    if (checksSupport)
        rows << ntcSupportRows(QStringLiteral("ReadOTPReadProductIndex"),
                               QStringLiteral("ReadOTPReadVersion"), AfterCheck);

    ChainStep type =
        chainRow(checksSupport ? QStringLiteral("ReadOTPReadNTCType") : QStringLiteral("Read NTC type"),
                 [] { return frames::CMDReadNTCType(); });
    // Answered in byte 1, as every other one-byte value.
    type.answered = [this](const QByteArray& answer) {
        const std::optional<int> value = ack::u8(answer);
        if (!value) return Flow::unusable();
        w.cbNTCType->setCurrentIndex(*value == 0 ? 0 : 1);
        return Flow::next();
    };
    ChainStep trigger = chainRow(checksSupport ? QStringLiteral("ReadOTP") : QStringLiteral("CMDReadOTP"),
                                 [] { return frames::CMDReadOTP(); });
    trigger.answered = [this](const QByteArray& answer) {
        return showIn(w.lineEditHighOTP, ack::u16(answer)) ? Flow::next() : Flow::unusable();
    };
    rows << type << trigger;
    for (ChainStep& row : rows)
        row.failed = failed;
    return {rows, [this](bool succeeded) {
                if (succeeded) showStatus(QStringLiteral("Read successfully"));
                otpReading = false;
                showOtpButtons();
            }};
}

// A write holds both OTP buttons, a read only its own, which shows "Reading" meanwhile. The
// read button stays off in broadcast mode.
void DriverWindow::showOtpButtons() {
    const auto hold = [this](QPushButton* button, bool busy, bool usable) {
        if (busy)
            held.insert(button);
        else
            held.remove(button);
        button->setEnabled(!busy && usable);
    };
    hold(w.btnOTP, otpWriting, true);
    hold(w.btnOTPRead, otpWriting || otpReading, !isBroadcast());
    w.btnOTPRead->setText(otpReading ? QStringLiteral("Reading") : QStringLiteral("Read"));
}
