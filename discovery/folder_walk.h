#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

// How far discovery walks a folder tree. A user may keep a tree of millions of files on the
// desktop or in a Steam library; walking all of it takes many seconds and holding its paths
// takes much memory, while shortcuts and game folders lie near the top.
struct FolderWalkBounds {
    // The root's own entries are at depth 1.
    int depth;
    // Entries visited in all.
    size_t entries;
};

inline constexpr FolderWalkBounds kDiscoveryWalkBounds{6, 5000};

struct FolderWalk {
    // Every entry, with its path relative to the root; false ends the walk.
    std::function<bool(const std::wstring& relative, const WIN32_FIND_DATAW& entry)> visit;
    // Whether a folder met within the depth bound joins the walk; all do when empty.
    std::function<bool(const WIN32_FIND_DATAW& entry)> descend;
    // Once a folder (its full path), the root included, could be opened for listing: false
    // leaves its entries out. Optional.
    std::function<bool(const std::wstring& folder)> listing;
    // A folder that could not be listed (its full path, the system's error).
    std::function<void(const std::wstring& folder, DWORD error)> listFailed;
};

enum class FolderWalkEnd { Complete, Bounded, Stopped };

// Breadth first, so that the levels nearest the root come before the bounds do. Bounded
// when the entry bound left entries unvisited; folders below the depth bound are not
// walked in, silently.
FolderWalkEnd WalkFolderTree(const std::wstring& root, const FolderWalkBounds& bounds, const FolderWalk& walk);
