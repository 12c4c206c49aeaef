#pragma once
// Starting a game, a shortcut or a launcher's URL with the desktop shell's token. This program
// runs elevated, and whatever it starts itself inherits the administrator token: a game path
// that a registry value names (which the user, or anything running as the user, may have
// written) would then run with full rights. The desktop shell runs with the user's own token,
// so it is asked to start the target instead. UI thread (COM initialised).

#include <functional>
#include <string>

enum class DesktopShellAnswer {
    Started,
    // The shell took the request and refused it.
    Refused,
    // No desktop shell to ask (none running, or one without the documented interfaces).
    Unavailable,
};

struct LaunchRoutes {
    std::function<DesktopShellAnswer(const std::wstring& target)> desktopShell;
    // Opens the target from this process, with its token: only where no desktop shell answers.
    std::function<bool(const std::wstring& target)> thisProcess;
};

// The desktop's shell view opens the target (IShellDispatch2::ShellExecute, default verb,
// shown normally).
DesktopShellAnswer openThroughDesktopShell(const std::wstring& target);

// ShellExecuteExW with the default verb, shown normally, without error dialogs.
bool openFromThisProcess(const std::wstring& target);

// Through the desktop shell; from this process only when the shell is unavailable.
bool openUnelevated(const std::wstring& target,
                    const LaunchRoutes& routes = {openThroughDesktopShell, openFromThisProcess});
