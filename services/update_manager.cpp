/*
 * Runs the update cycle on the UI thread: it asks the server for a version, has the downloader
 * fetch and verify the package, and saves a record of it. At a later start it checks the package
 * again and starts a staged copy of it. Every asynchronous answer (the server's reply, the
 * download result and each listener notification) arrives as a task that first enters gate_, and
 * the destructor closes gate_. checkInProgress_ lets only one check run at a time and is cleared
 * when its answer is handled. state_ moves from Checking either to a failure state or through
 * UpdateFound and Downloading to ReadyToInstall. The clock, the launcher and the staging root are
 * seams set at construction.
 */
#include "services/update_manager.h"

#include <windows.h>

#include <chrono>
#include <exception>
#include <system_error>
#include <vector>

#include "api/app_version.h"
#include "api/biz_helper.h"
#include "api/records/reading_rules.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"
#include "services/update_downloader.h"
#include "services/update_metadata_store.h"
#include "services/update_signature.h"
#include "services/update_staging.h"

namespace {

// One hour between background checks.
constexpr uint32_t kCheckIntervalMs = 3600000;
// One further attempt after a failed download: two attempts at most.
constexpr int kDownloadRetries = 1;
// 604800 seconds. Packages older than this are removed by CleanupOldUpdates.
constexpr int64_t kPackageLifetimeSeconds = 7 * 24 * 60 * 60;

int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Whether the path names a file directly in the folder once both are resolved, so
// that neither "..", another separator nor another folder lets a record point elsewhere.
bool LiesDirectlyIn(const std::wstring& path, const std::wstring& folder) {
    const std::wstring fullPath = utility::ufile::getFullPath(path);
    const std::wstring fullFolder = utility::ufile::getFullPath(folder);
    // A resolved path ending in "\" names a folder, not a file.
    if (fullPath.empty() || fullFolder.empty() || fullPath.back() == L'\\') return false;
    const std::wstring parent = utility::ufile::getParentDir(fullPath);
    // The ordinal comparison ignores case, as Windows paths do.
    return ::CompareStringOrdinal(parent.c_str(), static_cast<int>(parent.size()), fullFolder.c_str(),
                                  static_cast<int>(fullFolder.size()), TRUE) == CSTR_EQUAL;
}

// Opened for reading with only read sharing: from the MD5 check until the shell has
// started it, nobody can rewrite, replace or delete the package.
utility::UniqueHandle HoldUnchanged(const std::wstring& path) {
    // Without write or delete sharing, no other open for writing or deleting succeeds while the
    // handle lives. That includes this program's own removeFile.
    return utility::ufile::openWithoutLinks(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

bool IsInUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Unknown sizes count as too large.
bool IsLargerThanAPackage(HANDLE file) {
    LARGE_INTEGER size{};
    // A failed size read or a negative size counts as too large, so such a file is refused instead
    // of copied.
    return !::GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
           static_cast<uint64_t>(size.QuadPart) > MaxPackageBytes();
}

}  // namespace

UpdateManager& UpdateManager::GetInstance() {
    static UpdateManager manager(UpdateLauncher(), &SystemNow, &DefaultStagingRoot);
    return manager;
}

UpdateManager::UpdateManager(UpdateLauncher launcher, Clock now, StagingRoot stagingRoot)
    : launcher_(std::move(launcher)), now_(std::move(now)), stagingRoot_(std::move(stagingRoot)) {}

// The timer is cancelled first so no new check is queued. Callbacks and posted tasks already in
// flight then find the gate closed.
UpdateManager::~UpdateManager() {
    utility::CancelMainThreadTasks(timerKey_);
    gate_.Close();
}

void UpdateManager::CheckForUpdatesUserInitiated() {
    CHECK_ON_MAIN_THREAD();
    ULOG(L"UpdateManager: User initiated check for updates");
    _checkForUpdatesInternal(true);
}

void UpdateManager::CheckForUpdatesBackground() {
    CHECK_ON_MAIN_THREAD();
    ULOG(L"UpdateManager: Background check for updates");
    _checkForUpdatesInternal(false);
}

void UpdateManager::StartPeriodicCheck() {
    CHECK_ON_MAIN_THREAD();
    _checkForUpdatesInternal(false);
    utility::CancelMainThreadTasks(timerKey_);
    // The old timer is cancelled first, so repeated calls never leave two timers running. The
    // first check runs at once, not after an hour.
    utility::StartMainThreadTimer(timerKey_, kCheckIntervalMs, [this] { CheckForUpdatesBackground(); });
}

void UpdateManager::StopPeriodicCheck() {
    CHECK_ON_MAIN_THREAD();
    utility::CancelMainThreadTasks(timerKey_);
}

void UpdateManager::RegisterCallback(const std::wstring& name, Listener listener) {
    listeners_.Set(name, std::move(listener));
}

void UpdateManager::UnregisterCallback(const std::wstring& name) {
    listeners_.Remove(name);
}

UpdateState UpdateManager::GetState() const {
    return state_.load();
}

void UpdateManager::_setState(UpdateState state) {
    state_.exchange(state);
    ULOG(L"UpdateManager: state => %d", static_cast<int>(state));
}

void UpdateManager::_notifyCallbacks(UpdateCheckResult result, const UpdateInfo& info) {
    // Listeners run from a posted task over a copy of the map: never under the
    // mutex, never on a worker, and free to register or unregister themselves.
    utility::postToMainThread([this, gate = gate_, result, info] {
        if (auto entered = gate.TryEnter()) listeners_.Notify(result, info);
    });
}

void UpdateManager::_checkForUpdatesInternal(bool userInitiated) {
    bool expected = false;
    // Only the caller that flips the flag from false to true goes on, so overlapping checks are
    // refused.
    if (!checkInProgress_.compare_exchange_strong(expected, true)) {
        ULOG(L"UpdateManager: Check already in progress, skip this request");
        return;
    }
    if (state_.load() == UpdateState::Downloading) {
        // No answer will come to clear the flag, so it is released here.
        checkInProgress_.store(false);
        ULOG(L"UpdateManager: Download already in progress, skip this request");
        return;
    }
    _setState(UpdateState::Checking);
    korvane::BizHelper::RequestNewVersion(
        [this, gate = gate_, userInitiated](bool ok, const korvane::ResponseViewUpdateInfoVo& response,
                                            const std::string& error) {
            const CallbackLifetimeGate::Guard guard = gate.TryEnter();
            if (!guard) return;
            _onVersionAnswer(userInitiated, ok, response, error);
        });
}

void UpdateManager::_onVersionAnswer(bool userInitiated,
                                     bool ok,
                                     const korvane::ResponseViewUpdateInfoVo& response,
                                     const std::string& error) {
    // However the handler ends, a later check must be able to start.
    struct ClearOnExit {
        std::atomic<bool>& flag;
        ~ClearOnExit() { flag.store(false); }
    } clearOnExit{checkInProgress_};

    const korvane::UpdateInfoVo& vo = response.data;
    if (ok) {
        ULOG(L"RequestNewVersion success: latestVersion=%ls downloadUrl=%ls", vo.latestVersion.c_str(),
             vo.packageUrl.c_str());
    }
    if (!ok) {
        _setState(UpdateState::CheckFailed);
        ULOG(L"RequestNewVersion failed: %hs", error.c_str());
        if (userInitiated) _notifyCallbacks(UpdateCheckResult::CheckFailed, UpdateInfo());
        return;
    }
    if (vo.hasNewVersion == korvane::UpdateInfoVo::kNoNewVersion) {
        _setState(UpdateState::UpToDate);
        ULOG(L"RequestNewVersion: No update available (hasNewVersion=%d)", vo.hasNewVersion);
        if (userInitiated) _notifyCallbacks(UpdateCheckResult::UpToDate, UpdateInfo());
        return;
    }
    // packageMd5 is left empty unless the answer is kNewVersion.
    OfferedUpdate offer{vo.latestVersion, vo.content, vo.forceUpdate == 1, vo.packageUrl, std::string()};
    std::string url;
    if (vo.hasNewVersion == korvane::UpdateInfoVo::kNewVersion) {
        url = utility::wideToUtf8(vo.packageUrl);
        offer.packageMd5 = utility::wideToUtf8(vo.packageMd5);
    }
    // Any hasNewVersion value other than kNoNewVersion and kNewVersion ends here, as does a
    // kNewVersion answer without an address or an MD5.
    if (vo.hasNewVersion != korvane::UpdateInfoVo::kNewVersion || vo.packageUrl.empty() || url.empty() ||
        offer.packageMd5.empty()) {
        _setState(UpdateState::UnusableAnswer);
        if (vo.hasNewVersion == korvane::UpdateInfoVo::kNewVersion) {
            ULOG(L"RequestNewVersion: Missing download URL or MD5, skipping download");
        } else {
            // The record holds 0 for any value it does not know; the log shows what was sent.
            const auto sent = response.sentData.find("hasNewVersion");  // only objects have members
            ULOG(L"RequestNewVersion: Invalid hasNewVersion value: %d",
                 sent == response.sentData.end() ? vo.hasNewVersion
                                                 : korvane::LowInt32Bits(*sent).value_or(vo.hasNewVersion));
        }
        if (userInitiated) _notifyCallbacks(UpdateCheckResult::CheckFailed, UpdateInfo());
        return;
    }
    // Only a user-initiated check hears of the offer before the download. A background check
    // reports only the finished package.
    if (userInitiated) {
        UpdateInfo announced;
        announced.updateVersion = offer.latestVersion;
        announced.updateNotes = offer.content;
        announced.isForceUpdate = offer.forced;
        announced.downloadUrl = offer.packageUrl;
        announced.md5 = offer.packageMd5;
        _notifyCallbacks(UpdateCheckResult::UpdateFound, announced);
    }
    _setState(UpdateState::UpdateFound);
    // UpdateFound passes straight on to Downloading. While Downloading, further checks are
    // refused.
    _setState(UpdateState::Downloading);
    _startDownload(userInitiated, offer);
}

void UpdateManager::_startDownload(bool userInitiated, const OfferedUpdate& offer) {
    UpdateDownloader::GetInstance().StartDownload(
        utility::wideToUtf8(offer.packageUrl), offer.packageMd5,
        [this, gate = gate_, userInitiated, offer](bool ok, const std::wstring& path, const std::string& error) {
            const CallbackLifetimeGate::Guard guard = gate.TryEnter();
            if (!guard) return;
            _onDownloaded(userInitiated, offer, ok, path, error);
        },
        kDownloadRetries);
}

void UpdateManager::_onDownloaded(bool userInitiated,
                                  const OfferedUpdate& offer,
                                  bool ok,
                                  const std::wstring& path,
                                  const std::string& error) {
    CHECK_ON_MAIN_THREAD();
    if (!ok) {
        _setState(UpdateState::DownloadFailed);
        ULOG(L"UpdateDownloader: Download or verification failed: %hs", error.c_str());
        if (userInitiated) _notifyCallbacks(UpdateCheckResult::CheckFailed, UpdateInfo());
        return;
    }
    ULOG(L"UpdateDownloader: Download and verification successful: %ls", path.c_str());
    // version stays empty. Only downloadPath and downloadTimestamp are added to what the offer
    // held.
    UpdateInfo record;
    record.downloadUrl = offer.packageUrl;
    record.md5 = offer.packageMd5;
    record.isForceUpdate = offer.forced;
    record.downloadPath = path;
    record.downloadTimestamp = now_();
    record.updateVersion = offer.latestVersion;
    record.displayVersion = FormatDisplayVersion(offer.latestVersion);
    record.updateNotes = offer.content;
    // When saving fails, the verified package stays on disk with no record naming it, until
    // CleanupOldUpdates removes it by age.
    if (!UpdateMetadataStore::GetInstance().Save(record)) {
        _setState(UpdateState::DownloadFailed);
        ULOG(L"UpdateDownloader: Download verified but failed to persist metadata: %ls", path.c_str());
        if (userInitiated) _notifyCallbacks(UpdateCheckResult::CheckFailed, UpdateInfo());
        return;
    }
    _setState(UpdateState::ReadyToInstall);
    // UpdateReady goes to the listeners whether or not the user asked for the check.
    _notifyCallbacks(UpdateCheckResult::UpdateReady, record);
}

bool UpdateManager::HasPendingUpdate(std::wstring& path) {
    CHECK_ON_MAIN_THREAD();
    try {
        UpdateInfo info;
        if (!UpdateMetadataStore::GetInstance().Load(info)) {
            ULOG(L"UpdateManager: No pending update found");
            return false;
        }
        if (utility::ufile::exists(info.downloadPath)) {
            path = info.downloadPath;
            ULOG(L"UpdateManager: Found pending update: %ls", path.c_str());
            return true;
        }
        ULOG(L"UpdateManager: Update file not found: %ls, clearing metadata", info.downloadPath.c_str());
        // A record whose package is gone is cleared, so later starts do not look for it again.
        UpdateMetadataStore::GetInstance().Clear();
        return false;
    } catch (const std::exception& error) {
        ULOG(L"UpdateManager: HasPendingUpdate failed: %hs", error.what());
        return false;
    }
}

bool UpdateManager::GetPendingUpdateInfo(UpdateInfo& info) {
    CHECK_ON_MAIN_THREAD();
    try {
        if (!UpdateMetadataStore::GetInstance().Load(info)) {
            ULOG(L"UpdateManager: Failed to load pending update info");
            return false;
        }
        ULOG(L"UpdateManager: Retrieved pending update info, version=%ls, isForceUpdate=%d", info.version.c_str(),
             info.isForceUpdate ? 1 : 0);
        return true;
    } catch (const std::exception& error) {
        ULOG(L"UpdateManager: GetPendingUpdateInfo failed: %hs", error.what());
        return false;
    }
}

bool UpdateManager::StartPendingUpdate(int scenario) {
    CHECK_ON_MAIN_THREAD();
    try {
        std::wstring path;
        // HasPendingUpdate and GetPendingUpdateInfo each load the record; the path comes from the
        // first load.
        if (!HasPendingUpdate(path)) {
            ULOG(L"UpdateManager: StartPendingUpdate: no pending update");
            return false;
        }
        UpdateInfo info;
        if (!GetPendingUpdateInfo(info)) {
            ULOG(L"UpdateManager: StartPendingUpdate: failed to get pending info");
            return false;
        }
        // The package and its record wait in the user's data folder between runs, where
        // anything may change them: the package runs only as it was verified, only under
        // the name the downloader gives it, and only when it is newer than this program.
        if (const wchar_t* refusal = _refusalOfRecord(path, info)) {
            ULOG(L"UpdateManager: Refusing to start %ls: %ls", path.c_str(), refusal);
            // false: this path may lie outside the updates folder, so only the record is dropped,
            // not the file.
            return _refusePackage(path, false);
        }
        if (!IsNewerVersion(info.updateVersion, utility::utf8ToWide(korvane::kAppVersion))) {
            ULOG(L"UpdateManager: Refusing to start %ls: version \"%ls\" is not newer than this one", path.c_str(),
                 info.updateVersion.c_str());
            // The version is checked before the file is opened at all.
            return _refusePackage(path, true);
        }
        // Declared outside the block, so the held handle is closed at the block's end.
        // _refusePackage's delete would fail while the handle is still open.
        std::wstring refusal;
        {
            const utility::UniqueHandle held = HoldUnchanged(path);
            // When the open fails for another reason, held stays empty and the branches below
            // refuse the package.
            if (!held && IsInUse(::GetLastError())) {
                // Someone else reads or writes it (a virus scanner, most often): that says
                // nothing against the package, so it waits for a later start.
                ULOG(L"UpdateManager: %ls is in use; trying again later", path.c_str());
                _notifyCallbacks(UpdateCheckResult::LaunchFailed, UpdateInfo());
                return false;
            }
            if (held && IsLargerThanAPackage(held.get())) {
                // Nothing the downloader fetched is this large: it is not copied anywhere.
                refusal = L"it is larger than any package the downloader fetches";
            } else if (!held || !VerifyFileMd5(path, info.md5)) {
                refusal = L"it no longer matches its recorded MD5";
            } else {
                // What is checked and started is a copy that only administrators can
                // change; the copy is checked, not the package it came from. A copy that
                // does not start is removed with its folder.
                StagedPackage staged =
                    StagePackage(stagingRoot_(), held.get(), path.substr(path.find_last_of(L"\\/") + 1));
                if (staged.path().empty()) {
                    _notifyCallbacks(UpdateCheckResult::LaunchFailed, UpdateInfo());
                    return false;
                }
                refusal = _refusalOfCopy(staged, info);
                if (refusal.empty()) {
                    // A failed start has already cleared the record and notified the listeners.
                    // Without Keep, the copy is removed.
                    if (!LaunchUpdater(staged.path(), scenario)) return false;
                    staged.Keep();
                    return true;
                }
            }
        }
        ULOG(L"UpdateManager: Refusing to start %ls: %ls", path.c_str(), refusal.c_str());
        return _refusePackage(path, true);
    } catch (const std::exception& error) {
        ULOG(L"UpdateManager: StartPendingUpdate failed: %hs", error.what());
        return false;
    }
}

std::wstring UpdateManager::_refusalOfCopy(const StagedPackage& staged, const UpdateInfo& info) const {
    // The copy is checked again because it is what will run, not the package it came from.
    if (!VerifyFileMd5(staged.path(), info.md5)) return L"its copy does not match its recorded MD5";
    // Anyone can put a package and a record naming it with its MD5 into the data folder:
    // only our publisher's signature says the package is ours.
    if (!IsSignedByPublisher(staged.held(), staged.path(), BuildUpdatePublisher()))
        return L"it is not signed by our publisher";
    // The record's version is the user's to write: an older package of ours, signed as
    // genuinely as any, would take the program back silently. Its own version decides.
    const std::wstring version = staged.ProductVersion();
    // The version is read from the copy itself, not from the record.
    if (!IsNewerVersion(version, utility::utf8ToWide(korvane::kAppVersion)))
        return L"its own version \"" + version + L"\" is not newer than this one";
    return std::wstring();
}

const wchar_t* UpdateManager::_refusalOfRecord(const std::wstring& path, const UpdateInfo& info) const {
    if (!LiesDirectlyIn(path, UpdatesFolderPath())) return L"it does not lie in the updates folder";
    // The path the downloader would write for the recorded address, compared below with the
    // recorded path.
    const std::wstring expected = PackagePathForUrl(utility::wideToUtf8(info.downloadUrl));
    if (::CompareStringOrdinal(utility::ufile::getFullPath(path).c_str(), -1,
                               utility::ufile::getFullPath(expected).c_str(), -1, TRUE) != CSTR_EQUAL)
        return L"it is not the file the downloader writes for its address";
    constexpr wchar_t kProgramExtension[] = L".exe";
    // Four: the literal's five wide characters minus the terminator.
    constexpr size_t kExtensionLength = sizeof(kProgramExtension) / sizeof(wchar_t) - 1;
    // A name of four characters or fewer, such as ".exe" alone, is refused.
    if (path.size() <= kExtensionLength || ::CompareStringOrdinal(path.c_str() + path.size() - kExtensionLength, -1,
                                                                  kProgramExtension, -1, TRUE) != CSTR_EQUAL)
        return L"its name does not end in .exe";
    return nullptr;
}

bool UpdateManager::_refusePackage(const std::wstring& path, bool deletePackage) {
    // The record is always cleared. The package is deleted only when the caller says its path is
    // known to lie in the updates folder.
    UpdateMetadataStore::GetInstance().Clear();
    if (deletePackage) utility::ufile::removeFile(path);
    _notifyCallbacks(UpdateCheckResult::LaunchFailed, UpdateInfo());
    return false;
}

bool UpdateManager::LaunchUpdater(const std::wstring& path, int scenario) {
    try {
        const bool started = launcher_.LaunchUpdater(path, launcher_.BuildCmdlineArgs(scenario));
        ULOG(L"UpdateManager: Clearing metadata after launch attempt (success=%d)", started ? 1 : 0);
        // The record is cleared whether or not the installer started, so a package that failed is
        // not retried from this record.
        UpdateMetadataStore::GetInstance().Clear();
        if (started) {
            ULOG(L"UpdateManager: Successfully launched updater for scenario %d, path=%ls", scenario, path.c_str());
            return true;
        }
        ULOG(L"UpdateManager: Failed to launch updater");
    } catch (const std::exception& error) {
        ULOG(L"UpdateManager: LaunchUpdater failed: %hs", error.what());
        UpdateMetadataStore::GetInstance().Clear();
    }
    _notifyCallbacks(UpdateCheckResult::LaunchFailed, UpdateInfo());
    return false;
}

void UpdateManager::CleanupOldUpdates() {
    CHECK_ON_MAIN_THREAD();
    try {
        const std::wstring folder = UpdatesFolderPath();
        if (!utility::ufile::exists(folder)) {
            ULOG(L"UpdateManager: Update directory does not exist: %ls", folder.c_str());
            return;
        }
        std::vector<utility::ufile::FolderEntry> entries;
        if (!utility::ufile::listWithoutLinks(folder, entries)) {
            ULOG(L"UpdateManager: Error during cleanup: %ls cannot be listed", folder.c_str());
            return;
        }
        // Example: with now at 1000000 the limit is 395200, so a file modified at 395199 is
        // deleted and one at 395200 is kept.
        const int64_t limit = now_() - kPackageLifetimeSeconds;
        int deleted = 0;
        for (const auto& entry : entries) {
            // 0 is an age that could not be read: such a file is kept.
            if (entry.isFolder || entry.modified == 0 || entry.modified >= limit) continue;
            if (!utility::ufile::removeWithoutLinks(folder + entry.name)) {
                // A file already gone is no failure: only a delete refused says why.
                const DWORD error = ::GetLastError();
                if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                    ULOG(L"UpdateManager: Failed to delete file: %hs",
                         std::system_category().message(static_cast<int>(error)).c_str());
                }
                continue;
            }
            ++deleted;
            ULOG(L"UpdateManager: Deleted old update file: %ls", entry.name.c_str());
        }
        if (deleted > 0) ULOG(L"UpdateManager: Cleaned up %d old update files", deleted);
    } catch (const std::exception& error) {
        ULOG(L"UpdateManager: CleanupOldUpdates failed: %hs", error.what());
    }
}
