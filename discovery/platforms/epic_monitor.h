#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "discovery/directory_monitor.h"
#include "discovery/discovery_threads.h"
#include "discovery/game_info.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "foundation/task/named_listeners.h"

// The games installed through the Epic launcher: one record per install manifest,
// remembered in "epic.data", kept current by a watch on the manifest folder and
// announced on the UI thread. Start and Stop run on the owner's thread, the watch
// on the watcher's threads; any thread may register listeners and read GetAllGames.
class EPICMonitor {
public:
    struct ChangeListener {
        std::function<void(const std::wstring& key, const GameInfo& game)> onAdded;
        std::function<void(const std::wstring& key, const GameInfo& game)> onRemoved;

        explicit operator bool() const { return onAdded || onRemoved; }
    };

    // The launcher's manifest folder, where the launcher keeps it on every machine.
    static std::wstring DefaultManifestFolder();

    EPICMonitor();
    EPICMonitor(std::wstring manifestFolder, DiscoverySleep sleep);
    ~EPICMonitor();
    EPICMonitor(const EPICMonitor&) = delete;
    EPICMonitor& operator=(const EPICMonitor&) = delete;

    void Start();
    void Stop();
    // Both callbacks empty removes the client.
    void SetChangeListener(const std::wstring& name, const ChangeListener& listener);
    // The games by manifest path.
    std::map<std::wstring, GameInfo> GetAllGames() const;

private:
    void LoadFromDisk();
    void SaveToDisk();
    void SeedFromManifests();
    // Takes every readable manifest of the folder, setting `changed` when a record was
    // added or replaced; false when the folder could not be read.
    bool ReadManifests(unsigned& added, bool& changed);
    void OnManifestsDirChanged(const std::wstring& path,
                               DirectoryMonitor::EntryKind kind,
                               DirectoryMonitor::ChangeAction action);
    void Notify(bool added,
                const std::wstring& key,
                const GameInfo& game,
                const std::map<std::wstring, ChangeListener>& listeners);

    const std::wstring manifestFolder_;
    const DiscoverySleep sleep_;
    std::mutex startMutex_;
    mutable std::mutex dataMutex_;
    CallbackLifetimeGate gate_;
    DirectoryMonitor monitor_;
    uint64_t monitorId_ = 0;
    std::map<std::wstring, GameInfo> games_;
    utility::NamedListeners<ChangeListener> listeners_;
    bool running_ = false;
};
