#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/ipc/named_pipe_ipc.h"
#include "foundation/task/slim_sync.h"
#include "tests/support/patience.h"
#include "tests/support/programs/child_process.h"

namespace tarnvex::test {

// Plays the main program's part: serves the engine host's pipe, starts the
// program and keeps every message it sends, in order.
class EngineHostSession {
public:
    explicit EngineHostSession(const std::wstring& program);
    ~EngineHostSession();

    ChildProcess& process() { return *process_; }

    std::optional<std::string> NextMessage(std::chrono::milliseconds limit = kPatience);
    // Skips the messages of other events (statistics arrive every second).
    std::optional<std::string> NextMessageOf(std::string_view event, std::chrono::milliseconds limit = kPatience);
    bool Send(const std::string& message);
    bool Send(std::string_view event, const nlohmann::json& data);
    void ClosePipe();

private:
    // Slim ones: every message of a benchmark's round trip passes from the reader here.
    utility::SlimMutex mutex_;
    utility::SlimConditionVariable changed_;
    std::deque<std::string> messages_;
    std::shared_ptr<utility::NamedPipeIpc> server_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace tarnvex::test
