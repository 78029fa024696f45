// DriverWindow: the over-temperature protection write and read. Which frames each model sends,
// in which order and with which pauses, is the core's OTP operations' (otp.h); here their reports
// meet the group's widgets and texts, once for the three models.

#include "driverwindow.h"

#include "entries.h"
#include "models.h"
#include "otp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

void DriverWindow::slot_WriteOTP() {
    showStatus(QStringLiteral("Write OTP"));
    const int trigger = takeTriggerPoint(w.lineEditHighOTP);
    otpWriting = true;
    showOtpButtons();
    const bool broadcast = isBroadcast();
    OpHooks hooks;
    // A write shows on the selector whether the driver takes the type: "33K" when it does not.
    hooks.decided = [this](const Item&, bool takes) {
        if (!takes) w.cbNTCType->setCurrentIndex(0);
        w.cbNTCType->setEnabled(takes);
    };
    // A broadcast reports no failure: it goes on whatever the answers.
    if (!broadcast)
        hooks.missed = [this](const Item& item) {
            // The models that take the NTC type after the points have a text of their own for it.
            const bool typeAfterPoints = !modelInfo(model()).checksNtcSupport;
            showStatus(typeAfterPoints && item.is(QStringLiteral("ntc-type")) ? QStringLiteral("Write failed")
                                                                               : QStringLiteral("Write OTP failed."));
        };
    // The NTC type as the selector shows it when its frame is built.
    Chain chain = otpWrite(model(), broadcast, constant(trigger), [this] { return w.cbNTCType->currentIndex(); },
                           hooks);
    chain.finished = [this, broadcast](bool succeeded) {
        if (succeeded)
            showStatus(broadcast ? QStringLiteral("Write OTP in broadcast way.")
                                 : QStringLiteral("Write OTP successfully."));
        otpWriting = false;
        showOtpButtons();
    };
    run(std::move(chain));
}

void DriverWindow::slot_ReadOTP() {
    showStatus(QStringLiteral("Reading OTP"));
    otpReading = true;
    showOtpButtons();
    OpHooks hooks;
    hooks.done = [this](const Item& item, qint64 value) {
        if (item.is(QStringLiteral("ntc-type")))
            showNtcType(int(value));
        else
            showIn(w.lineEditHighOTP, int(value));
    };
    hooks.missed = [this](const Item&) { showStatus(QStringLiteral("Read OTP failed.")); };
    Chain chain = otpRead(model(), hooks);
    chain.finished = [this](bool succeeded) {
        if (succeeded) showStatus(QStringLiteral("Read successfully"));
        otpReading = false;
        showOtpButtons();
    };
    run(std::move(chain));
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
