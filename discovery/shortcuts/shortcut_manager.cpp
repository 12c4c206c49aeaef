/*
 * Links the shortcut reader, the name index, the listeners and the on-disk store. Start posts the
 * load, an initial rescan and the saver loop to two private pool workers. Watcher events become
 * tasks on the change worker, so index changes after startup run there in posting order. A change
 * that alters the index is announced and sets pendingSave_, which the saver loop, or Stop's
 * thread, turns into one write of the index snapshot.
 */
#include "discovery/shortcuts/shortcut_manager.h"

#include <windows.h>

#include <exception>
#include <utility>

#include "discovery/path_text.h"
#include "discovery/shortcuts/shortcut_store.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"

namespace {

// The worker for loads, rescans, watcher changes and GetAll; its tasks run in posting order.
constexpr wchar_t kChangeWorker[] = L"ShortcutManager";
constexpr wchar_t kSaveWorker[] = L"ShortcutSaver";
// Wait before InitialRescan scans the folders, taken through the injected sleep.
constexpr uint32_t kInitialRescanDelayMs = 200;

// Re-keys records by linkPath, or linkName when the path is empty, and drops records with neither.
// The incoming keys are ignored, and of two records with the same key the later in map order wins.
std::map<std::wstring, GameInfo> byListKey(const std::map<std::wstring, GameInfo>& records) {
    std::map<std::wstring, GameInfo> keyed;
    for (const auto& [ignoredKey, record] : records) {
        const std::wstring& key = record.linkPath.empty() ? record.linkName : record.linkPath;
        if (!key.empty()) keyed[key] = record;
    }
    return keyed;
}

}  // namespace

ShortcutManager::ShortcutManager() : ShortcutManager(ShortcutReader::DefaultFolders(), RealSleep()) {}

ShortcutManager::ShortcutManager(ShortcutReader::Folders folders,
                                 DiscoverySleep sleep,
                                 std::chrono::milliseconds saveWait)
    : reader_(std::move(folders), sleep), sleep_(std::move(sleep)), saveWait_(saveWait) {}

ShortcutManager::~ShortcutManager() {
    Stop();
}

void ShortcutManager::SetAppMatchRulesJson(const std::string& json) {
    CHECK_ON_MAIN_THREAD();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Parsing holds stateMutex_, as SetMatchGames does when it adds rules.
        rules_.ParseJson(json);
    }
    ULOG(L"DesktopShortcutManager: App match rules updated, json_length=%u", static_cast<unsigned>(json.size()));
}

void ShortcutManager::SetChangeListener(const std::wstring& name,
                                        std::function<void(const GameInfo&)> onAdded,
                                        std::function<void(const GameInfo&)> onRemoved,
                                        std::function<void(const std::map<std::wstring, GameInfo>&)> onReload) {
    CHECK_ON_MAIN_THREAD();
    listeners_.Set(name, ShortcutChangeListener{std::move(onAdded), std::move(onRemoved), std::move(onReload)});
}

void ShortcutManager::RemoveChangeListener(const std::wstring& name) {
    CHECK_ON_MAIN_THREAD();
    listeners_.Remove(name);
}

bool ShortcutManager::Post(const wchar_t* worker, std::function<void()> task) {
    return DiscoveryPool().PostPrivate(worker, std::move(task));
}

// stopping_ is cleared first so a restarted saver loop doesn't exit at once, and the gate reopens
// before any task can notify.
void ShortcutManager::Start() {
    stopping_ = false;
    listeners_.Open();
    // The watcher callbacks only post work, so the index is never changed on the watcher's thread.
    reader_.onShortcutAdded = [this](const GameInfo& record) { OnShortcutChanged(record); };
    reader_.onShortcutRemoved = [this](const std::wstring& linkName, const std::wstring& linkPath) {
        OnShortcutRemoved(linkName, linkPath);
    };
    reader_.StartWatch();
    ULOG(L"ShortcutManager: Starting shortcut manager and watcher");
    // The load is posted before the rescan on the same worker, so the rescan merges into what the
    // store held.
    Post(kChangeWorker, [this] { LoadFromDiskInternal(); });
    Post(kChangeWorker, [this] { InitialRescan(); });
    Post(kSaveWorker, [this] { SaverLoop(); });
}

void ShortcutManager::OnShortcutChanged(const GameInfo& record) {
    Post(kChangeWorker, [this, record] { Announce(index_.Upsert(record.linkName, record.linkPath, record)); });
}

void ShortcutManager::OnShortcutRemoved(const std::wstring& linkName, const std::wstring& linkPath) {
    Post(kChangeWorker, [this, linkName, linkPath] { Announce(index_.Remove(linkName, linkPath)); });
}

void ShortcutManager::Announce(const ShortcutNameIndex::ChangeResult& result) {
    // Results without a change are dropped. A removal announces the record that stood for the name
    // before. Any other change, including a new representative for a known name, is announced as
    // added with the record now standing for it.
    if (!result.changed) return;
    if (result.removed)
        listeners_.NotifyRemoved(result.before);
    else
        listeners_.NotifyAdded(result.after);
    ScheduleSaveLocked();
}

void ShortcutManager::ScheduleSaveLocked() {
    pendingSave_ = true;
    ULOG(L"DesktopShortcutManager: ScheduleSaveLocked called; pendingSave=true");
    // Without the saver's lock a wake-up may fall between its check and its wait; the
    // wait's limit makes that good.
    saveCondition_.notify_all();
}

// saveMutex_ is held only while waiting; the save runs unlocked so new requests can be marked
// meanwhile. The wait ends on a due save, on stopping_, or after saveWait_ at the latest.
void ShortcutManager::SaverLoop() {
    std::unique_lock<utility::SlimMutex> lock(saveMutex_);
    do {
        saveCondition_.wait_for(lock, saveWait_, [this] { return pendingSave_.load() || stopping_.load(); });
        // Requests made while a save runs cause exactly one more; any number before it, one.
        if (pendingSave_.exchange(false)) {
            lock.unlock();
            try {
                DoSaveToDisk();
            } catch (...) {
                ULOG(L"ShortcutManager: exception in DoSaveToDisk loop");
            }
            lock.lock();
        }
    } while (!stopping_.load());
}

void ShortcutManager::LoadFromDiskInternal() {
    const std::wstring path = AppPaths::GetDataFilePath(kShortcutStoreFileName);
    ULOG(L"DesktopShortcutManager: Loading desktop shortcuts from disk: %s", path.c_str());
    ShortcutStoreReadResult stored = ReadShortcutStore();
    // Missing, unopenable and corrupt stores take the same path: the file is deleted and the list
    // is rebuilt from a full scan.
    switch (stored.status) {
        case ShortcutStoreStatus::Missing:
            ULOG(L"DesktopShortcutManager: persisted storage missing, scheduling recover/rescan");
            RecoverAndRescan(path);
            return;
        case ShortcutStoreStatus::OpenFailed:
            ULOG(L"DesktopShortcutManager: failed to open storage file, scheduling recover/rescan");
            RecoverAndRescan(path);
            return;
        case ShortcutStoreStatus::Corrupt:
            ULOG(L"DesktopShortcutManager: corrupt storage file, scheduling recover/rescan");
            RecoverAndRescan(path);
            return;
        case ShortcutStoreStatus::Ok:
            break;
    }
    // Stored records are re-keyed and regrouped by name, so the index keeps one representative per
    // name whatever the file held.
    index_.Rebuild(byListKey(stored.shortcuts));
    std::map<std::wstring, GameInfo> snapshot = index_.Snapshot();
    ULOG(L"DesktopShortcutManager: Loaded %u shortcuts from disk", static_cast<unsigned>(snapshot.size()));
    listeners_.NotifyReload(snapshot);
}

void ShortcutManager::RecoverAndRescan(const std::wstring& path) {
    ULOG(L"DesktopShortcutManager: Recover and rescan initiated for path %s", path.c_str());
    // The file is removed before the scan and comes back only once the scan finds a shortcut and
    // the save runs.
    utility::ufile::removeFile(path);
    const std::map<std::wstring, GameInfo> scanned = reader_.ScanAll();
    // Anything already in the index is discarded. Records without a linkName are skipped because
    // the index groups by name.
    index_.Rebuild({});
    unsigned added = 0;
    for (const auto& [fileName, record] : scanned) {
        if (record.linkName.empty()) continue;
        index_.Upsert(record.linkName, record.linkPath, record);
        ++added;
    }
    // A scan that finds nothing schedules no save.
    if (added > 0) ScheduleSaveLocked();
    ULOG(L"DesktopShortcutManager: Recover and rescan completed, added=%u", added);
    listeners_.NotifyReload(index_.Snapshot());
}

void ShortcutManager::InitialRescan() {
    // Sleeping on the change worker delays the tasks queued behind it as well.
    sleep_(kInitialRescanDelayMs);
    const std::map<std::wstring, GameInfo> scanned = reader_.ScanAll();
    const bool wasEmpty = index_.Snapshot().empty();
    bool changed = false;
    for (const auto& [fileName, record] : scanned) {
        if (record.linkName.empty()) continue;
        changed = index_.Upsert(record.linkName, record.linkPath, record).changed || changed;
    }
    // A shortcut deleted while the client was not running is seen by no watcher.
    for (const GameInfo& member : index_.Members())
        if (!member.linkPath.empty() && IsFileGone(member.linkPath))
            Announce(index_.Remove(member.linkName, member.linkPath));
    // Removals already asked for a save through Announce. Upserts here aren't announced one by
    // one; they reach listeners through the reload below.
    if (changed || (wasEmpty && !index_.Snapshot().empty())) ScheduleSaveLocked();
    listeners_.NotifyReload(index_.Snapshot());
}

void ShortcutManager::DoSaveToDisk() {
    // Writes a snapshot, so changes made during the write wait for the next save.
    const std::map<std::wstring, GameInfo> entries = index_.Snapshot();
    ULOG(L"DesktopShortcutManager: DoSaveToDisk start; entries=%u", static_cast<unsigned>(entries.size()));
    try {
        WriteShortcutStore(entries);
        ULOG(L"DesktopShortcutManager: DoSaveToDisk complete; entries=%u", static_cast<unsigned>(entries.size()));
    } catch (const std::exception& e) {
        ULOG(L"DesktopShortcutManager: exception during SaveToFile: %s", utility::utf8ToWide(e.what()).c_str());
    } catch (...) {
        ULOG(L"DesktopShortcutManager: unknown exception during SaveToFile");
    }
}

void ShortcutManager::GetAll(std::function<void(const Shortcuts&)> answer) {
    CHECK_ON_MAIN_THREAD();
    // A scan of a large desktop would stall the window that asks; on the worker it also
    // follows the load instead of racing it.
    Post(kChangeWorker, [this, answer = std::move(answer)] {
        Shortcuts all = index_.Snapshot();
        // An empty index is filled from a scan of the folders and the result is kept in the index.
        if (all.empty()) {
            const Shortcuts scanned = reader_.ScanAll();
            const Shortcuts keyed = byListKey(scanned);
            ULOG(L"DesktopShortcutManager: GetAll() performed synchronous read; raw_count=%u, filtered_count=%u",
                 static_cast<unsigned>(scanned.size()), static_cast<unsigned>(keyed.size()));
            index_.Rebuild(keyed);
            all = index_.Snapshot();
        }
        // The list is moved into the main-thread task, and the answer is copied there.
        utility::postToMainThread([all = std::move(all), answer] { answer(all); });
    });
}

void ShortcutManager::SetMatchGames(const std::vector<korvane::GameListPcVo>& games) {
    CHECK_ON_MAIN_THREAD();
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Each startup entry becomes one rule holding its shortcut as name-equals and its program as
    // exe-equals; AddRule drops whichever part is empty.
    for (const auto& game : games)
        for (const auto& entry : game.startup)
            if (!entry.shortcut.empty() || !entry.exePath.empty()) rules_.AddRule(entry.shortcut, L"", entry.exePath);
}

void ShortcutManager::Stop() {
    CHECK_ON_MAIN_THREAD();
    ULOG(L"DesktopShortcutManager: Stopping desktop shortcut manager");
    // Closing the listeners first makes tasks already posted to the UI thread skip their
    // callbacks.
    listeners_.Close();
    reader_.StopWatch();
    // The change worker is stopped before the saver is told to end, so saves it requested by then
    // are seen by the saver's last round or the check below.
    DiscoveryPool().StopPrivate(kChangeWorker);
    stopping_ = true;
    saveCondition_.notify_all();
    // The loop ends after one more save when one was due.
    DiscoveryPool().StopPrivate(kSaveWorker);
    // A loop that never ran (still queued behind another task of its worker, or refused by
    // the pool) leaves a due save to this thread, so nothing changed is lost.
    if (pendingSave_.exchange(false)) DoSaveToDisk();
    ULOG(L"DesktopShortcutManager: Stopped");
}
