#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "discovery/directory_monitor.h"
#include "discovery/discovery_threads.h"
#include "discovery/game_info.h"
#include "foundation/task/callback_lifetime_gate.h"

// Finds the shortcuts of the user's and the common desktop and start menu and
// watches those four trees. ScanAll runs on any thread; the change callbacks run
// on the watcher's threads, possibly at the same time.
class ShortcutReader {
public:
    // In scan order: desktop, common desktop, start menu, common start menu. An
    // empty folder is neither scanned nor watched.
    using Folders = std::array<std::wstring, 4>;

    // The shell's four folders.
    static Folders DefaultFolders();

    ShortcutReader();
    ShortcutReader(Folders folders, DiscoverySleep sleep);
    ~ShortcutReader();
    ShortcutReader(const ShortcutReader&) = delete;
    ShortcutReader& operator=(const ShortcutReader&) = delete;

    // File name (as the file system spells it) to record; a later folder wins.
    std::map<std::wstring, GameInfo> ScanAll() const;
    void GetShortcutsFromFolder(const std::wstring& folder, std::map<std::wstring, GameInfo>& result) const;
    // Volume serial number and file index.
    using FolderIdentity = std::tuple<uint32_t, uint32_t, uint32_t>;
    static bool ResolveShortcut(const std::wstring& linkPath, GameInfo& out);

    void StartWatch();
    // Returns once no change handler runs; one may still be retrying a new file.
    void StopWatch();

    // Assigned by the owner before StartWatch and left alone while watching.
    std::function<void(const GameInfo&)> onShortcutAdded;
    std::function<void(const std::wstring& linkName, const std::wstring& linkPath)> onShortcutRemoved;

private:
    void OnChanged(const std::wstring& fullPath, DirectoryMonitor::ChangeAction action);

    const Folders folders_;
    const DiscoverySleep sleep_;
    CallbackLifetimeGate gate_;
    DirectoryMonitor monitor_;
    std::array<uint64_t, 4> watchIds_{};
};
