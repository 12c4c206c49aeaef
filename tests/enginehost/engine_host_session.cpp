#include "tests/enginehost/engine_host_session.h"

#include "foundation/engine_link/pipe_messages.h"

namespace tarnvex::test {

EngineHostSession::EngineHostSession(const std::wstring& program) {
    server_ = utility::NamedPipeIpc::CreateServer(
        korvane::kEnginePipeName,
        [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
            changed_.notify_all();
        },
        nullptr, nullptr, nullptr);
    process_ = std::make_unique<ChildProcess>(program);
}

// Ends the way the main program ends a helper: the pipe closes and the helper
// follows; only one that does not is terminated.
EngineHostSession::~EngineHostSession() {
    ClosePipe();
    process_->WaitForExit();
    process_.reset();
}

std::optional<std::string> EngineHostSession::NextMessage(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [this] { return !messages_.empty(); })) return std::nullopt;
    std::string message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

std::optional<std::string> EngineHostSession::NextMessageOf(std::string_view event, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        std::optional<std::string> message = NextMessage(std::max(left, std::chrono::milliseconds(0)));
        if (!message) return std::nullopt;
        if (korvane::ParsePipeMessage(*message).event == event) return message;
    }
}

bool EngineHostSession::Send(const std::string& message) {
    return server_ && server_->Write(message);
}

bool EngineHostSession::Send(std::string_view event, const nlohmann::json& data) {
    return Send(korvane::SerializePipeMessage(event, data));
}

void EngineHostSession::ClosePipe() {
    if (server_) server_->Close();
}

}  // namespace tarnvex::test
