/*
 * Checks FramePace, with four frames of 17 ms each, against several tick timings. Every case
 * starts at the same clock point, and the test compares what each Advance call returns with the
 * expected frames.
 */
#include "dialogs/frame_pace.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

struct PaceCase {
    const char* name;
    // When each tick comes, in ms after the start.
    std::vector<int> ticksAt;
    // What each tick shows; 4 (the frame count) once the sequence has ended.
    std::vector<int> shown;
};

TEST(FramePace, ShowsTheFrameDueByTheTimeElapsedAndEndsOnTime) {
    constexpr int kFrames = 4;
    // In the late row, 52 ms falls in the period from 51 ms that shows frame 2 on time, so frame 1
    // is skipped; 87 ms is past the 85 ms at which the on-time row ends, so 4 comes back.
    const PaceCase cases[] = {
        {"on time", {17, 34, 51, 68, 85}, {0, 1, 2, 3, 4}},
        {"late ticks skip the frames they missed", {17, 52, 87}, {0, 2, 4}},
        {"one long stall ends the play at once", {17, 400}, {0, 4}},
        {"early ticks still step one frame each", {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
        {"a tick between periods shows the frame of the period begun", {25, 40, 60}, {0, 1, 2}},
        {"after the end every tick says ended", {85, 102, 119}, {4, 4, 4}},
    };
    for (const PaceCase& c : cases) {
        const FramePace::Clock::time_point start{milliseconds(1000)};
        FramePace pace(kFrames, milliseconds(17));
        pace.Start(start);
        std::vector<int> shown;
        for (int at : c.ticksAt)
            shown.push_back(pace.Advance(start + milliseconds(at)));
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

}  // namespace
