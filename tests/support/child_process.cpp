#include "tests/support/child_process.h"

#include <windows.h>

namespace tarnvex::test {

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring commandLine = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Wine on a heavily loaded machine now and then refuses a start that succeeds a moment
    // later; a few attempts keep that from failing a test about something else.
    for (int attempt = 0;; ++attempt) {
        if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &info)) {
            break;
        }
        startError_ = ::GetLastError();
        if (attempt == 2) return;
        ::Sleep(200);
    }
    startError_ = 0;
    ::CloseHandle(info.hThread);
    process_.reset(info.hProcess);
    id_ = info.dwProcessId;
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
