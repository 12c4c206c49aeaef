#pragma once
// Starting a game, a shortcut, a launcher's URL or a web address with the desktop shell's
// token. This program runs elevated where UAC splits the administrator's token, and whatever
// it starts itself inherits the full token: a path that a record in the user's data folder or
// a registry value names, or the handler that the user's own classes or App Paths pick for an
// address, would then run with full rights, chosen by any process of the user. There the
// desktop shell runs with the user's limited token, so it is asked to start the target
// instead. Only where this program's token has no limited twin (UAC off, the built-in
// Administrator, whose shell holds the same full token as every process of theirs; a program
// not elevated) does it open the target itself when no such shell answers. Beside a split
// token it then opens nothing: the moments without an unelevated shell (Explorer ended or
// tampered with) are ones another process of the user can bring about. UI thread (COM
// initialised).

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
// open from this process, which this process's token may forbid.
struct ShellRoutes {
    DesktopShell desktopShell;
    OwnShellOpen ownOpen;
    // This process's token, read at each open that no shell answers.
    std::function<TokenElevationKind()> ownToken = currentProcessElevationKind;
};

// Asks the desktop shell first; when no shell answers, opens the file from this process only
// where its token has no limited twin (or is that twin), and otherwise opens nothing. A shell
// that refused is not gone round. True when it started; logs which way was taken, or why
// nothing was opened, without the target.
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

// With the default verb, shown normally, no error dialog: how a game, a shortcut or a
// launcher's URL is opened from this process.
bool openLaunchTargetFromThisProcess(const std::wstring& target, const std::wstring& parameters);

// Opens a game's executable, shortcut or launcher URL through the shell routes, from this
// process with openLaunchTargetFromThisProcess. False when it was refused, could not start or
// was not opened.
bool openLaunchTarget(const std::wstring& target,
                      const ShellRoutes& routes = {openThroughDesktopShell, openLaunchTargetFromThisProcess});

}  // namespace utility
