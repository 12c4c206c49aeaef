#include "foundation/win/shell_execute.h"

#include <utility>

#include "foundation/log/log.h"
#include "foundation/task/seam_slot.h"

namespace utility {

namespace {

// Destroyed at exit: set and cleared by the tests alone.
SeamSlot<ShellExecuteCalls>& testCalls() {
    static SeamSlot<ShellExecuteCalls> calls;
    return calls;
}

// The calls in place, each the system's unless a test put its own there.
ShellExecuteCalls callsInPlace() {
    ShellExecuteCalls calls = testCalls().get();
    if (!calls.executeEx) calls.executeEx = ::ShellExecuteExW;
    if (!calls.execute) {
        calls.execute = [](const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, int show) {
            return ::ShellExecuteW(nullptr, verb, file, parameters, nullptr, show);
        };
    }
    return calls;
}

}  // namespace

void setShellExecuteCalls(ShellExecuteCalls calls) {
    testCalls().set(std::move(calls));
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
    if (callsInPlace().executeEx(&info)) return true;
    ULOG(L"shellExecuteExFromThisProcess: ShellExecuteExW failed, error %lu", ::GetLastError());
    return false;
}

bool shellExecuteFromThisProcess(const wchar_t* verb,
                                 const std::wstring& file,
                                 const std::wstring& parameters,
                                 int show) {
    const HINSTANCE answer =
        callsInPlace().execute(verb, file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), show);
    return reinterpret_cast<INT_PTR>(answer) > 32;
}

}  // namespace utility
