#pragma once

// How a window reaches the drivers, its CommState: one addressed driver, which answers, or
// every driver on the line at once (broadcast), where many answer together or none does, so no
// answer can be judged and nothing can be read.
namespace commstate {
constexpr int Addressed = 0;
constexpr int Broadcast = 1;
} // namespace commstate
