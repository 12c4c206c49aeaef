#pragma once

#include <stdint.h>

#include <functional>
#include <utility>

#include "toolkit/render/animation/animation_scheduler.h"

namespace toolkit_test {

// The scheduler's timer under the test's hand: it records starts and
// cancels, and the test calls `callback` for an expiry.
struct FakeAnimationTimer : Weft::AnimationScheduler::Timer {
    bool startSucceeds = true;
    bool running = false;
    int starts = 0;
    int cancels = 0;
    uint32_t interval = 0;
    std::function<void()> callback;

    bool Start(uint32_t intervalMs, std::function<void()> cb) override {
        ++starts;
        interval = intervalMs;
        if (!startSucceeds) return false;
        callback = std::move(cb);
        running = true;
        return true;
    }
    void Cancel() override {
        ++cancels;
        running = false;
    }
};

}  // namespace toolkit_test
