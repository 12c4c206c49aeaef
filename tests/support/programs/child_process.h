#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "foundation/win/win_handle.h"
#include "tests/support/patience.h"

namespace tarnvex::test {

// A program started by a test. One still running when its owner goes is terminated.
class ChildProcess {
public:
    // Each argument reaches the program as it stands, quoted by the system's rules.
    ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return process_.valid(); }
    unsigned long id() const { return id_; }
    // The system's error code when the program could not be started.
    unsigned long startError() const { return startError_; }

    // The exit code, or nothing when the program has not ended within the limit.
    std::optional<unsigned long> WaitForExit(std::chrono::milliseconds limit = kPatience);

private:
    utility::UniqueHandle process_;
    unsigned long id_ = 0;
    unsigned long startError_ = 0;
};

}  // namespace tarnvex::test
