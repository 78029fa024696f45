#include "bootresponder.h"

#include "frames.h"
#include "simframe.h"

namespace {
// A block information frame: envelope, command, memory, the block's length and its 16-bit sum.
constexpr int BlockInfoLength = 9;
constexpr int BlockLengthAt = 4;
constexpr int BlockSumAt = 6;
constexpr int MaxBlockBytes = 512;

// The information records. A short one carries a tag and a byte; a word record carries the
// record's number and 32 bits.
constexpr int ShortRecordLength = 6;
constexpr int WordRecordLength = 9;
constexpr int RecordTagAt = 3;
constexpr int RecordByteAt = 4;
constexpr int RecordWordAt = 4;
// The boot flag, as a tag and the byte that goes with it: start the application, or the
// bootloader, after the next reset.
constexpr quint8 ApplicationFlagTag = 69;
constexpr quint8 ApplicationFlagByte = 10;
constexpr quint8 BootloaderFlagTag = 133;
constexpr quint8 BootloaderFlagByte = 11;
// The version of the image that was sent, in the record's byte.
constexpr quint8 VersionTag = 37;
} // namespace

void BootResponder::setFlashTimesMs(int erase, int block) {
    eraseMs = erase;
    blockMs = block;
}

std::optional<QByteArray> BootResponder::answer(QList<SimDriver>& drivers, const QByteArray& f, qint64 nowMs,
                                                int& deviceMs) {
    const quint8 command = quint8(f.at(2));
    if (command == frames::CmdBlEnter) {
        for (SimDriver& d : drivers)
            if (d.powered && !d.bootloader && nowMs <= d.bootWindowEndMs) d.bootloader = true;
    }
    QList<SimDriver*> loaders;
    for (SimDriver& d : drivers)
        if (d.powered && d.bootloader) loaders << &d;
    if (loaders.isEmpty()) return std::nullopt;
    switch (command) {
    case frames::CmdBlModeCheck:
    case frames::CmdBlEnter:
        return simframe::Taken;
    case frames::CmdBlErase:
        deviceMs = eraseMs;
        for (SimDriver* d : loaders) {
            d->erased = true;
            d->flash.clear();
            d->blocks.clear();
        }
        return simframe::Taken;
    case frames::CmdBlBlockInfo: {
        if (f.size() != BlockInfoLength) return simframe::Refused;
        const int length = int(simframe::bigEndian(f, BlockLengthAt, 2));
        if (length < 1 || length > MaxBlockBytes) return simframe::Refused;
        awaitedBytes = length;
        awaitedSum = quint16(simframe::bigEndian(f, BlockSumAt, 2));
        return simframe::Taken;
    }
    case frames::CmdBlExit:
        for (SimDriver* d : loaders) {
            d->bootloader = false;
            // The application that was sent reports the version it was given.
            if (d->version >= 0) d->firmwareVersion = quint8(d->version);
        }
        return simframe::Taken;
    case frames::CmdBlInfoRecord:
        return takeRecord(loaders, f);
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> BootResponder::takeRecord(QList<SimDriver*>& loaders, const QByteArray& f) {
    const bool isShort = f.size() == ShortRecordLength;
    const quint8 tag = quint8(f.at(RecordTagAt));
    for (SimDriver* d : loaders) {
        if (isShort && tag == ApplicationFlagTag && quint8(f.at(RecordByteAt)) == ApplicationFlagByte)
            d->bootFlag = 0;
        else if (isShort && tag == BootloaderFlagTag && quint8(f.at(RecordByteAt)) == BootloaderFlagByte)
            d->bootFlag = 1;
        else if (isShort && tag == VersionTag)
            d->version = quint8(f.at(RecordByteAt));
        else if (f.size() == WordRecordLength)
            d->infoRecords[tag] = simframe::bigEndian(f, RecordWordAt, 4);
        else
            return simframe::Refused;
    }
    return simframe::Taken;
}

QByteArray BootResponder::answerBlock(QList<SimDriver>& drivers, const QByteArray& block, int& deviceMs) {
    awaitedBytes = 0;
    deviceMs = blockMs;
    quint16 sum = 0;
    for (char c : block)
        sum = quint16(sum + quint8(c));
    if (sum != awaitedSum) return simframe::Refused;
    for (SimDriver& d : drivers)
        if (d.powered && d.bootloader) {
            d.flash += block;
            d.blocks << block;
        }
    return simframe::Taken;
}
