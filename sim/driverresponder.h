#pragma once

#include "bootresponder.h"
#include "simdriver.h"

#include <QByteArray>
#include <QList>
#include <optional>

// What answers behind the tool's port: the tool itself (its check, the dimming frame, the order
// that sends the drivers to their bootloaders) and the drivers on its line, in their
// applications (parameter reads and writes) or their bootloaders. It keeps what was written.
// Not thread-safe: its owner serialises the calls.
class DriverResponder {
public:
    DriverResponder();

    // The drivers on the line, all of one model, factory defaults.
    void setDrivers(SimModel model, int count, bool inBootloader);
    QList<SimDriver>& drivers() { return line; }
    const QList<SimDriver>& drivers() const { return line; }
    // Power of every driver: off makes them silent; on opens the enter-bootloader window.
    void setPower(bool on, qint64 nowMs);
    void setFlashTimesMs(int erase, int block) { boot.setFlashTimesMs(erase, block); }
    // The last dimming level the tool was told, or -1.
    int dimmingLevel() const { return dimLevel; }

    // The answer to one frame, and the time the devices work before they answer (`deviceMs`);
    // nothing when nobody answers. A frame whose checksum does not hold is not answered.
    std::optional<QByteArray> answer(const QByteArray& frame, qint64 nowMs, int& deviceMs);
    // The bytes of a flash block the bootloaders await, bare (0: none).
    int blockAwaited() const { return boot.blockAwaited(); }
    QByteArray answerBlock(const QByteArray& block, int& deviceMs) {
        return boot.answerBlock(line, block, deviceMs);
    }
    // The tool was pulled out: whatever it was in the middle of receiving is forgotten.
    void lineLost() { boot.forgetBlock(); }

private:
    std::optional<QByteArray> answerTool(const QByteArray& frame);
    std::optional<QByteArray> answerParameter(const QByteArray& frame, qint64 nowMs);

    QList<SimDriver> line;
    BootResponder boot;
    int dimLevel = -1;
};
