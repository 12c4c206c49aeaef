#pragma once
// Starting a game, a shortcut, a launcher's URL or a web address with the desktop shell's
// token. This program runs elevated where UAC splits the administrator's token, and whatever
// it starts itself inherits the full token: a path that a registry value names, or the
// handler that the user's own classes pick for an address, would then run with full rights.
// There the desktop shell runs with the user's limited token, so it is asked to start the
// target instead. Where no such shell answers (UAC off or the built-in Administrator, whose
// shell holds the full token as every process of theirs does; a replacement shell; Explorer
// restarting), starting the target from here gives it no more than the desktop's own programs
// have, so the program opens it itself. UI thread (COM initialised).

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
    // No desktop shell to ask: none running, one that runs elevated or whose token cannot be
    // read, or one without the documented interfaces.
    Unavailable,
};

// Asks the desktop shell to open a file or address with optional parameters.
using DesktopShell = std::function<DesktopShellAnswer(const std::wstring& file, const std::wstring& parameters)>;
// Opens a file or address with optional parameters from this process; true when it started.
using OwnShellOpen = std::function<bool(const std::wstring& file, const std::wstring& parameters)>;

// The two ways a target is opened: the desktop shell, and where none answers, the caller's own
// open from this process.
struct ShellRoutes {
    DesktopShell desktopShell;
    OwnShellOpen ownOpen;
};

// Asks the desktop shell first and opens the file from this process only when no shell
// answers; a shell that refused is not gone round. True when it started; logs which way was
// taken.
bool openThroughShellRoutes(const ShellRoutes& routes, const std::wstring& file, const std::wstring& parameters);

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

// ShellExecuteExW from this process without an error dialog, with the verb (null: the
// default one), the parameters when there are any and the show command; logs a failure.
bool shellExecuteExFromThisProcess(const wchar_t* verb,
                                   const std::wstring& file,
                                   const std::wstring& parameters,
                                   int show);
// With the default verb, shown normally: how a game, a shortcut or a launcher's URL is opened
// where no shell answers.
bool shellExecuteFromThisProcess(const std::wstring& file, const std::wstring& parameters);

// Opens a game's executable, shortcut or launcher URL: through the desktop shell, else with
// shellExecuteFromThisProcess. False when it was refused or could not start.
bool openLaunchTarget(const std::wstring& target,
                      const ShellRoutes& routes = {openThroughDesktopShell, shellExecuteFromThisProcess});

}  // namespace utility
