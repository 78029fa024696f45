/*
 * Turns the product index and firmware version answers into a jump within the chain, landing on
 * the NTC type row or just past it. The jumps count rows, so the two rows returned here must stay
 * adjacent, with the NTC type row directly after them.
 */
#include "ntcsupport.h"

#include "ack.h"
#include "frames.h"

std::optional<bool> answerNeedsVersionCheck(const QByteArray& productIndexAnswer) {
    const std::optional<int> low = ack::byteAt(productIndexAnswer, 2);
    if (!low) return std::nullopt;
    // The high byte plays no part: indexes 92 and 348 (256 + 92) both need the version check.
    return *low == 92 || *low == 166;
}

std::optional<bool> answerTakesNtcType(const QByteArray& firmwareVersionAnswer) {
    const std::optional<int> version = ack::u8(firmwareVersionAnswer);
    if (!version) return std::nullopt;
    return *version > 2;
}

QVector<ChainStep> ntcSupportRows(const QString& productIndexTag, const QString& versionTag, const OpHooks& hooks,
                                  CheckMiss onMiss) {
    // From the row `before` rows ahead of the NTC type row: to it, or past it.
    const auto decide = [decided = hooks.decided](bool takes, int before) {
        if (decided) decided({QStringLiteral("ntc-support")}, takes);
        // From the product index row, decide(true, 1) skips the version row; from the version row,
        // decide(false, 0) skips the NTC type row.
        return Flow::skip(before + (takes ? 0 : 1));
    };
    // A miss takes these flows without calling `decide`, so `decided` is not reported for it.
    const bool toType = onMiss == CheckMiss::ToNtcType;
    // The rows report no value: what they tell is the decision.
    OpHooks quiet = hooks;
    quiet.done = {};
    ChainStep productIndex = readStep(productIndexTag, {QStringLiteral("product-index")},
                                      frames::CMDReadProductIndex, 10, byteAt(2), quiet,
                                      toType ? Flow::skip(1) : Flow::fail());
    // `decide` is captured by copy because the handler outlives this function's locals.
    productIndex.answered = [decide](const QByteArray& answer) {
        const std::optional<bool> check = answerNeedsVersionCheck(answer);
        if (!check) return Flow::unusable();
        return *check ? Flow::next() : decide(true, 1);
    };
    ChainStep version = readStep(versionTag, {QStringLiteral("firmware-version")}, frames::CMDReadFwVersion, 10,
                                 byte1(), quiet, toType ? Flow::next() : Flow::fail());
    version.answered = [decide](const QByteArray& answer) {
        const std::optional<bool> takes = answerTakesNtcType(answer);
        if (!takes) return Flow::unusable();
        return decide(*takes, 0);
    };
    return {productIndex, version};
}
