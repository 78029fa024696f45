/*
 * Builds chains that only describe exchanges; nothing is sent until a caller passes them to
 * runChain. Detection is two rows joined by their outcomes: the first row's failure branch leads
 * to the second, and an answer to either ends the chain as succeeded. The hooks are copied into
 * the rows, so the caller's DetectionHooks object need not outlive the call.
 */
#include "detection.h"

#include "ack.h"
#include "frames.h"

namespace {
constexpr int DetectWait = 10;
} // namespace

Chain detection(const DetectionHooks& hooks) {
    ChainStep productIndex = chainRow(QStringLiteral("ReadProductIndex"), &frames::CMDReadProductIndex, DetectWait,
                                      [identified = hooks.identified](const QByteArray& ack) {
                                          const std::optional<ProductDecoding> decoded = decodeProductIndex(ack);
                                          // Unusable hands over to this row's `failed`, so an
                                          // undecodable answer takes the same path as silence.
                                          if (!decoded) return Flow::unusable();
                                          if (identified) identified(*decoded, *ack::u16(ack));
                                          // Done, not next: going on would send the bootloader
                                          // check to a driver already identified.
                                          return Flow::done();
                                      });
    productIndex.item = {QStringLiteral("product-index")};
    productIndex.retrying = hooks.retrying;
    productIndex.failed = [notInNormalMode = hooks.notInNormalMode] {
        if (notInNormalMode) notInNormalMode();
        // From row 0 this leads to row 1, so the order in which the steps are appended below
        // matters.
        return Flow::next();
    };

    ChainStep updateMode = chainRow(QStringLiteral("CheckBootloaderMode"), &frames::CMDCheckBootloaderMode,
                                    DetectWait, [inUpdateMode = hooks.inUpdateMode](const QByteArray&) {
                                        // The answer's bytes are ignored; being acknowledged is
                                        // enough.
                                        if (inUpdateMode) inUpdateMode();
                                        return Flow::done();
                                    });
    updateMode.item = {QStringLiteral("update-mode")};
    updateMode.retrying = hooks.retrying;
    updateMode.failed = [notFound = hooks.notFound] {
        if (notFound) notFound();
        return Flow::fail();
    };

    Chain c;
    c.steps << productIndex << updateMode;
    return c;
}

Chain firmwareVersionRead(std::function<void(std::optional<int> version)> read) {
    ChainStep row = chainRow(QStringLiteral("ReadFwVersion"), &frames::CMDReadFwVersion, DetectWait,
                             [read](const QByteArray& ack) {
                                 const std::optional<int> version = ack::u8(ack);
                                 // `read` is not called here: the failure branch does it, so one
                                 // outcome is never reported twice.
                                 if (!version) return Flow::unusable();
                                 read(version);
                                 // Past the only row (0 + 1 reaches the count of 1), so the chain
                                 // ends succeeded.
                                 return Flow::next();
                             });
    row.item = {QStringLiteral("firmware-version")};
    row.failed = [read] {
        // Called without a check, here and above, so `read` must not be empty.
        read(std::nullopt);
        return Flow::fail();
    };
    Chain c;
    c.steps << row;
    return c;
}
