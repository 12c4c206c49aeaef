#pragma once

// The program may run with the administrator's token while its data folder belongs to
// the user: any process of the user can replace a folder there by a junction (or put
// another link there), so that what the program reads, writes or deletes "in its data
// folder" happens wherever the link points. A check of a path before it is opened proves
// nothing (the folder can be swapped between the two), so every file the program touches
// under that folder is opened first and judged by what was opened: its final path must lie
// under the data folder's final path, and every later write, rename or delete goes
// through that handle.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/win/win_handle.h"

namespace utility::ufile {

// CreateFileW that never follows a link. A link at the path itself is refused. Under the
// data folder, what was opened must lie under the data folder's final path (taken once,
// and refused when the data folder is itself a link), and a file that has more than one
// name (a hard link, whose other name may lie anywhere) is refused when its bytes are read
// or written. CREATE_ALWAYS and TRUNCATE_EXISTING empty the file, and
// FILE_FLAG_DELETE_ON_CLOSE marks it, only once it has passed. The thread's last error
// says why it failed (ERROR_CANT_ACCESS_FILE for a refusal). Logs nothing: the log writer
// opens its file through this.
UniqueHandle openWithoutLinks(const std::wstring& path,
                              DWORD access,
                              DWORD share,
                              DWORD disposition,
                              DWORD flags = FILE_ATTRIBUTE_NORMAL);

// Whether the full path (getFullPath) names the data folder or a place under it, by its
// text alone: where the program opens a file only through this guard.
bool liesUnderDataFolder(const std::wstring& fullPath);

// A folder opened as openWithoutLinks opens a file, for listing and for naming the place
// of a rename; fails for anything that is not a folder.
UniqueHandle openFolderWithoutLinks(const std::wstring& folder);

struct FolderEntry {
    std::wstring name;
    bool isFolder = false;
    uint64_t size = 0;
    // Seconds since 1970.
    int64_t modified = 0;
};

// The files and folders directly in the folder, read through its checked handle, links
// left out; false (and nothing) when the folder is missing or refused.
bool listWithoutLinks(const std::wstring& folder, std::vector<FolderEntry>& entries);

// Deletes a file through a handle opened on the file itself, so that a link put in its
// place is never followed; refuses links and folders. Removing one name of a hard link
// leaves the file's other names alone, so such a file is removed. Logs nothing (the
// thread's last error says why it failed).
bool removeWithoutLinks(const std::wstring& path);

// Gives the open file (opened with DELETE access) the path's name, in the path's folder
// opened and checked as openFolderWithoutLinks does: the folder is named by its handle,
// so a link put in its place later is never followed. Within one volume only. Logs
// nothing (the thread's last error says why it failed).
bool renameWithoutLinks(HANDLE file, const std::wstring& to, bool replaceExisting);

// Makes the folder and every missing parent; an existing folder is success. The data folder
// and the folders in it are made one at a time, each opened or made as itself through its
// parent's handle and judged as an open is (no link; its final path is its parent's followed
// by its name), from a folder the user cannot replace: the profile's root when the data folder
// lies in the application-data folder, else the data folder's parent. A link on the way stops
// it before anything is made past the link. Elsewhere folders are made by name, as the shell
// makes them. Logs nothing (the thread's last error says why it failed; ERROR_CANT_ACCESS_FILE
// for a link).
bool makeFolderWithoutLinks(const std::wstring& folder);

// Deletes the open file (opened with DELETE access) when its last handle closes.
bool disposeOnClose(HANDLE file);

}  // namespace utility::ufile
