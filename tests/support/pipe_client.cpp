#include "tests/support/pipe_client.h"

#include <windows.h>

#include <chrono>
#include <utility>

#include "tests/support/patience.h"

namespace tarnvex::test {

namespace {

constexpr DWORD kPauseBetweenLooksMs = 20;

}  // namespace

bool WaitUntilPipeExists(const std::wstring& name) {
    const std::wstring fullName = utility::fullPipeName(name);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        // Unlike opening the pipe, asking after it takes no instance from the server.
        if (::WaitNamedPipeW(fullName.c_str(), NMPWAIT_USE_DEFAULT_WAIT) || ::GetLastError() != ERROR_FILE_NOT_FOUND)
            return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::Sleep(kPauseBetweenLooksMs);
    }
}

std::shared_ptr<utility::NamedPipeIpc> ConnectClientOncePipeExists(const std::wstring& name,
                                                                   utility::NamedPipeIpc::DataCallback onData,
                                                                   utility::NamedPipeIpc::FailedCallback onFailed,
                                                                   utility::NamedPipeIpc::ClosedCallback onClosed) {
    // A pipe that never came is left to the connection to fail, with its onFailed.
    WaitUntilPipeExists(name);
    return utility::NamedPipeIpc::ConnectClient(name, std::move(onData), std::move(onFailed), std::move(onClosed));
}

ScriptedPipeOpens::ScriptedPipeOpens(std::vector<DWORD> errors)
    : errors_(std::move(errors)),
      opener_(utility::setScoped(&utility::setPipeOpener, [this](const std::wstring& fullName) {
          const size_t attempt = attempts_.size();
          attempts_.push_back(fullName);
          ::SetLastError(attempt < errors_.size() ? errors_[attempt] : ERROR_FILE_NOT_FOUND);
          return utility::UniqueHandle();
      })) {}

}  // namespace tarnvex::test
