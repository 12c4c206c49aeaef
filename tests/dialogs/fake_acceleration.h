#pragma once

#include <functional>
#include <string>
#include <vector>

#include "accel/current_acceleration.h"

namespace tarnvex::test {

// The running acceleration under the test's hand, with the model's contract for a
// stop: refused while idle or while another stop holds the flag; the flag is claimed
// until Complete() runs the completion as the model would, idle again.
struct FakeAcceleration : CurrentAcceleration {
    struct Stop {
        tarnvex::AccelError reason;
        std::wstring message;
    };

    bool IsBusy() const override { return busy; }
    GameInfo GetCurrentGame() const override { return game; }
    RegionEntry GetCurrentRegion() const override { return region; }
    bool StopCurrentAcceleration(tarnvex::AccelError reason,
                                 const std::wstring& message,
                                 std::function<void()> onStopped) override {
        if (!busy || stopClaimed) return false;
        stopClaimed = true;
        stops.push_back(Stop{reason, message});
        completion = std::move(onStopped);
        return true;
    }
    void Complete() {
        busy = false;
        stopClaimed = false;
        auto done = std::move(completion);
        completion = nullptr;
        if (done) done();
    }

    bool busy = false;
    bool stopClaimed = false;
    GameInfo game;
    RegionEntry region;
    std::vector<Stop> stops;
    std::function<void()> completion;
};

}  // namespace tarnvex::test
