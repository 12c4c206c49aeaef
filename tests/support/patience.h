#pragma once

#include <chrono>

namespace tarnvex::test {

// How long any test waits for something to happen. Generous on purpose: a slow or busy
// machine must not fail a test, only a hang should. A wait ends as soon as what it waits for
// happens, so the figure costs nothing unless something hangs; on a machine loaded four times
// over, a headless browser starting under Wine took more than 30 s. Every timed wait of the
// tests uses it.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(120);

}  // namespace tarnvex::test
