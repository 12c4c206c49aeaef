#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/records/game_record.h"
#include "discovery/directory_monitor.h"
#include "discovery/discovery_threads.h"
#include "discovery/game_info.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "foundation/task/named_listeners.h"

// The games installed through Steam: installations from the registry and from
// callers, their libraries, one record per app manifest, kept current by
// watchers, announced on the UI thread and remembered (installations, libraries
// and app ids) in "steam.data". Start, Stop and AddSteamDirectory run on the
// owner's thread; watch callbacks on the watcher's threads; saves on the private
// worker "SteamMonitor". Any thread may read GetAllGames.
class SteamMonitor {
public:
    struct ChangeListener {
        std::function<void(const std::wstring& steamFolder, const GameInfo& game)> onAdded;
        std::function<void(const std::wstring& steamFolder, const GameInfo& game)> onRemoved;

        explicit operator bool() const { return onAdded || onRemoved; }
    };
    // Where the registry may name Steam's folder in its "SteamPath" value.
    struct RegistryLocation {
        HKEY root;
        std::wstring subKey;
    };
    struct Options {
        std::vector<RegistryLocation> registryLocations = DefaultRegistryLocations();
        // Waits for a new manifest, and delays each save by 250 ms.
        DiscoverySleep sleep = RealSleep();
    };

    // What "steam.data" holds.
    struct StoragePayload {
        std::map<std::wstring, std::set<std::wstring>> steams;  // installation -> libraries
        std::map<std::wstring, std::wstring> appidMap;          // app id -> game folder
    };

    // Delayed, coalescing saves: requests close together give one save, off the
    // caller's thread; a flush saves at once. Any thread.
    class SaveScheduler {
    public:
        // Runs the task later on another thread; false (or a throw) when it will not.
        using Post = std::function<bool(std::function<void()>)>;
        SaveScheduler(Post post, std::function<void()> drain, std::function<bool()> save);

        void RequestSave();
        void Enable();
        void Disable();
        // Cancels a scheduled save and saves what is unsaved on this thread; true when
        // nothing is left unsaved.
        bool FlushPending();

    private:
        // Posts a run when saves are enabled, something is unsaved and none is scheduled.
        void ScheduleIfDue(std::unique_lock<std::mutex>& lock);
        void PostRun(uint64_t generation);
        void Run(uint64_t generation);

        std::mutex mutex_;
        Post post_;
        std::function<void()> drain_;
        std::function<bool()> save_;
        bool enabled_ = true;
        bool dirty_ = false;
        bool scheduled_ = false;
        uint64_t generation_ = 0;
    };

    enum class ManifestEvent : int32_t { None = 0, ManifestAdded = 1, ManifestRemoved = 2, FolderRemoved = 3 };
    struct ManifestPathInfo {
        std::wstring fileName;
        bool isAppManifest = false;  // "appmanifest_<id>.acf" directly in the watched folder
        std::wstring appId;
    };

    static std::vector<RegistryLocation> DefaultRegistryLocations();

    SteamMonitor();
    explicit SteamMonitor(Options options);
    ~SteamMonitor();
    SteamMonitor(const SteamMonitor&) = delete;
    SteamMonitor& operator=(const SteamMonitor&) = delete;

    void Start();
    void Stop();
    void AddSteamDirectory(const std::wstring& folder);
    // Both callbacks empty removes the client.
    void SetChangeListener(const std::wstring& name, const ChangeListener& listener);
    // Every installation's games by folder.
    std::map<std::wstring, GameInfo> GetAllGames() const;
    // The catalogue's Steam-distributed games, replaced on every catalogue answer.
    void SetServerGames(std::vector<korvane::GameListPcVo> games);
    std::vector<korvane::GameListPcVo> GetServerGames() const;

    static bool ParseStorage(const std::string& text, StoragePayload& out);
    static std::string SerializeStorage(const StoragePayload& payload);
    // The change of one entry of a watched "steamapps" folder.
    static ManifestEvent ClassifyChange(DirectoryMonitor::ChangeAction action,
                                        DirectoryMonitor::EntryKind kind,
                                        const std::wstring& path,
                                        const std::wstring& steamappsFolder,
                                        ManifestPathInfo& info);
    static ManifestPathInfo ParseManifestPath(const std::wstring& path, const std::wstring& steamappsFolder);
    static GameInfo BuildSteamGameInfo(const std::wstring& appId,
                                       const std::wstring& installDir,
                                       const std::wstring& name,
                                       uint64_t lastUpdated,
                                       int32_t stateFlags,
                                       uint64_t sizeOnDisk,
                                       const std::wstring& library);

private:
    struct SteamInstall {
        std::unordered_map<std::wstring, uint64_t> monitors;
        std::map<std::wstring, GameInfo> games;
        std::set<std::wstring> libraries;
    };
    // One watched "steamapps" folder and where it lies.
    struct Watched {
        std::wstring steamFolder;
        std::wstring library;
        std::wstring steamapps;
    };

    void ScanRegistryForSteams();
    void EnsureSteamMonitorsAndSeed(const std::wstring& steamFolder);
    // Watches the folder for the installation unless it is watched already; false when no watch was stored.
    bool AddWatch(const std::wstring& steamFolder,
                  const std::wstring& folder,
                  DirectoryMonitor::Callback callback,
                  const wchar_t* failureFormat);
    DirectoryMonitor::Callback ManifestCallback(const Watched& watched);
    void OnCandidateChanged(const Watched& libraryRoot,
                            const std::wstring& path,
                            DirectoryMonitor::EntryKind kind,
                            DirectoryMonitor::ChangeAction action);
    // False when the manifests' folder could not be listed because another program holds it.
    bool SeedLibrary(const std::wstring& library, const std::wstring& steamFolder);
    bool ScanAppManifestsAndSeed(const std::wstring& library, const std::wstring& steamFolder);
    void OnSteamDirChanged(const Watched& watched,
                           const std::wstring& path,
                           DirectoryMonitor::EntryKind kind,
                           DirectoryMonitor::ChangeAction action);
    void LoadFromDisk();
    bool SaveToDisk();
    void Notify(bool added, const std::wstring& steamFolder, const GameInfo& game);
    static bool AddGame(SteamInstall& install, std::map<std::wstring, std::wstring>& appidMap, const GameInfo& game);
    static bool RemoveGameByFolder(SteamInstall& install,
                                   std::map<std::wstring, std::wstring>& appidMap,
                                   const std::wstring& folder,
                                   GameInfo& removed);

    const Options options_;
    std::mutex lifecycleMutex_;
    mutable std::mutex stateMutex_;
    CallbackLifetimeGate gate_;
    DirectoryMonitor monitor_;
    std::map<std::wstring, SteamInstall> installs_;
    std::map<std::wstring, std::wstring> appidMap_;
    utility::NamedListeners<ChangeListener> listeners_;
    std::vector<korvane::GameListPcVo> serverGames_;
    const std::set<std::wstring> excludedAppIds_{L"228980"};
    bool started_ = false;
    SaveScheduler scheduler_;
};
