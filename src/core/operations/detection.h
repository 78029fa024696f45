#pragma once

#include "chain.h"
#include "productindex.h"

#include <functional>
#include <optional>

// What a front end hears of a detection as it runs; any hook may be left empty.
struct DetectionHooks {
    // Either read's exchange is retried (state 1, then state 2).
    std::function<void(int state)> retrying;
    // The product index answered: what it means, and the index as one number (high byte x 256 +
    // low byte).
    std::function<void(const ProductDecoding& decoded, int productIndex)> identified;
    // The product index read failed; the check for a driver in update mode follows.
    std::function<void()> notInNormalMode;
    // The driver answered the update-mode check: it runs its bootloader.
    std::function<void()> inUpdateMode;
    // Neither read was answered.
    std::function<void()> notFound;
};

// The detection: the product index read and, when it fails (an answer too short to decode
// included), the check for a driver in update mode, each an acknowledged exchange of wait count
// 10 with its retry. The chain succeeds when either answered.
Chain detection(const DetectionHooks& hooks);

// The firmware version of a detected driver, for the models that report it at detection: one
// read of wait count 10; `read` gets the version, or nothing when the driver did not give it.
Chain firmwareVersionRead(std::function<void(std::optional<int> version)> read);
