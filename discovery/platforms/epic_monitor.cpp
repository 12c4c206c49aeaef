#include "discovery/platforms/epic_monitor.h"

#include <windows.h>

#include <shlwapi.h>

#include <nlohmann/json.hpp>

#include "discovery/path_text.h"
#include "discovery/platforms/epic_cache.h"
#include "discovery/platforms/local_game_helper.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "foundation/win/win_handle.h"

namespace {

constexpr wchar_t kCacheFile[] = L"epic.data";

bool sameGame(const GameInfo& a, const GameInfo& b) {
    return GameInfoToJson(a) == GameInfoToJson(b);
}

}  // namespace

std::wstring EPICMonitor::DefaultManifestFolder() {
    return L"C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests";
}

EPICMonitor::EPICMonitor() : EPICMonitor(DefaultManifestFolder(), RealSleep()) {}

EPICMonitor::EPICMonitor(std::wstring manifestFolder, DiscoverySleep sleep)
    : manifestFolder_(std::move(manifestFolder)), sleep_(std::move(sleep)) {}

EPICMonitor::~EPICMonitor() {
    Stop();
}

void EPICMonitor::Start() {
    std::lock_guard<std::mutex> start(startMutex_);
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        if (running_) return;
    }
    gate_.Reopen();
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        running_ = true;
    }
    ULOG(L"EPICMonitor: Starting monitor");
    LoadFromDisk();
    SeedFromManifests();
    if (!::PathFileExistsW(manifestFolder_.c_str())) return;
    const uint64_t id = monitor_.AddMonitor(
        manifestFolder_,
        [this, gate = CallbackLifetimeGate(gate_)](const std::wstring& path, DirectoryMonitor::EntryKind kind,
                                                   DirectoryMonitor::ChangeAction action) {
            if (auto entered = gate.TryEnter()) OnManifestsDirChanged(path, kind, action);
        });
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        monitorId_ = id;
    }
    if (id == 0) ULOG(L"EPICMonitor: AddMonitor failed for manifests dir %s", manifestFolder_.c_str());
}

void EPICMonitor::Stop() {
    std::lock_guard<std::mutex> start(startMutex_);
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        if (!running_) return;
        id = monitorId_;
        running_ = false;
        monitorId_ = 0;
    }
    gate_.Close();
    if (id != 0) monitor_.Cancel(id);
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        games_.clear();
    }
    ULOG(L"EPICMonitor: Stopped");
}

void EPICMonitor::SetChangeListener(const std::wstring& name, const ChangeListener& listener) {
    listeners_.Set(name, listener);
}

std::map<std::wstring, GameInfo> EPICMonitor::GetAllGames() const {
    std::lock_guard<std::mutex> lock(dataMutex_);
    return games_;
}

void EPICMonitor::LoadFromDisk() {
    const std::wstring path = AppPaths::GetDataDir() + kCacheFile;
    std::string text;
    if (!EncryptedDataFile::Load(kCacheFile, text, nullptr)) {
        ULOG(L"EPICMonitor::LoadFromDisk no persisted data (or failed to read) at %s", path.c_str());
        return;
    }
    std::map<std::wstring, GameInfo> games;
    if (!ParseEpicCache(text, games)) {
        ULOG(L"EPICMonitor::LoadFromDisk invalid JSON cache: path=%s", path.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(dataMutex_);
    games_ = std::move(games);
}

void EPICMonitor::SaveToDisk() {
    std::map<std::wstring, GameInfo> games;
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        games = games_;
    }
    // The write's result is not examined: the next change writes again.
    EncryptedDataFile::Save(kCacheFile, SerializeEpicCache(games), false);
}

bool EPICMonitor::ReadManifests(unsigned& added, bool& changed) {
    if (!::PathFileExistsW(manifestFolder_.c_str())) return false;
    WIN32_FIND_DATAW data{};
    utility::UniqueFindHandle find(::FindFirstFileW((manifestFolder_ + L"\\*").c_str(), &data));
    if (!find) {
        ULOG(L"EPICMonitor::SeedFromManifests FindFirstFileW failed for %s err=%u", manifestFolder_.c_str(),
             ::GetLastError());
        return false;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = manifestFolder_ + L"\\" + name;
        GameInfo game;
        if (!LocalGameHelper::ParseEpicManifest(path, game)) {
            ULOG(L"EPICMonitor: failed to parse manifest %s", path.c_str());
            continue;
        }
        std::map<std::wstring, ChangeListener> listeners;
        bool announce = false;
        {
            std::lock_guard<std::mutex> lock(dataMutex_);
            if (!running_) continue;
            auto known = games_.find(path);
            if (known == games_.end()) {
                ++added;
                announce = true;
            } else {
                // A manifest that reads differently from the cache replaces its record.
                announce = !sameGame(known->second, game);
            }
            if (announce) {
                games_[path] = game;
                listeners = listeners_.Snapshot();
            }
        }
        if (announce) {
            changed = true;
            Notify(true, path, game, listeners);
        }
    } while (::FindNextFileW(find.get(), &data));
    return true;
}

void EPICMonitor::SeedFromManifests() {
    unsigned added = 0;
    bool changed = false;
    const bool folderRead = ReadManifests(added, changed);
    // Cached games whose manifest went while the client was not running; one that
    // cannot be read now keeps its record.
    std::map<std::wstring, GameInfo> gone;
    std::map<std::wstring, ChangeListener> listeners;
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        for (auto it = games_.begin(); it != games_.end();) {
            if (IsFileGone(it->first)) {
                gone.insert(*it);
                it = games_.erase(it);
            } else {
                ++it;
            }
        }
        listeners = listeners_.Snapshot();
    }
    for (const auto& [key, game] : gone)
        Notify(false, key, game, listeners);
    if (changed || !gone.empty()) SaveToDisk();
    if (folderRead) ULOG(L"EPICMonitor: SeedFromManifests added=%u", added);
}

void EPICMonitor::OnManifestsDirChanged(const std::wstring& path,
                                        DirectoryMonitor::EntryKind kind,
                                        DirectoryMonitor::ChangeAction action) {
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        if (!running_) return;
    }
    std::map<std::wstring, ChangeListener> listeners;
    GameInfo game;
    if (action == DirectoryMonitor::ChangeAction::Removed) {
        {
            std::lock_guard<std::mutex> lock(dataMutex_);
            auto found = games_.find(path);
            if (!running_ || found == games_.end()) return;
            game = found->second;
            games_.erase(found);
            listeners = listeners_.Snapshot();
        }
        Notify(false, path, game, listeners);
        SaveToDisk();
        return;
    }
    if (kind != DirectoryMonitor::EntryKind::File) return;
    if (!RetryAddedFile(sleep_, [&] { return LocalGameHelper::ParseEpicManifest(path, game); })) {
        ULOG(L"EPICMonitor: failed to parse manifest on added event %s", path.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(dataMutex_);
        if (!running_ || games_.count(path) != 0) return;
        games_[path] = game;
        listeners = listeners_.Snapshot();
    }
    Notify(true, path, game, listeners);
    SaveToDisk();
}

void EPICMonitor::Notify(bool added,
                         const std::wstring& key,
                         const GameInfo& game,
                         const std::map<std::wstring, ChangeListener>& listeners) {
    for (const auto& [name, listener] : listeners) {
        if (!(added ? listener.onAdded : listener.onRemoved)) continue;
        PostToListener(gate_, added ? listener.onAdded : listener.onRemoved, key, game);
    }
}
