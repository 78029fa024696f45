/*
 * Builds the two chain rows that find out whether a driver takes the NTC type, and holds the tests
 * on their answers. Each row turns its answer into a Flow: on to the next row, a jump to or past
 * the NTC type row, or unusable.
 */
#include "ntcsupport.h"

#include "ack.h"
#include "frames.h"

std::optional<bool> answerNeedsVersionCheck(const QByteArray& productIndexAnswer) {
    const std::optional<int> low = ack::byteAt(productIndexAnswer, 2);
    if (!low) return std::nullopt;
    return *low == 92 || *low == 166;
}

std::optional<bool> answerTakesNtcType(const QByteArray& firmwareVersionAnswer) {
    const std::optional<int> version = ack::u8(firmwareVersionAnswer);
    if (!version) return std::nullopt;
    return *version > 2;
}

QVector<ChainStep> ntcSupportRows(const QString& productIndexTag, const QString& versionTag, int ntcTypeRow,
                                  std::function<void(bool takes)> decided) {
    // `decided` is captured by value because the rows are run after this function has returned.
    // With the NTC type at row 7, a driver that takes it goes to 7 and another to 8.
    const auto decide = [ntcTypeRow, decided](bool takes) {
        if (decided) decided(takes);
        return Flow::to(takes ? ntcTypeRow : ntcTypeRow + 1);
    };
    const auto ask = [](const QString& tag, QByteArray (*frame)(),
                        std::function<Flow(const QByteArray&)> answered) {
        ChainStep row;
        row.tag = tag;
        row.frame = frame;
        row.answered = std::move(answered);
        return row;
    };
    const ChainStep productIndex =
        ask(productIndexTag, frames::CMDReadProductIndex, [decide](const QByteArray& answer) {
            const std::optional<bool> check = answerNeedsVersionCheck(answer);
            if (!check) return Flow::unusable();
            // Going to the next row is right only while the version row directly follows this one.
            return *check ? Flow::next() : decide(true);
        });
    const ChainStep version = ask(versionTag, frames::CMDReadFwVersion, [decide](const QByteArray& answer) {
        const std::optional<bool> takes = answerTakesNtcType(answer);
        if (!takes) return Flow::unusable();
        return decide(*takes);
    });
    return {productIndex, version};
}
