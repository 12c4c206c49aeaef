#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane_engine {

enum StartFailure : int32_t {
    kConfigNotJson = 1001,
    kConfigWithoutGames = 1002,
    kConfigBadGameEntry = 1003,
    kBadBusinessHost = 1004,
};

struct StartProblem {
    int32_t code = 0;
    std::string message;
};

// Empty when the task configuration can be run.
std::optional<StartProblem> CheckTaskConfig(const std::string& taskCnfJson);

}  // namespace korvane_engine
