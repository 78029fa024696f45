// DriverWindow: the over-temperature protection write and read. Each is a chain of exchanges on
// the operation engine; which steps a model takes is data (otpplan.h), what each step's answer
// does is here, once for the three models.

#include "driverwindow.h"

#include "ack.h"
#include "entries.h"
#include "frames.h"
#include "timing.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using Next = Operation::Next;

namespace {
int indexOf(const QVector<OtpPlan::Step>& plan, OtpPlan::Kind kind) {
    for (int i = 0; i < plan.size(); ++i)
        if (plan.at(i).kind == kind) return i;
    return plan.size();
}

// Step `index` of `plan`, after the step pause where the plan puts one.
Next goTo(const QVector<OtpPlan::Step>& plan, int index) {
    return Next::step(index, plan.at(index).pauseBefore ? timing().stepPauseMs : 0);
}
} // namespace

void DriverWindow::slot_WriteOTP() {
    showStatus(QStringLiteral("Write OTP"));
    TempOTPInt = takeTriggerPoint(w.lineEditHighOTP);
    otpWriting = true;
    showOtpButtons();
    const OtpPlan plan = otpPlan(model());
    otpWriteSteps = CommState == 1 ? plan.broadcastWrite : plan.write;
    runOtp(otpWriteSteps, true);
}

void DriverWindow::slot_ReadOTP() {
    showStatus(QStringLiteral("Reading OTP"));
    otpReading = true;
    showOtpButtons();
    otpReadSteps = otpPlan(model()).read;
    runOtp(otpReadSteps, false);
}

void DriverWindow::runOtp(const QVector<OtpPlan::Step>& plan, bool write) {
    QVector<Operation::Step> chain;
    for (int i = 0; i < plan.size(); ++i) {
        Operation::Step step;
        step.tag = plan.at(i).tag;
        step.frame = [this, kind = plan.at(i).kind, write] { return otpFrame(kind, write); };
        step.wait = 10;
        step.onAcked = [this, i, write](const QByteArray& answer) {
            return write ? slot_SlotWriteOTP(i, answer) : slot_SlotReadOTP(i, answer);
        };
        step.onFailed = [this, i, write] {
            return write ? slot_SlotWriteOTP(i, std::nullopt) : slot_SlotReadOTP(i, std::nullopt);
        };
        chain << step;
    }
    (new Operation(CurrentSerial, CMDType, chain, this))->start();
}

// Built when the step is sent: the NTC type as selected then, the maximum point after the pause
// that precedes it.
QByteArray DriverWindow::otpFrame(OtpPlan::Kind kind, bool write) const {
    switch (kind) {
    case OtpPlan::ProductIndex:
        return frames::CMDReadProductIndex();
    case OtpPlan::FirmwareVersion:
        return frames::CMDReadFwVersion();
    case OtpPlan::NtcType:
        return write ? frames::CMDWriteNTCType(w.cbNTCType->currentIndex()) : frames::CMDReadNTCType();
    case OtpPlan::TriggerPoint:
        return write ? frames::CMDWriteOTP(0, TempOTPInt) : frames::CMDReadOTP();
    case OtpPlan::MaximumPoint:
        return frames::CMDWriteOTP(1, TempOTPInt + 10);
    }
    return {};
}

// Where the NTC support check goes on: from the product index to the firmware version for the
// products that need it, else to the NTC type; from the firmware version to the NTC type when
// the driver takes it, else past it. A write also shows on the selector whether the driver
// takes the type. Nothing when the answer lacks the byte the check needs.
std::optional<int> DriverWindow::afterSupportCheck(const QVector<OtpPlan::Step>& plan, int step,
                                                   const QByteArray& answer, bool write) {
    bool takesType = true;
    if (plan.at(step).kind == OtpPlan::ProductIndex) {
        const std::optional<bool> check = answerNeedsVersionCheck(answer);
        if (!check) return std::nullopt;
        if (*check) return indexOf(plan, OtpPlan::FirmwareVersion);
    } else {
        const std::optional<bool> takes = answerTakesNtcType(answer);
        if (!takes) return std::nullopt;
        takesType = *takes;
    }
    if (write) {
        if (!takesType) w.cbNTCType->setCurrentIndex(0); // "33K", the type such a driver has
        w.cbNTCType->setEnabled(takesType);
    }
    const int ntcStep = indexOf(plan, OtpPlan::NtcType);
    return takesType ? ntcStep : ntcStep + 1;
}

Next DriverWindow::slot_SlotWriteOTP(int step, const std::optional<QByteArray>& answer) {
    const OtpPlan::Step& s = otpWriteSteps.at(step);
    // A broadcast has no one answer to judge: its writes go on whatever the outcome.
    const bool broadcast = CommState == 1;
    int next = step + 1;
    if (s.kind == OtpPlan::ProductIndex || s.kind == OtpPlan::FirmwareVersion) {
        const std::optional<int> to =
            answer ? afterSupportCheck(otpWriteSteps, step, *answer, true) : std::nullopt;
        if (!to) return endOtpWrite(s.failureText);
        next = *to;
    } else if (!answer && !broadcast) {
        return endOtpWrite(s.failureText);
    }
    if (next < otpWriteSteps.size()) return goTo(otpWriteSteps, next);
    return endOtpWrite(broadcast ? QStringLiteral("Write OTP in broadcast way.")
                                 : QStringLiteral("Write OTP successfully."));
}

Next DriverWindow::slot_SlotReadOTP(int step, const std::optional<QByteArray>& answer) {
    const QString failed = QStringLiteral("Read OTP failed.");
    if (!answer) return endOtpRead(failed);
    int next = step + 1;
    switch (otpReadSteps.at(step).kind) {
    case OtpPlan::ProductIndex:
    case OtpPlan::FirmwareVersion: {
        const std::optional<int> to = afterSupportCheck(otpReadSteps, step, *answer, false);
        if (!to) return endOtpRead(failed);
        next = *to;
        break;
    }
    case OtpPlan::NtcType: {
        // Answered in byte 1, as every other one-byte value.
        const std::optional<int> type = ack::u8(*answer);
        if (!type) return endOtpRead(failed);
        w.cbNTCType->setCurrentIndex(*type == 0 ? 0 : 1);
        break;
    }
    case OtpPlan::TriggerPoint:
    case OtpPlan::MaximumPoint:
        if (!showIn(w.lineEditHighOTP, ack::u16(*answer))) return endOtpRead(failed);
        break;
    }
    if (next < otpReadSteps.size()) return goTo(otpReadSteps, next);
    return endOtpRead(QStringLiteral("Read successfully"));
}

Next DriverWindow::endOtpWrite(const QString& text) {
    showStatus(text);
    otpWriting = false;
    showOtpButtons();
    return Next::finish();
}

Next DriverWindow::endOtpRead(const QString& text) {
    showStatus(text);
    otpReading = false;
    showOtpButtons();
    return Next::finish();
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
    hold(w.btnOTPRead, otpWriting || otpReading, CommState == 0);
    w.btnOTPRead->setText(otpReading ? QStringLiteral("Reading") : QStringLiteral("Read"));
}
