#pragma once

#include "simdriver.h"

#include <QByteArray>
#include <QList>
#include <optional>

// What the drivers' bootloaders answer: the mode check, entering by a power cycle, erase, block
// information and the blocks themselves, the information records, exit. Not thread-safe: its
// owner serialises the calls.
class BootResponder {
public:
    // How long the flash takes to erase and to program a block.
    void setFlashTimesMs(int erase, int block);

    // The answer of the drivers on the line to a bootloader frame whose checksum holds; nothing
    // when none of them is in its bootloader. `deviceMs` is set to the time the drivers work
    // before they answer.
    std::optional<QByteArray> answer(QList<SimDriver>& drivers, const QByteArray& frame, qint64 nowMs,
                                     int& deviceMs);

    // The bytes of the flash block announced by the last block information frame, which come
    // bare, without an envelope (0: none awaited).
    int blockAwaited() const { return awaitedBytes; }
    // The block that was announced: kept when its sum is the one announced.
    QByteArray answerBlock(QList<SimDriver>& drivers, const QByteArray& block, int& deviceMs);
    // The line went dead: a block announced before it is not awaited any more.
    void forgetBlock() { awaitedBytes = 0; }

private:
    std::optional<QByteArray> takeRecord(QList<SimDriver*>& loaders, const QByteArray& frame);

    int eraseMs = 0;
    int blockMs = 0;
    int awaitedBytes = 0;
    quint16 awaitedSum = 0;
};
