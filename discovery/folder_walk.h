#pragma once

#include <windows.h>

#include <functional>
#include <string>

struct FolderWalk {
    // Every entry, with its path relative to the root; false ends the walk.
    std::function<bool(const std::wstring& relative, const WIN32_FIND_DATAW& entry)> visit;
    // Whether a folder joins the walk; all do when empty.
    std::function<bool(const WIN32_FIND_DATAW& entry)> descend;
    // Once a folder (its full path), the root included, could be opened for listing: false
    // leaves its entries out. Optional.
    std::function<bool(const std::wstring& folder)> listing;
    // A folder that could not be listed (its full path, the system's error).
    std::function<void(const std::wstring& folder, DWORD error)> listFailed;
};

// Depth first, in the order the file system lists each folder: a folder's entries come right
// after the folder itself, before the entries that follow it.
void WalkFolderTree(const std::wstring& root, const FolderWalk& walk);
