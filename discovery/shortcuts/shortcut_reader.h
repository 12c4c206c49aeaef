#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "discovery/directory_monitor.h"
#include "discovery/discovery_threads.h"
#include "discovery/game_info.h"
#include "foundation/task/callback_lifetime_gate.h"

// Finds the shortcuts of the user's and the common desktop and start menu and
// watches those four trees. ScanAll and Seen run on any thread; the change callbacks
// run on the watcher's threads, possibly at the same time.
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
    std::map<std::wstring, GameInfo> ScanAll();
    // What the latest ScanAll found, with what the watchers reported since (and while it
    // ran), in ScanAll's form; empty until a scan has ended. Never reads the folders, so
    // a thread that must not wait for a large tree may ask.
    std::map<std::wstring, GameInfo> Seen() const;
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
    // A shortcut the watchers found (a record) or saw go (none), by its file name.
    struct SeenChange {
        std::wstring fileName;
        std::wstring linkPath;
        std::optional<GameInfo> record;
    };

    void OnChanged(const std::wstring& fullPath, DirectoryMonitor::ChangeAction action);
    void NoteChange(SeenChange change);
    void ApplyToSeen(const SeenChange& change);
    // The place of the folder that holds the path in scan order; the size when none does.
    size_t FolderRank(const std::wstring& path) const;

    const Folders folders_;
    const DiscoverySleep sleep_;
    CallbackLifetimeGate gate_;
    DirectoryMonitor monitor_;
    std::array<uint64_t, 4> watchIds_{};
    mutable std::mutex seenMutex_;
    std::map<std::wstring, GameInfo> seen_;
    // The changes reported while each running scan walks, for it to apply over what it found.
    std::list<std::vector<SeenChange>> changesDuringScans_;
};
