#pragma once

// Files read whole into memory up to a bound. The size is taken and the bytes are read
// through one handle, so a file that grows meanwhile is never read past the bound.

#include <windows.h>

#include <cstdint>
#include <string>

namespace utility::ufile {

enum class WholeFileRead {
    Read,
    // Missing, or refused by the system or by the link guard.
    NotOpened,
    // Opened, but larger than allowed or not read whole.
    NotRead,
};

// Where links on the way to a file, and a file's other names, are followed.
enum class LinkRule {
    // Everywhere: for files that are never the data folder's, the program's own and other
    // programs' (a launcher's manifests, a shortcut).
    FollowedEverywhere,
    // As any program follows them, except under the data folder, whose files are opened
    // only through the link guard (foundation/files/link_guard.h): for names that may lie
    // there, such as a picture's.
    GuardedInDataFolder,
};

// The whole file into bytes, when it holds at most maxBytes; opened to read with the
// caller's sharing. Logs nothing.
WholeFileRead readWholeFile(const std::wstring& path,
                            LinkRule links,
                            DWORD share,
                            uint64_t maxBytes,
                            std::string& bytes);

}  // namespace utility::ufile
