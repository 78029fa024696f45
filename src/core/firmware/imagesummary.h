#pragma once

#include "firmwareinfo.h"
#include "hexparser.h"

#include <QStringList>

// What a loaded HEX file holds, worked out before anything is sent: where each image lies, how
// much of it no record wrote, what the program information block records, and what would go
// wrong on the way to the driver. Data only (QtCore): the firmware dialog shows it, the command
// line prints it.

// One region of the file: the bootloader, the application or the program information block.
struct RegionSummary {
    bool found = false; // a data record fell into the region
    quint32 first = 0;  // address of the region's first byte in the file
    quint32 last = 0;   // address of its last byte
    int size = 0;       // bytes from first to last
    int gaps = 0;       // stretches between them that no record wrote (erased flash)
};

struct ImageSummary {
    RegionSummary bootloader;
    RegionSummary application;
    RegionSummary info;
    // What the information block records of each image (erased flash where the file has none).
    StoredImageInfo storedBootloader{};
    StoredImageInfo storedApplication{};
    // An image found whose length equals the size recorded for it.
    bool bootloaderSizeMatches = false;
    bool applicationSizeMatches = false;
    // The first address of the application window, and how far after it the application image
    // begins. A download carries no address: the driver places the image from the window's start.
    quint32 applicationWindow = 0;
    int applicationOffset = 0;
    int wrongChecksums = 0; // records loaded in spite of a wrong checksum
};

ImageSummary summarizeImages(const HexImages& images, const HexLayout& layout);

// A stored 32-bit field that the file left as erased flash.
inline constexpr quint32 StoredNothing = 0xFFFFFFFF;

// A value as the summary writes addresses, words and versions: 0x and `digits` upper-case
// hexadecimal digits.
QString hexText(quint32 value, int digits = 8);

// A stored image size: "N bytes", or "no size" when the file left it erased.
QString storedSizeText(quint32 size);

// What a user should know before sending an image of the file, one sentence each: sizes that
// differ from the recorded ones, a missing information block, a misplaced application image.
// Empty when there is nothing to warn about. The record checksums are counted apart.
QStringList imageWarnings(const ImageSummary& summary);
