#pragma once

#include <string>

#include "foundation/win/desktop_shell.h"

namespace utility {

// Only absolute http and https addresses with a host, free of blanks, quotes and
// control characters, may reach the shell: anything else could name a local
// program or a file.
bool isBrowsableUrl(const std::wstring& url);

// One attempt of opening an address from this process: the address itself with
// ShellExecuteExW ("open", shown, no error dialog), a browser with the address as its
// argument with ShellExecuteW ("open", shown), which fails at 32 or less.
bool openBrowserAttemptFromThisProcess(const std::wstring& file, const std::wstring& parameters);

// Opens the address in the user's default browser, falling back to Internet Explorer and
// then Edge; other addresses are logged and refused. Each attempt goes through the desktop
// shell (desktop_shell.h), so that neither the handler the user's classes pick nor a browser
// runs with this program's administrator token, and is opened from this process only where
// no shell answers and this process's token has no limited twin.
void openUrlInBrowser(const std::wstring& url,
                      const ShellRoutes& routes = {openThroughDesktopShell, openBrowserAttemptFromThisProcess});

}  // namespace utility
