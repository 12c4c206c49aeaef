#pragma once
// Starting a game, a shortcut, a launcher's URL or a web address with the desktop shell's
// token. This program runs elevated, and whatever it starts itself inherits the
// administrator token: a path that a registry value names, or the handler that the user's
// own classes pick for an address, would then run with full rights. The desktop shell runs
// with the user's own token, so it is asked to start the target instead, and nothing is
// started when no shell answers. UI thread (COM initialised).

#include <functional>
#include <string>

namespace utility {

enum class DesktopShellAnswer {
    Started,
    // The shell took the request and refused it.
    Refused,
    // No desktop shell to ask (none running, or one without the documented interfaces).
    Unavailable,
};

// Asks the desktop shell to open a file or address with optional parameters.
using DesktopShell = std::function<DesktopShellAnswer(const std::wstring& file, const std::wstring& parameters)>;

// The desktop's shell view opens the file (IShellDispatch2::ShellExecute, default verb,
// shown normally), handing it the parameters when there are any.
DesktopShellAnswer openThroughDesktopShell(const std::wstring& file, const std::wstring& parameters);

// Through the desktop shell only: false, logged, when it refuses or none answers.
bool openUnelevated(const std::wstring& target, const DesktopShell& shell = openThroughDesktopShell);

}  // namespace utility
