/*
 * Builds the rows that write and read the over-temperature protection values, leaving the exchange
 * itself to whoever runs the chain. The model table decides where the NTC type stands and whether
 * a support check precedes it, and the caller's hooks go into the rows. Write and read report
 * under the same item names, so a caller can match a value read with the one written.
 */
#include "otp.h"

#include "frames.h"
#include "models.h"
#include "ntcsupport.h"

namespace {
Item named(const char* name) {
    return {QString::fromLatin1(name)};
}
} // namespace

Chain otpWrite(DriverModel model, bool broadcast, ValueSource trigger, ValueSource ntcType, const OpHooks& hooks) {
    const ModelInfo& info = modelInfo(model);
    const Flow onMiss = broadcast ? Flow::next() : Flow::fail();
    const auto type = [&](bool pauseBefore) {
        ChainStep step = writeStep(
            QStringLiteral("WriteOTPType"), named("ntc-type"), ntcType,
            [](qint64 v) { return frames::CMDWriteNTCType(int(v)); }, 10, hooks, onMiss);
        step.pauseBefore = pauseBefore;
        return step;
    };
    QVector<ChainStep> steps;
    // In broadcast, a model that checks support gets no type row at all: this branch is passed
    // over, and the one at the end serves only the other models.
    if (info.checksNtcSupport && !broadcast)
        steps << ntcSupportRows(QStringLiteral("WriteOTPReadProductIndex"), QStringLiteral("WriteOTPReadFWVersion"),
                                hooks, CheckMiss::End)
              << type(false);
    steps << writeStep(
        QStringLiteral("WriteOTPTrig"), named("otp-trigger"), trigger,
        [](qint64 v) { return frames::CMDWriteOTP(0, int(v)); }, 10, hooks, onMiss);
    // The source is asked a second time here, so it must still give the trigger row's number for
    // the points to stay 10 apart: a source of 70 puts 70 in the first frame and 80 in this one.
    ChainStep maximum = writeStep(
        QStringLiteral("WriteOTPMAX"), named("otp-maximum"), [trigger] { return trigger() + 10; },
        [](qint64 v) { return frames::CMDWriteOTP(1, int(v)); }, 10, hooks, onMiss);
    maximum.pauseBefore = true;
    steps << maximum;
    if (!info.checksNtcSupport) steps << type(info.pausesBeforeNtcTypeWrite);
    return {steps, {}};
}

// With both flags false the list is empty, so a caller must not take its first row unchecked.
QVector<ChainStep> otpReadRows(DriverModel model, bool ntcType, bool trigger, const OpHooks& hooks) {
    const bool checks = modelInfo(model).checksNtcSupport;
    const Flow onMiss = Flow::fail();
    QVector<ChainStep> steps;
    if (ntcType) {
        if (checks)
            steps << ntcSupportRows(QStringLiteral("ReadOTPReadProductIndex"), QStringLiteral("ReadOTPReadVersion"),
                                    hooks, CheckMiss::End);
        // Answered in byte 1, as every other one-byte value.
        steps << readStep(checks ? QStringLiteral("ReadOTPReadNTCType") : QStringLiteral("Read NTC type"),
                          named("ntc-type"), frames::CMDReadNTCType, 10, zeroElseOne(), hooks, onMiss);
    }
    if (trigger)
        steps << readStep(checks ? QStringLiteral("ReadOTP") : QStringLiteral("CMDReadOTP"), named("otp-trigger"),
                          frames::CMDReadOTP, 10, word12(), hooks, onMiss);
    return steps;
}

Chain otpRead(DriverModel model, const OpHooks& hooks) {
    return {otpReadRows(model, true, true, hooks), {}};
}
