#pragma once

#include <QByteArray>

// Which image a download sends.
enum class FlashKind { Application, Bootloader };

// The exchanges of a download, in the order they are made; a failed download names the one
// that got no good acknowledgement.
enum class DownloadStep { Erase, BlockInfo, Block, BootFlag, ImageSize, InfoWord, Version };

// The steps after the image: the firmware information.
inline bool isInformationStep(DownloadStep step) {
    return step >= DownloadStep::BootFlag;
}

// What the program information block records of the image of `kind`.
struct StoredImageInfo {
    quint32 size;   // the image's length in bytes
    quint32 word;   // the information word
    quint8 version; // the version byte
};

// The fields of the image of `kind` in the program information block. The block stores its
// 32-bit fields least significant byte first; bytes it lacks read as erased flash, so a file
// that recorded nothing gives a size of 0xFFFFFFFF, which no image matches.
StoredImageInfo storedImageInfo(const QByteArray& programInfo, FlashKind kind);

inline quint32 storedImageSize(const QByteArray& programInfo, FlashKind kind) {
    return storedImageInfo(programInfo, kind).size;
}
