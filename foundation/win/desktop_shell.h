#pragma once
// Starting a game, a shortcut, a launcher's URL or a web address with the desktop shell's
// token. This program runs elevated, and whatever it starts itself inherits the
// administrator token: a path that a registry value names, or the handler that the user's
// own classes pick for an address, would then run with full rights. The desktop shell runs
// with the user's own token, so it is asked to start the target instead, and nothing is
// started when no such shell answers. UI thread (COM initialised).

#include <windows.h>

#include <oaidl.h>

#include <functional>
#include <string>

#include <wrl/client.h>

#include "foundation/win/token_elevation.h"

namespace utility {

enum class DesktopShellAnswer {
    Started,
    // The shell took the request and refused it.
    Refused,
    // No desktop shell to ask: none running, one that runs elevated, or one without the
    // documented interfaces.
    Unavailable,
};

// Asks the desktop shell to open a file or address with optional parameters.
using DesktopShell = std::function<DesktopShellAnswer(const std::wstring& file, const std::wstring& parameters)>;

// Whether the process's token is elevated, as a process of the same user may read it.
ProcessElevation processElevation(DWORD processId);

// What the desktop shell is reached through; tests put their own parts in place.
struct DesktopShellParts {
    // The process of the running desktop shell window; 0 when none runs.
    std::function<DWORD()> shellWindowProcess;
    std::function<ProcessElevation(DWORD processId)> elevation;
    // The desktop view's shell application (its IShellDispatch2); null when no shell answers.
    std::function<Microsoft::WRL::ComPtr<IDispatch>()> application;

    // GetShellWindow, the token of its process, and ShellWindows' desktop, which COM is
    // never allowed to start on this program's behalf.
    static DesktopShellParts system();
};

// Only a running desktop shell window of a process that is not elevated lets the request
// go on to the desktop's shell view, which opens the file (IShellDispatch2::ShellExecute,
// default verb, shown normally) and hands it the parameters when there are any.
DesktopShellAnswer openThroughDesktopShellParts(const DesktopShellParts& parts,
                                                const std::wstring& file,
                                                const std::wstring& parameters);
// The same through the system's parts.
DesktopShellAnswer openThroughDesktopShell(const std::wstring& file, const std::wstring& parameters);

// Through the desktop shell only: false, logged, when it refuses or none answers.
bool openUnelevated(const std::wstring& target, const DesktopShell& shell = openThroughDesktopShell);

}  // namespace utility
