#pragma once

#include <functional>
#include <string>

#include "accel/accel_error.h"
#include "accel/region_entry.h"
#include "api/game_info.h"

// What the dialogs read of the running acceleration, and the one stop they may start.
// The acceleration model implements it; tests put fakes in its place. UI thread.
class CurrentAcceleration {
public:
    virtual ~CurrentAcceleration() = default;
    // Starting or accelerating.
    virtual bool IsBusy() const = 0;
    virtual GameInfo GetCurrentGame() const = 0;
    virtual RegionEntry GetCurrentRegion() const = 0;
    // Claims the stop-in-progress flag and stops the current game; false, the completion
    // dropped, while idle or when another stop holds the flag. The completion runs on the
    // UI thread once the model is idle again.
    virtual bool StopCurrentAcceleration(tarnvex::AccelError reason,
                                         const std::wstring& message,
                                         std::function<void()> completion) = 0;
};
