#pragma once

// The program may run with the administrator's token while its data folder belongs to
// the user: any process of the user can replace a folder there by a junction (or put
// another link there), so that what the program reads, writes or deletes "in its data
// folder" happens wherever the link points. Every file the program touches under that
// folder goes through these functions, which refuse links instead of following them.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/win/win_handle.h"

namespace utility::ufile {

// Whether the path itself is a link (a reparse point: junction, symbolic link, mount
// point), or, for a path inside the data folder, any folder between it and the data
// folder is, the data folder included. A missing path is no link.
bool passesThroughLink(const std::wstring& path);

// CreateFileW that opens the link itself instead of what it names and refuses it, and
// refuses a path that passes through a link. The thread's last error says why it failed.
UniqueHandle openWithoutLinks(const std::wstring& path,
                              DWORD access,
                              DWORD share,
                              DWORD disposition,
                              DWORD flags = FILE_ATTRIBUTE_NORMAL);

struct FolderEntry {
    std::wstring name;
    bool isFolder = false;
    uint64_t size = 0;
    // Seconds since 1970.
    int64_t modified = 0;
};

// The files and folders directly in the folder, links left out; false (and nothing) when
// the folder is missing or passes through a link.
bool listWithoutLinks(const std::wstring& folder, std::vector<FolderEntry>& entries);

// Deletes a file through a handle opened on the file itself, so that a link put in its
// place is never followed; refuses links and folders. Logs nothing (the thread's last
// error says why it failed).
bool removeWithoutLinks(const std::wstring& path);

}  // namespace utility::ufile
