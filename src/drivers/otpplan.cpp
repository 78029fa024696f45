#include "otpplan.h"

#include "ack.h"

namespace {
const QString WriteFailed = QStringLiteral("Write OTP failed.");

// The two- and single-channel drivers always take the NTC type and get it after the two
// temperatures, in broadcast mode too; the single-channel one wants the step pause before it.
OtpPlan ntcTypeLast(bool pauseBeforeNtcType) {
    const QVector<OtpPlan::Step> write{
        {OtpPlan::TriggerPoint, QStringLiteral("WriteOTPTrig"), false, WriteFailed},
        {OtpPlan::MaximumPoint, QStringLiteral("WriteOTPMAX"), true, WriteFailed},
        {OtpPlan::NtcType, QStringLiteral("WriteOTPType"), pauseBeforeNtcType,
         QStringLiteral("Write failed")},
    };
    return {write,
            write,
            {
                {OtpPlan::NtcType, QStringLiteral("Read NTC type")},
                {OtpPlan::TriggerPoint, QStringLiteral("CMDReadOTP")},
            }};
}

// The three-channel driver is asked first whether it takes the NTC type, which then goes ahead
// of the temperatures. A broadcast cannot ask, so it sends the temperatures alone.
OtpPlan ntcSupportChecked() {
    return {{
                {OtpPlan::ProductIndex, QStringLiteral("WriteOTPReadProductIndex"), false, WriteFailed},
                {OtpPlan::FirmwareVersion, QStringLiteral("WriteOTPReadFWVersion"), false, WriteFailed},
                {OtpPlan::NtcType, QStringLiteral("WriteOTPType"), false, WriteFailed},
                {OtpPlan::TriggerPoint, QStringLiteral("WriteOTPTrig"), false, WriteFailed},
                {OtpPlan::MaximumPoint, QStringLiteral("WriteOTPMAX"), true, WriteFailed},
            },
            {
                {OtpPlan::TriggerPoint, QStringLiteral("WriteOTPTrig"), false, WriteFailed},
                {OtpPlan::MaximumPoint, QStringLiteral("WriteOTPMAX"), true, WriteFailed},
            },
            {
                {OtpPlan::ProductIndex, QStringLiteral("ReadOTPReadProductIndex")},
                {OtpPlan::FirmwareVersion, QStringLiteral("ReadOTPReadVersion")},
                {OtpPlan::NtcType, QStringLiteral("ReadOTPReadNTCType")},
                {OtpPlan::TriggerPoint, QStringLiteral("ReadOTP")},
            }};
}
} // namespace

OtpPlan otpPlan(DriverModel model) {
    switch (model) {
    case DriverModel::TX3:
        return ntcSupportChecked();
    case DriverModel::TX2:
        return ntcTypeLast(false);
    case DriverModel::TX1:
        return ntcTypeLast(true);
    }
    return {};
}

bool productNeedsVersionCheck(int productIndexLow) {
    return productIndexLow == 92 || productIndexLow == 166;
}

bool versionTakesNtcType(int firmwareVersion) {
    return firmwareVersion > 2;
}

std::optional<bool> answerNeedsVersionCheck(const QByteArray& productIndexAnswer) {
    const std::optional<int> low = ack::byteAt(productIndexAnswer, 2);
    if (!low) return std::nullopt;
    return productNeedsVersionCheck(*low);
}

std::optional<bool> answerTakesNtcType(const QByteArray& firmwareVersionAnswer) {
    const std::optional<int> version = ack::u8(firmwareVersionAnswer);
    if (!version) return std::nullopt;
    return versionTakesNtcType(*version);
}
