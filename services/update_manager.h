#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "api/app_services.h"
#include "api/envelopes.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/named_listeners.h"
#include "services/update_info.h"
#include "services/update_launcher.h"
#include "services/update_staging.h"

// Where the update manager stands.
enum class UpdateState : int32_t {
    Idle = 0,
    Checking = 1,
    UpToDate = 2,
    UpdateFound = 3,
    UnusableAnswer = 4,
    Downloading = 5,
    ReadyToInstall = 6,
    DownloadFailed = 7,
    CheckFailed = 8,
};

// What an update listener is told.
enum class UpdateCheckResult : int32_t {
    UpToDate = 0,      // user-initiated checks only
    UpdateFound = 1,   // user-initiated checks only; the download has started
    UpdateReady = 2,   // with the saved record
    CheckFailed = 3,   // user-initiated checks only
    LaunchFailed = 4,  // the installer was not started
};

// Keeps the client up to date: asks the business API for a newer version, has the
// offered package downloaded and verified, records it as the pending update, tells
// its listeners, starts the installer and deletes old packages. UI thread only,
// except the listener registry and GetState, which any thread may use.
class UpdateManager final : public korvane::UserUpdateChecker {
public:
    using Listener = std::function<void(UpdateCheckResult result, const UpdateInfo& info)>;
    // Seconds since 1970, UTC.
    using Clock = std::function<int64_t()>;
    // The folder in which a package is copied before it starts (see update_staging.h).
    using StagingRoot = std::function<std::wstring()>;

    // Process-wide; destroyed at exit, when it stops its timer and its callbacks.
    static UpdateManager& GetInstance();

    // The process-wide manager uses the default launcher, the system clock and
    // %ProgramData%.
    UpdateManager(UpdateLauncher launcher, Clock now, StagingRoot stagingRoot);
    ~UpdateManager();
    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    void CheckForUpdatesUserInitiated() override;
    void CheckForUpdatesBackground();
    // One background check now, then one every hour until StopPeriodicCheck.
    void StartPeriodicCheck();
    void StopPeriodicCheck();

    // A name already present is replaced.
    void RegisterCallback(const std::wstring& name, Listener listener);
    void UnregisterCallback(const std::wstring& name);
    UpdateState GetState() const;

    // The recorded package's path when the record loads and the file exists; a
    // record naming a missing file is deleted.
    bool HasPendingUpdate(std::wstring& path);
    bool GetPendingUpdateInfo(UpdateInfo& info);
    // Starts the recorded package, but only when it is the ".exe" file the downloader
    // writes for the record's address, its record's version is newer than this program's,
    // it is no larger than the downloader fetches, and a copy of it in a folder only
    // administrators can write still matches its recorded MD5, carries our publisher's
    // signature and names a version newer than this program's in its own version resource;
    // the copy is what starts. Anything else is refused, the record (and a package of the
    // updates folder) deleted, the copy and its folder removed, and result 4 sent.
    bool StartPendingUpdate(int scenario);
    // Deletes files of the updates folder that are older than 7 days.
    void CleanupOldUpdates();

private:
    struct OfferedUpdate {
        std::wstring latestVersion;
        std::wstring content;
        bool forced = false;
        std::wstring packageUrl;
        std::string packageMd5;
    };

    bool LaunchUpdater(const std::wstring& path, int scenario);
    // Why the record's package may not be started whatever its bytes; null when it may.
    const wchar_t* _refusalOfRecord(const std::wstring& path, const UpdateInfo& info) const;
    // Why the staged copy may not be started; empty when it may.
    std::wstring _refusalOfCopy(const StagedPackage& staged, const UpdateInfo& info) const;
    // Deletes the record (and the package when asked), tells the listeners, returns false.
    bool _refusePackage(const std::wstring& path, bool deletePackage);
    void _checkForUpdatesInternal(bool userInitiated);
    void _onVersionAnswer(bool userInitiated,
                          bool ok,
                          const korvane::ResponseViewUpdateInfoVo& response,
                          const std::string& error);
    void _startDownload(bool userInitiated, const OfferedUpdate& offer);
    void _onDownloaded(bool userInitiated,
                       const OfferedUpdate& offer,
                       bool ok,
                       const std::wstring& path,
                       const std::string& error);
    void _setState(UpdateState state);
    void _notifyCallbacks(UpdateCheckResult result, const UpdateInfo& info);

    utility::MainThreadTimerKey timerKey_;
    std::atomic<UpdateState> state_{UpdateState::Idle};
    std::atomic<bool> checkInProgress_{false};
    utility::NamedListeners<Listener, std::unordered_map> listeners_;
    const UpdateLauncher launcher_;
    const Clock now_;
    const StagingRoot stagingRoot_;
    // Answers, downloads and posted notifications reach the manager only while it lives.
    CallbackLifetimeGate gate_;
};
