/*
 * Works out FramePace's due frame from the elapsed time.
 */
#include "dialogs/frame_pace.h"

#include <algorithm>

void FramePace::Start(Clock::time_point now) {
    start_ = now;
    ticks_ = 0;
}

int FramePace::Advance(Clock::time_point now) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
    const auto due = period_.count() > 0 ? elapsed / period_ : ticks_ + 1;
    // Period 40, elapsed 130 ms, ticks_ 1: due 3, clamped to [2, frameCount + 1], so frame 2.
    ticks_ = static_cast<int>(std::clamp<decltype(due)>(due, ticks_ + 1, frameCount_ + 1));
    return ticks_ - 1;
}
