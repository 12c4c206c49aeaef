#include "foundation/win/shell_execute.h"

#include <mutex>
#include <utility>

#include "foundation/log/log.h"

namespace utility {

namespace {

std::mutex& callsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Lives as long as the process: an empty call is the system's own.
ShellExecuteCalls& testCalls() {
    static ShellExecuteCalls calls;
    return calls;
}

BOOL callShellExecuteEx(SHELLEXECUTEINFOW* info) {
    std::function<BOOL(SHELLEXECUTEINFOW*)> call;
    {
        std::lock_guard<std::mutex> lock(callsMutex());
        call = testCalls().executeEx;
    }
    return call ? call(info) : ::ShellExecuteExW(info);
}

HINSTANCE callShellExecute(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, int show) {
    std::function<HINSTANCE(const wchar_t*, const wchar_t*, const wchar_t*, int)> call;
    {
        std::lock_guard<std::mutex> lock(callsMutex());
        call = testCalls().execute;
    }
    return call ? call(verb, file, parameters, show) : ::ShellExecuteW(nullptr, verb, file, parameters, nullptr, show);
}

}  // namespace

void setShellExecuteCalls(ShellExecuteCalls calls) {
    std::lock_guard<std::mutex> lock(callsMutex());
    testCalls() = std::move(calls);
}

bool shellExecuteExFromThisProcess(const wchar_t* verb,
                                   const std::wstring& file,
                                   const std::wstring& parameters,
                                   int show) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = show;
    if (callShellExecuteEx(&info)) return true;
    ULOG(L"shellExecuteExFromThisProcess: ShellExecuteExW failed, error %lu", ::GetLastError());
    return false;
}

bool shellExecuteFromThisProcess(const wchar_t* verb,
                                 const std::wstring& file,
                                 const std::wstring& parameters,
                                 int show) {
    const auto answer = reinterpret_cast<INT_PTR>(
        callShellExecute(verb, file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), show));
    if (answer > 32) return true;
    ULOG(L"shellExecuteFromThisProcess: ShellExecuteW failed, answer %ld", static_cast<long>(answer));
    return false;
}

}  // namespace utility
