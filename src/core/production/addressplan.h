#pragma once

#include <QString>
#include <optional>

// DMX start addresses handed out in a production run: driver k (counted from 1) gets
// start + step x (k - 1). A driver in Multiple address mode takes that address for its first
// channel and the ones after it for the others, so it occupies `span` addresses.
struct AddressPlan {
    static constexpr int FirstAddress = 1;
    static constexpr int LastAddress = 512;

    int start = 1;
    int step = 1;
    int span = 1; // addresses one driver occupies: its channel count in Multiple address mode, else 1

    // The start address of driver `k`, or nothing when the driver's addresses would pass 512.
    std::optional<int> addressOf(int k) const;

    // Why the plan cannot start, or an empty text. `count` drivers must all fit; 0 means the
    // count is open, and only the first driver is checked before starting.
    QString refusal(int count) const;
};
