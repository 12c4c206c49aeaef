#pragma once

#include <chrono>

// Keeps a sequence of frames at its designed period whatever a tick costs: each tick shows
// the frame that is due by the time elapsed since the start, so frames that a late tick
// missed are skipped, not played late, and the sequence ends on time. A tick never shows a
// frame again nor goes back, so ticks that come early still step one frame each.
// Tick n (from 1) at n periods shows frame n - 1; the tick at frameCount + 1 periods ends it.
// Any thread, one at a time.
class FramePace {
public:
    using Clock = std::chrono::steady_clock;

    FramePace(int frameCount, std::chrono::milliseconds period) : frameCount_(frameCount), period_(period) {}

    void Start(Clock::time_point now);
    // The frame to show at this tick, or frameCount when the sequence has ended.
    int Advance(Clock::time_point now);

private:
    int frameCount_;
    std::chrono::milliseconds period_;
    Clock::time_point start_;
    // Ticks counted so far, the late ones' missed periods included.
    int ticks_ = 0;
};
