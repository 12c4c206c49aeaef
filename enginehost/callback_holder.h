#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

// The callbacks of one engine instance. Its address is the user pointer the
// engine passes back; holders live until the process ends, so a callback that
// arrives after its instance was destroyed still finds a valid one.
struct CallbackHolder {
    std::function<void(const std::string& taskId)> onStartSuccess;
    std::function<void(const std::string& taskId, int32_t code, const std::string& msg)> onStartFail;
    std::function<void(const std::string& stat, int32_t delay)> onNetStat;
    std::function<void(const std::string& taskId, int32_t code, const std::string& msg)> onStop;
};

}  // namespace korvane
