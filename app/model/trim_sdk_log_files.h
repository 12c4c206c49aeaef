#pragma once

#include <cstdint>
#include <string>

// Cuts the engine host's redirected output logs, which the host only ever appends to,
// down to their last part at start-up. Runs on a pool thread; results are not reported.
struct TrimSdkLogFiles {
    static constexpr uint64_t kStdOutputLimit = 20u * 1024 * 1024;
    static constexpr uint64_t kStdOutputKeep = 10u * 1024 * 1024;
    static constexpr uint64_t kErrOutputLimit = 15u * 1024 * 1024;
    static constexpr uint64_t kErrOutputKeep = 8u * 1024 * 1024;

    // The two logs of the data folder (ending in "\").
    static TrimSdkLogFiles InDataFolder(const std::wstring& dataFolder);

    void operator()() const;

    std::wstring stdOutput;
    std::wstring errOutput;
};
