#include "tests/support/programs/child_process.h"

#include <windows.h>

#include "foundation/strings/command_line.h"
#include "foundation/win/process.h"
#include "tests/support/programs/start_retry.h"

namespace tarnvex::test {

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    const std::wstring commandLine = utility::buildCommandLine(program, arguments);
    std::optional<utility::process::StartedProcess> started = StartWithRetries([&] {
        return utility::process::start(commandLine, {.application = program, .show = {}, .newConsole = false});
    });
    if (!started) {
        startError_ = ::GetLastError();
        return;
    }
    process_ = std::move(started->process);
    id_ = started->id;
}

ChildProcess::~ChildProcess() {
    if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 5000);
    }
}

std::optional<unsigned long> ChildProcess::WaitForExit(std::chrono::milliseconds limit) {
    if (!process_ || ::WaitForSingleObject(process_.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

}  // namespace tarnvex::test
