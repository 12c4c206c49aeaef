#pragma once

#include <string>

#include "foundation/win/desktop_shell.h"

namespace utility {

// Only absolute http and https addresses with a host, free of blanks, quotes and
// control characters, may reach the shell: anything else could name a local
// program or a file.
bool isBrowsableUrl(const std::wstring& url);

// Opens the address in the user's default browser, falling back to Internet
// Explorer and then Edge; other addresses are logged and refused. Every attempt goes
// through the desktop shell, so that neither the handler the user's classes pick nor a
// browser runs with this program's administrator token; nothing opens when no shell
// answers.
void openUrlInBrowser(const std::wstring& url, const DesktopShell& shell = openThroughDesktopShell);

}  // namespace utility
