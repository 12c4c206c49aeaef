#pragma once
// This process's own opens of a file or an address, through ShellExecuteExW and ShellExecuteW.
// Whatever starts so inherits this process's token: where that may be the administrator's,
// desktop_shell.h decides whether to open from here at all. UI thread.

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>

namespace utility {

// The two system calls an own open ends in.
struct ShellExecuteCalls {
    // As ShellExecuteExW.
    std::function<BOOL(SHELLEXECUTEINFOW* info)> executeEx;
    // As ShellExecuteW with no owner window and no working folder.
    std::function<HINSTANCE(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, int show)> execute;
};

// Own opens from now on end in these calls instead of the system's; empty ones put the
// system's back. A test's seam (setScoped).
void setShellExecuteCalls(ShellExecuteCalls calls);

// ShellExecuteExW without an error dialog, with the verb (null: the default one), the
// parameters when there are any and the show command; logs a failure.
bool shellExecuteExFromThisProcess(const wchar_t* verb,
                                   const std::wstring& file,
                                   const std::wstring& parameters,
                                   int show);
// ShellExecuteW with the verb, the parameters when there are any and the show command: started
// when it answers more than 32, the smaller answers being its error codes.
bool shellExecuteFromThisProcess(const wchar_t* verb,
                                 const std::wstring& file,
                                 const std::wstring& parameters,
                                 int show);

}  // namespace utility
