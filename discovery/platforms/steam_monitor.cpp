/*
 * Tracks Steam installations and the games in their libraries. Start restores the saved
 * installations from an encrypted data file and finds Steam folders in the registry. For each
 * library it then watches the steamapps folder, or the library root until steamapps appears, and
 * seeds games from the appmanifest files there. Directory callbacks later add or remove games,
 * hand them to listeners through PostToListener with the lifetime gate, and ask the scheduler for
 * a save that runs on a private discovery pool worker after a short delay. stateMutex_ guards
 * started_, installs_, appidMap_, excludedAppIds_ and serverGames_; it is released around manifest
 * parsing, monitor registration and notification, and started_ is checked again after it is
 * retaken.
 */
#include "discovery/platforms/steam_monitor.h"

#include <windows.h>

#include <shlwapi.h>

#include <exception>
#include <utility>

#include "discovery/path_text.h"
#include "discovery/platforms/local_game_helper.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"
#include "foundation/win/win_handle.h"

namespace {

// Name the encrypted store uses for this monitor's file in the data folder.
constexpr wchar_t kStateFile[] = L"steam.data";
// Name of the private pool worker that runs and stops saves.
constexpr wchar_t kSaveWorker[] = L"SteamMonitor";
// Each posted save task waits this long, through options_.sleep, before it runs.
constexpr uint32_t kSaveDelayMs = 250;

bool pathExists(const std::wstring& path) {
    // True for files and folders alike.
    return ::PathFileExistsW(path.c_str()) != FALSE;
}

}  // namespace

std::vector<SteamMonitor::RegistryLocation> SteamMonitor::DefaultRegistryLocations() {
    // Tried in this order. A folder found in more than one place is merged by AddSteamDirectory,
    // because installs_ is keyed by folder.
    return {{HKEY_CURRENT_USER, L"Software\\Valve\\Steam"},
            {HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Valve\\Steam"},
            {HKEY_LOCAL_MACHINE, L"Software\\Valve\\Steam"}};
}

SteamMonitor::SteamMonitor() : SteamMonitor(Options()) {}

// scheduler_ gets three callbacks: one posts a task to the named private worker, one stops that
// worker, and one runs SaveToDisk.
SteamMonitor::SteamMonitor(Options options)
    : options_(std::move(options)),
      scheduler_(
          [sleep = options_.sleep](std::function<void()> task) {
              // sleep comes from options_, so a replaced sleep function changes the delay before
              // each save.
              return DiscoveryPool().PostPrivate(kSaveWorker, [sleep, task = std::move(task)] {
                  sleep(kSaveDelayMs);
                  task();
              });
          },
          [] { DiscoveryPool().StopPrivate(kSaveWorker); },
          [this] { return SaveToDisk(); }) {}

SteamMonitor::~SteamMonitor() {
    // Cancels the watches and flushes any pending save before members are destroyed.
    Stop();
}

// lifecycleMutex_ keeps Start and Stop from interleaving. Saves stay disabled until the end so
// that no save runs while state is half loaded. A pending save is flushed before the file is
// loaded so the file is not older than memory.
void SteamMonitor::Start() {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (started_) return;
    }
    scheduler_.Disable();
    bool flushed = false;
    try {
        flushed = scheduler_.FlushPending();
    } catch (...) {
        ULOG(L"SteamMonitor: failed to flush pending save before Start");
    }
    // Reopened before started_ is set, so callbacks registered during this start can enter.
    gate_.Reopen();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        started_ = true;
    }
    ULOG(L"SteamMonitor: Starting monitor");
    // If the flush failed, the file may be older than memory, so the memory state is kept instead
    // of being replaced by a load.
    if (flushed) {
        try {
            LoadFromDisk();
        } catch (...) {
            ULOG(L"SteamMonitor: exception in LoadFromDisk");
        }
    } else {
        ULOG(L"SteamMonitor: keeping unsaved in-memory state after pre-start flush failure");
    }
    try {
        ScanRegistryForSteams();
    } catch (...) {
        ULOG(L"SteamMonitor: exception in ScanRegistryForSteams");
    }
    // Folders are copied under the lock and watched without it, because watching and seeding
    // retake the lock and read files.
    std::vector<std::wstring> folders;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (const auto& [folder, install] : installs_)
            folders.push_back(folder);
    }
    for (const std::wstring& folder : folders)
        EnsureSteamMonitorsAndSeed(folder);
    ULOG(L"SteamMonitor: Started; monitored_steams=%u", static_cast<unsigned>(folders.size()));
    scheduler_.Enable();
}

// started_ is cleared first so seeding and callbacks stop making changes. The gate is then closed,
// the watches are cancelled and any pending save is flushed. Installations and app ids are dropped
// only when that flush succeeded, so unsaved state survives into the next Start; watch ids are
// cleared either way because they were cancelled.
void SteamMonitor::Stop() {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    scheduler_.Disable();
    std::vector<uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        started_ = false;
        for (const auto& [folder, install] : installs_)
            for (const auto& [path, id] : install.monitors)
                if (id != 0) ids.push_back(id);
    }
    // After this, callbacks that try to enter the gate do nothing.
    gate_.Close();
    ULOG(L"SteamMonitor: Stopping monitor");
    for (uint64_t id : ids)
        monitor_.Cancel(id);
    bool flushed = false;
    try {
        flushed = scheduler_.FlushPending();
    } catch (...) {
        ULOG(L"SteamMonitor: failed to flush pending save during Stop");
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (auto& [folder, install] : installs_)
            install.monitors.clear();
        if (flushed) {
            installs_.clear();
            appidMap_.clear();
        }
    }
    ULOG(L"SteamMonitor: Stopped");
}

void SteamMonitor::ScanRegistryForSteams() {
    for (const RegistryLocation& location : options_.registryLocations) {
        std::wstring value;
        // The same SteamPath value name is read at every location.
        if (!LocalGameHelper::ReadRegistryString(location.root, location.subKey, L"SteamPath", value)) continue;
        const std::wstring folder = WithoutTrailingSeparators(value);
        ULOG(L"SteamMonitor: Found Steam path in registry: %s", folder.c_str());
        // Only folders that exist and hold a steamapps folder are added.
        if (pathExists(folder) && pathExists(folder + L"\\steamapps")) AddSteamDirectory(folder);
    }
}

// The Steam folder itself always counts as one of its libraries. For a known installation, only
// new libraries lead to watching and a save; when nothing is new, the call returns early. Watching
// and seeding happen only while started.
void SteamMonitor::AddSteamDirectory(const std::wstring& folderIn) {
    if (folderIn.empty()) return;
    const std::wstring folder = WithoutTrailingSeparators(folderIn);
    if (!pathExists(folder)) {
        ULOG(L"SteamMonitor::AddSteamDirectory path not found %s", folder.c_str());
        return;
    }
    ULOG(L"SteamMonitor: Adding steam directory %s", folder.c_str());
    std::set<std::wstring> libraries = LocalGameHelper::ScanLibrariesFromSteam(folder);
    libraries.insert(folder);
    ULOG(L"SteamMonitor: ScanLibrariesFromSteam returned %u libraries for %s", static_cast<unsigned>(libraries.size()),
         folder.c_str());
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto existing = installs_.find(folder);
        if (existing != installs_.end()) {
            ULOG(L"SteamMonitor: Steam directory %s already exists in tracked steams", folder.c_str());
            // Libraries added in Steam since the installation became known are taken over.
            const size_t before = existing->second.libraries.size();
            existing->second.libraries.insert(libraries.begin(), libraries.end());
            // Nothing new: no watch and no save.
            if (existing->second.libraries.size() == before) return;
        } else {
            installs_[folder].libraries = std::move(libraries);
        }
        started = started_;
    }
    // Called outside the lock because it retakes the lock and scans files.
    if (started) EnsureSteamMonitorsAndSeed(folder);
    scheduler_.RequestSave();
}

// Checks under the lock, registers the watch without it, then checks again. If the monitor
// stopped, the installation went away or another thread stored the same folder in between, the
// fresh registration is cancelled. Returns true only when the id is stored.
bool SteamMonitor::AddWatch(const std::wstring& steamFolder,
                            const std::wstring& folder,
                            DirectoryMonitor::Callback callback,
                            const wchar_t* failureFormat) {
    auto canStore = [&] {
        auto install = installs_.find(steamFolder);
        return started_ && install != installs_.end() && install->second.monitors.count(folder) == 0;
    };
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!canStore()) return false;
    }
    const uint64_t id = monitor_.AddMonitor(folder, std::move(callback));
    // 0 is the monitor's failure value.
    if (id == 0) {
        ULOG(failureFormat, folder.c_str());
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (canStore()) {
            installs_[steamFolder].monitors[folder] = id;
            return true;
        }
    }
    monitor_.Cancel(id);
    return false;
}

// The callback holds its own copy of the gate and of the watched folders; OnSteamDirChanged runs
// only while the gate can be entered, so no handler starts after Stop closes it.
DirectoryMonitor::Callback SteamMonitor::ManifestCallback(const Watched& watched) {
    return [this, gate = CallbackLifetimeGate(gate_), watched](
               const std::wstring& path, DirectoryMonitor::EntryKind kind, DirectoryMonitor::ChangeAction action) {
        if (auto entered = gate.TryEnter()) OnSteamDirChanged(watched, path, kind, action);
    };
}

void SteamMonitor::EnsureSteamMonitorsAndSeed(const std::wstring& steamFolder) {
    std::set<std::wstring> libraries;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto install = installs_.find(steamFolder);
        if (!started_ || install == installs_.end()) return;
        // Copied so the lock is not held while watching and seeding.
        libraries = install->second.libraries;
    }
    for (const std::wstring& library : libraries) {
        const std::wstring steamapps = library + L"\\steamapps";
        if (pathExists(steamapps)) {
            // Seeding runs even when AddWatch refuses because the folder is already watched;
            // AddGame drops games that are already known.
            AddWatch(steamFolder, steamapps, ManifestCallback({steamFolder, library, steamapps}),
                     L"SteamMonitor: Failed to add DirectoryMonitor for %s");
            SeedLibrary(library, steamFolder);
        } else {
            // Without steamapps, the library root is watched so its later creation is noticed.
            AddWatch(
                steamFolder, library,
                [this, gate = CallbackLifetimeGate(gate_), root = Watched{steamFolder, library, library}](
                    const std::wstring& path, DirectoryMonitor::EntryKind kind, DirectoryMonitor::ChangeAction action) {
                    if (auto entered = gate.TryEnter()) OnCandidateChanged(root, path, kind, action);
                },
                L"SteamMonitor: Failed to add DirectoryMonitor for library root %s");
        }
    }
}

void SteamMonitor::OnCandidateChanged(const Watched& root,
                                      const std::wstring& path,
                                      DirectoryMonitor::EntryKind kind,
                                      DirectoryMonitor::ChangeAction action) {
    // Only an added directory named steamapps, in any case, that still exists is taken up.
    if (kind != DirectoryMonitor::EntryKind::Directory || action != DirectoryMonitor::ChangeAction::Added ||
        LowerCased(FileNameOf(path)) != L"steamapps" || !pathExists(path))
        return;
    // The manifests' library is the watched one, whatever the folder's spelling.
    AddWatch(root.steamFolder, path, ManifestCallback({root.steamFolder, root.library, path}),
             L"SteamMonitor: Failed to add DirectoryMonitor for candidate %s");
    // A folder moved in is reported while its mover still holds it, and the listing is
    // refused until the move has finished.
    if (!RetryAddedFile(options_.sleep, [&] { return SeedLibrary(root.library, root.steamFolder); }))
        ULOG(L"SteamMonitor: could not list the manifests of %s", path.c_str());
}

// Exceptions are logged and reported as done (true), so they are never retried.
bool SteamMonitor::SeedLibrary(const std::wstring& library, const std::wstring& steamFolder) {
    try {
        return ScanAppManifestsAndSeed(library, steamFolder);
    } catch (const std::exception& e) {
        ULOG(L"SteamMonitor: exception while ScanAppManifestsAndSeed for %s: %s", library.c_str(),
             utility::utf8ToWide(e.what()).c_str());
    } catch (...) {
        ULOG(L"SteamMonitor: unknown exception while ScanAppManifestsAndSeed for %s", library.c_str());
    }
    return true;
}

// Returns false only when FindFirstFileW fails with a sharing violation. A folder with no
// manifests, or a monitor that has stopped, returns true. Each manifest is parsed outside the
// lock, excluded app ids are skipped, and listeners are notified outside the lock for each new
// game.
bool SteamMonitor::ScanAppManifestsAndSeed(const std::wstring& library, const std::wstring& steamFolder) {
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!started_) return true;
    }
    const std::wstring steamapps = library + L"\\steamapps";
    WIN32_FIND_DATAW data{};
    utility::UniqueFindHandle find(::FindFirstFileW((steamapps + L"\\appmanifest_*.acf").c_str(), &data));
    // Any other failure, such as no matching file, counts as finished.
    if (!find) return ::GetLastError() != ERROR_SHARING_VIOLATION;
    unsigned added = 0;
    do {
        const std::wstring manifest = steamapps + L"\\" + data.cFileName;
        std::wstring appId, installDir, name;
        uint64_t lastUpdated = 0, sizeOnDisk = 0;
        int32_t stateFlags = 0;
        if (!LocalGameHelper::ParseSteamAppManifest(manifest, appId, installDir, name, lastUpdated, stateFlags,
                                                    sizeOnDisk))
            continue;
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            // Stopping mid-listing ends the loop; the handle is still closed and the games added
            // so far still request a save.
            if (!started_) break;
            // Inside a do-while, continue goes on to FindNextFileW, and the lock is released as
            // the block ends.
            if (excludedAppIds_.count(appId) != 0) continue;
        }
        const GameInfo game = BuildSteamGameInfo(appId, installDir, name, lastUpdated, stateFlags, sizeOnDisk, library);
        bool isNew = false;
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            if (!started_) break;
            auto install = installs_.find(steamFolder);
            if (install != installs_.end() && AddGame(install->second, appidMap_, game)) {
                isNew = true;
                ++added;
                ULOG(L"SteamMonitor: seeded new game via appmanifest %s under steam %s", manifest.c_str(),
                     steamFolder.c_str());
            }
        }
        if (isNew) Notify(true, steamFolder, game);
    } while (::FindNextFileW(find.get(), &data));
    find.reset();
    if (added > 0) scheduler_.RequestSave();
    ULOG(L"SteamMonitor: ScanAppManifestsAndSeed for %s added=%u games", library.c_str(), added);
    return true;
}

// Direct means the path is the watched folder, one separator character and the file name. Example:
// folder "D:\S\steamapps" with path "D:\S\steamapps\appmanifest_440.acf" gives appId "440", while
// "D:\S\steamapps\sub\appmanifest_440.acf" fails the length test. The prefix and suffix are
// compared ignoring case, the folder part exactly, and at least one character must lie between
// prefix and suffix.
SteamMonitor::ManifestPathInfo SteamMonitor::ParseManifestPath(const std::wstring& path,
                                                               const std::wstring& steamappsFolder) {
    ManifestPathInfo info;
    info.fileName = FileNameOf(path);
    static constexpr std::wstring_view kPrefix = L"appmanifest_";
    static constexpr std::wstring_view kSuffix = L".acf";
    const std::wstring lower = LowerCased(info.fileName);
    // Only the app's own manifest right in the watched folder, as the seed takes them:
    // a workshop manifest names the app too and would replace its game.
    const bool direct = path.size() == steamappsFolder.size() + 1 + info.fileName.size() &&
                        path.compare(0, steamappsFolder.size(), steamappsFolder) == 0;
    if (direct && lower.size() > kPrefix.size() + kSuffix.size() && lower.compare(0, kPrefix.size(), kPrefix) == 0 &&
        lower.compare(lower.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
        info.isAppManifest = true;
        // The id keeps the file name's own case.
        info.appId = info.fileName.substr(kPrefix.size(), info.fileName.size() - kPrefix.size() - kSuffix.size());
    }
    return info;
}

// A removed directory is FolderRemoved whatever its name or depth, and info is then left
// untouched. Only file events on direct app manifests become manifest events, and any action other
// than Added counts as ManifestRemoved.
SteamMonitor::ManifestEvent SteamMonitor::ClassifyChange(DirectoryMonitor::ChangeAction action,
                                                         DirectoryMonitor::EntryKind kind,
                                                         const std::wstring& path,
                                                         const std::wstring& steamappsFolder,
                                                         ManifestPathInfo& info) {
    using Action = DirectoryMonitor::ChangeAction;
    using Kind = DirectoryMonitor::EntryKind;
    if (action == Action::Removed && kind == Kind::Directory) return ManifestEvent::FolderRemoved;
    info = ParseManifestPath(path, steamappsFolder);
    if (!info.isAppManifest || kind != Kind::File) return ManifestEvent::None;
    return action == Action::Added ? ManifestEvent::ManifestAdded : ManifestEvent::ManifestRemoved;
}

// targetPath is the game's key in install.games and the value stored in appidMap. Example: library
// "D:\S" with installDir "Foo" gives "D:\S\steamapps\common\Foo".
GameInfo SteamMonitor::BuildSteamGameInfo(const std::wstring& appId,
                                          const std::wstring& installDir,
                                          const std::wstring& name,
                                          uint64_t lastUpdated,
                                          int32_t stateFlags,
                                          uint64_t sizeOnDisk,
                                          const std::wstring& library) {
    GameInfo game;
    game.linkPath = installDir;
    game.linkName = name;
    game.targetPath = library + L"\\steamapps\\common\\" + installDir;
    game.gameId = appId;
    game.type = kLaunchSteam;
    game.lastUpdated = lastUpdated;
    game.stateFlags = stateFlags;
    game.installSize = sizeOnDisk;
    game.libraryRoot = library;
    return game;
}

// An added manifest is checked against the exclusions by its file-name id, parsed with retries,
// and checked again by the id it holds. A removed manifest finds its folder through appidMap. A
// removed folder removes the game whose folder matches the path exactly. Listeners and the save
// are reached only when a game really changed.
void SteamMonitor::OnSteamDirChanged(const Watched& watched,
                                     const std::wstring& path,
                                     DirectoryMonitor::EntryKind kind,
                                     DirectoryMonitor::ChangeAction action) {
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!started_) return;
    }
    ManifestPathInfo info;
    const ManifestEvent event = ClassifyChange(action, kind, path, watched.steamapps, info);
    GameInfo game;
    bool changed = false;
    if (event == ManifestEvent::ManifestAdded) {
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            if (!started_ || excludedAppIds_.count(info.appId) != 0) return;
        }
        std::wstring appId, installDir, name;
        uint64_t lastUpdated = 0, sizeOnDisk = 0;
        int32_t stateFlags = 0;
        if (!RetryAddedFile(options_.sleep, [&] {
                return LocalGameHelper::ParseSteamAppManifest(path, appId, installDir, name, lastUpdated, stateFlags,
                                                              sizeOnDisk);
            })) {
            ULOG(L"SteamMonitor: failed to parse appmanifest %s", path.c_str());
            return;
        }
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            if (!started_ || excludedAppIds_.count(appId) != 0) return;
        }
        // Games from this manifest belong to the library the watch was created for, however the
        // path is spelled.
        game = BuildSteamGameInfo(appId, installDir, name, lastUpdated, stateFlags, sizeOnDisk, watched.library);
        // Scoped to this branch, so the lock is released before notification.
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto install = installs_.find(watched.steamFolder);
        if (started_ && install != installs_.end() && AddGame(install->second, appidMap_, game)) {
            changed = true;
            ULOG(L"SteamMonitor: detected new game via appmanifest %s under steam %s", path.c_str(),
                 watched.steamFolder.c_str());
        }
    } else if (event == ManifestEvent::ManifestRemoved || event == ManifestEvent::FolderRemoved) {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!started_ || (event == ManifestEvent::ManifestRemoved && excludedAppIds_.count(info.appId) != 0)) return;
        auto install = installs_.find(watched.steamFolder);
        if (install == installs_.end()) return;
        if (event == ManifestEvent::ManifestRemoved) {
            auto folder = appidMap_.find(info.appId);
            // appidMap gives the folder because games are keyed by folder, not by app id.
            changed = folder != appidMap_.end() && RemoveGameByFolder(install->second, appidMap_, folder->second, game);
        } else {
            // The comparison is exact, so a differently spelled path removes nothing.
            changed = RemoveGameByFolder(install->second, appidMap_, path, game);
            if (changed)
                ULOG(L"SteamMonitor: game folder removed %s under steam %s", path.c_str(), watched.steamFolder.c_str());
        }
    }
    if (!changed) return;
    // For removals, game is the copy RemoveGameByFolder returned.
    Notify(event == ManifestEvent::ManifestAdded, watched.steamFolder, game);
    scheduler_.RequestSave();
}

bool SteamMonitor::AddGame(SteamInstall& install,
                           std::map<std::wstring, std::wstring>& appidMap,
                           const GameInfo& game) {
    // A folder already present is not replaced; for one app id, the last game added sets appidMap.
    if (install.games.count(game.targetPath) != 0) return false;
    install.games.emplace(game.targetPath, game);
    if (!game.gameId.empty()) appidMap[game.gameId] = game.targetPath;
    return true;
}

bool SteamMonitor::RemoveGameByFolder(SteamInstall& install,
                                      std::map<std::wstring, std::wstring>& appidMap,
                                      const std::wstring& folder,
                                      GameInfo& removed) {
    auto found = install.games.find(folder);
    if (found == install.games.end()) return false;
    // The copy goes back to the caller for notification before the entry is erased.
    removed = found->second;
    if (!removed.gameId.empty()) appidMap.erase(removed.gameId);
    install.games.erase(found);
    return true;
}

// Listeners are copied under the lock and posted through PostToListener with the gate rather than
// called here; a listener without the needed callback is skipped.
void SteamMonitor::Notify(bool added, const std::wstring& steamFolder, const GameInfo& game) {
    std::map<std::wstring, ChangeListener> listeners;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        listeners = listeners_.Snapshot();
    }
    for (const auto& [name, listener] : listeners) {
        if (!(added ? listener.onAdded : listener.onRemoved)) continue;
        PostToListener(gate_, added ? listener.onAdded : listener.onRemoved, steamFolder, game);
    }
}

void SteamMonitor::SetChangeListener(const std::wstring& name, const ChangeListener& listener) {
    listeners_.Set(name, listener);
}

// Merged by folder across installations; a folder present under two installations appears once,
// with the copy from the later one in map order.
std::map<std::wstring, GameInfo> SteamMonitor::GetAllGames() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    std::map<std::wstring, GameInfo> all;
    for (const auto& [folder, install] : installs_)
        for (const auto& [path, game] : install.games)
            all[path] = game;
    return all;
}

void SteamMonitor::SetServerGames(std::vector<korvane::GameListPcVo> games) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    serverGames_ = std::move(games);
}

std::vector<korvane::GameListPcVo> SteamMonitor::GetServerGames() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return serverGames_;
}

// Only the installations, their libraries and appidMap are restored; games are not stored, so they
// come back through seeding. A file that cannot be parsed is deleted so it does not fail again at
// the next start.
void SteamMonitor::LoadFromDisk() {
    const std::wstring path = AppPaths::GetDataDir() + kStateFile;
    ULOG(L"SteamMonitor: Loading steam data from disk: %s", path.c_str());
    std::string text;
    if (!EncryptedDataFile::Load(kStateFile, text, nullptr)) {
        ULOG(L"SteamMonitor: No steam data file to load");
        return;
    }
    StoragePayload payload;
    if (!ParseStorage(text, payload)) {
        ULOG(L"SteamMonitor: failed to parse storage file, deleting corrupt file before startup rescan");
        utility::ufile::removeFile(path);
        return;
    }
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Replaces whatever was tracked before, including any stored watch ids.
    installs_.clear();
    for (auto& [folder, libraries] : payload.steams)
        installs_[folder].libraries = std::move(libraries);
    appidMap_ = std::move(payload.appidMap);
    ULOG(L"SteamMonitor: Loaded %u steams and %u appid mappings from disk", static_cast<unsigned>(installs_.size()),
         static_cast<unsigned>(appidMap_.size()));
}

bool SteamMonitor::SaveToDisk() {
    const std::wstring path = AppPaths::GetDataDir() + kStateFile;
    ULOG(L"SteamMonitor: Saving steam data to disk: %s", path.c_str());
    // Held while serialising and writing, so the saved state is consistent with memory at one
    // moment.
    std::lock_guard<std::mutex> lock(stateMutex_);
    StoragePayload payload;
    for (const auto& [folder, install] : installs_)
        payload.steams[folder] = install.libraries;
    payload.appidMap = appidMap_;
    const std::string text = SerializeStorage(payload);
    // The false return is what the scheduler gets from its save callback.
    if (!EncryptedDataFile::Save(kStateFile, text, false)) {
        ULOG(L"SteamMonitor: SaveToDisk failed: path=%s", path.c_str());
        return false;
    }
    ULOG(L"SteamMonitor: SaveToDisk complete; bytes=%u", static_cast<unsigned>(text.size()));
    return true;
}
