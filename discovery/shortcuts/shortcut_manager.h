#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "api/records/game_record.h"
#include "discovery/discovery_threads.h"
#include "discovery/game_info.h"
#include "discovery/shortcuts/shortcut_listener_registry.h"
#include "discovery/shortcuts/shortcut_name_index.h"
#include "discovery/shortcuts/shortcut_reader.h"
#include "foundation/task/slim_sync.h"

// The desktop and start-menu shortcut list: one record per link name, kept in
// "desktop.data", kept current by the reader's watchers and announced to named
// listeners on the UI thread. Changes run on the private worker
// "ShortcutManager"; a loop on the private worker "ShortcutSaver" writes the list
// whenever a save is due. Constructed, configured, read with GetAll and stopped on the
// UI thread.
class ShortcutManager {
public:
    // The saver's longest wait for a request: one whose wake-up was missed waits no longer.
    static constexpr std::chrono::milliseconds kSaveWait{500};

    ShortcutManager();
    // The reader's folders, the sleep of the reader's retries and of the initial rescan,
    // and the saver's longest wait.
    ShortcutManager(ShortcutReader::Folders folders,
                    DiscoverySleep sleep,
                    std::chrono::milliseconds saveWait = kSaveWait);
    ~ShortcutManager();
    ShortcutManager(const ShortcutManager&) = delete;
    ShortcutManager& operator=(const ShortcutManager&) = delete;

    // Adds the rules of the JSON text.
    void SetAppMatchRulesJson(const std::string& json);
    void SetChangeListener(const std::wstring& name,
                           std::function<void(const GameInfo&)> onAdded,
                           std::function<void(const GameInfo&)> onRemoved,
                           std::function<void(const std::map<std::wstring, GameInfo>&)> onReload);
    void RemoveChangeListener(const std::wstring& name);
    void Start();
    // Writes a pending save before it returns; may be called again.
    void Stop();
    using Shortcuts = std::map<std::wstring, GameInfo>;
    // The list by linkPath (linkName when the path is empty), handed to the answer on the UI
    // thread once the worker has taken it, after the load and the changes posted before;
    // the worker scans the folders while the list is empty. The answer outlives the call.
    void GetAll(std::function<void(const Shortcuts&)> answer);
    // Adds a rule per startup entry of these games that names a shortcut or a program,
    // after those already held.
    void SetMatchGames(const std::vector<korvane::GameListPcVo>& games);

    // The reader, for the shortcuts it has seen.
    const ShortcutReader& reader() const { return reader_; }
    const AppMatchRules& rules() const { return rules_; }

private:
    // A store whose records have the wrong JSON types ends this task with the type error,
    // which its worker logs; the initial rescan then finds the list empty and fills it.
    void LoadFromDiskInternal();
    void RecoverAndRescan(const std::wstring& path);
    void InitialRescan();
    // Runs until Stop: saves whenever a save is due, one at a time.
    void SaverLoop();
    void DoSaveToDisk();
    // Marks a save due and wakes the saver; takes no lock.
    void ScheduleSaveLocked();
    void OnShortcutChanged(const GameInfo& record);
    void OnShortcutRemoved(const std::wstring& linkName, const std::wstring& linkPath);
    // Tells the listeners about one change of the list and requests a save.
    void Announce(const ShortcutNameIndex::ChangeResult& result);
    bool Post(const wchar_t* worker, std::function<void()> task);

    ShortcutReader reader_;
    const DiscoverySleep sleep_;
    std::mutex stateMutex_;
    ShortcutNameIndex index_;
    ShortcutListenerRegistry listeners_;
    AppMatchRules rules_;
    std::atomic<bool> pendingSave_{false};
    utility::SlimConditionVariable saveCondition_;
    utility::SlimMutex saveMutex_;
    const std::chrono::milliseconds saveWait_;
    std::atomic<bool> stopping_{false};
};
