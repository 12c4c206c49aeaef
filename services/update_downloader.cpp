/*
 * Fetches an installer package on a pool worker into a ".part" file beside its final path, checks
 * its MD5, moves it into place and hands the outcome to the UI thread through the task's callback.
 * StartDownload numbers the task and posts it to the shared pool. RunDownload loops over attempts,
 * and each attempt begins by deleting the ".part" file. Every result, including an unexpected
 * exception, leaves the worker through PostResult. The free functions give the folder, the package
 * path and the size limit that the update manager later checks a package against, so a package is
 * judged by the rules it was written under.
 */
#include "services/update_downloader.h"

#include <windows.h>

#include <exception>
#include <memory>

#include "foundation/crypto/md5.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/net/file_downloader.h"
#include "foundation/strings/installer_name.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"

namespace {

// Five tries with four pauses of 500 ms between them: a file another process holds open gets up to
// two seconds to be released.
constexpr int kDeleteTries = 5;
constexpr uint32_t kDeletePauseMs = 500;
constexpr wchar_t kPartSuffix[] = L".part";
// Default limits. MaxPackageBytes reports their maxBytes, so the size the manager refuses is the
// size the transfer itself stops at.
constexpr KvCurlDownloader::Limits kPackageLimits{};

// Everything a worker needs, copied out of StartDownload's arguments, so a running task refers to
// nothing of the downloader.
struct UpdateDownloadTask {
    uint64_t id = 0;
    std::string url;
    std::string md5;
    UpdateDownloader::ResultCallback callback;
    // Further attempts after a failed one. With a negative value the attempt loop never runs, and
    // the result is a failure with an empty error.
    int retries = 0;
};

// A file that cannot be removed after the last try is left in place; the next
// transfer then fails on it instead of resuming it.
void DeleteWithRetries(const std::wstring& path, const UpdateDownloader::Pause& pause) {
    for (int attempt = 1;; ++attempt) {
        // A missing file counts as deleted at once, so the usual case costs no pause.
        if (!utility::ufile::exists(path) || utility::ufile::removeFile(path)) return;
        if (attempt == kDeleteTries) return;
        pause(kDeletePauseMs);
    }
}

void PostResult(const UpdateDownloadTask& task, bool ok, const std::wstring& path, const std::string& error) {
    // The callback and the values are captured by copy, so the posted task needs nothing from the
    // worker. A task without a callback posts a call that does nothing.
    utility::postToMainThread([callback = task.callback, ok, path, error] {
        if (callback) callback(ok, path, error);
    });
}

// True when the folder exists or has just been made. The error code is read right after the failed
// call, before the logging can change it.
bool EnsureUpdatesFolder(const std::wstring& folder) {
    if (utility::ufile::exists(folder)) return true;
    ULOG(L"UpdateDownloader: Creating updates directory: %ls", folder.c_str());
    // Made through its parents' handles, as every folder there: a folder on the way swapped
    // for a link would otherwise have it made wherever that leads, with our token.
    if (utility::ufile::makeFolderWithoutLinks(folder)) return true;
    const DWORD error = ::GetLastError();
    ULOG(L"UpdateDownloader: Failed to create updates directory (Error: %u)", static_cast<unsigned>(error));
    return false;
}

// Example with retries 1: the first attempt fails and remaining goes from 1 to 0, the second runs,
// fails and takes it to -1, and the loop ends, so there are two attempts at most. A failed move
// ends the loop at once. error keeps the text of the latest failure, even when a later attempt
// succeeds.
void RunDownload(const UpdateDownloadTask& task, const UpdateDownloader::Pause& pause) {
    const std::wstring folder = UpdatesFolderPath();
    if (!EnsureUpdatesFolder(folder)) {
        PostResult(task, false, std::wstring(), "failed to create updates directory");
        return;
    }
    const std::wstring packagePath = PackagePathForUrl(task.url);
    const std::wstring partPath = packagePath + kPartSuffix;

    // Decremented once per failed attempt. The loop ends when it drops below 0 or when done is
    // set.
    int remaining = task.retries;
    bool done = false;
    std::string error;
    while (remaining >= 0 && !done) {
        // Every attempt starts without a file: nothing is resumed across attempts or runs.
        DeleteWithRetries(partPath, pause);
        bool transferred = false;
        try {
            transferred = KvCurlDownloader(kPackageLimits)
                              .downloadFile(partPath, task.url, std::make_shared<std::atomic<bool>>(false));
        } catch (const std::exception& thrown) {
            ULOG(L"UpdateDownloader: Download failed: %hs", thrown.what());
            error = thrown.what();
        }
        if (transferred) {
            // An empty expected MD5 fails the check. A package with no known hash is therefore
            // never moved into place, and the attempt counts as failed.
            if (!task.md5.empty() && VerifyFileMd5(partPath, task.md5)) {
                // Replaced in one step and flushed, so a start or a crash never meets half a package.
                if (!utility::ufile::moveFile(partPath, packagePath,
                                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                    error = "failed to replace package";
                    DeleteWithRetries(partPath, pause);
                    break;
                }
                done = true;
                ULOG(L"UpdateDownloader: Download and verification complete: %ls", packagePath.c_str());
                // With done set, the loop condition ends the loop.
                continue;
            }
            error = "md5 mismatch";
            DeleteWithRetries(partPath, pause);
            if (--remaining < 0) {
                ULOG(L"UpdateDownloader: MD5 verification failed after all retries");
                break;
            }
            ULOG(L"UpdateDownloader: MD5 verification failed, retrying (%d retries remaining)...", remaining);
            continue;
        }
        // Only a failure that left no text, neither thrown nor from an earlier attempt, gets this
        // generic one.
        if (error.empty()) error = "download failed";
        DeleteWithRetries(partPath, pause);
        if (--remaining < 0) break;
        ULOG(L"UpdateDownloader: Retrying download (%d retries remaining)...", remaining);
    }
    // The path is passed only on success. On failure the callback sees an empty path.
    PostResult(task, done, done ? packagePath : std::wstring(), error);
}

}  // namespace

std::wstring UpdatesFolderPath() {
    return AppPaths::GetDataDir() + L"updates\\";
}

// The same address always gives the same path. The manager recomputes this path from a record's
// address to check the path the record names.
std::wstring PackagePathForUrl(const std::string& url) {
    return UpdatesFolderPath() + utility::sanitizeInstallerFileName(utility::installerFileNameFromUrl(url));
}

uint64_t MaxPackageBytes() {
    return kPackageLimits.maxBytes;
}

// The computed hex is compared with the lower-cased expected value, so only the expected value's
// case is ignored. A file that cannot be hashed gives an empty result, and it reads as false, as
// does a thrown error.
bool VerifyFileMd5(const std::wstring& path, const std::string& expectedMd5) {
    try {
        const std::string computed = utility::md5::fileHashHex(path);
        if (computed.empty()) {
            ULOG(L"UpdateDownloader: Failed to compute MD5 for %ls", path.c_str());
            return false;
        }
        const std::string expected = utility::asciiLower(expectedMd5);
        if (computed != expected) {
            ULOG(L"UpdateDownloader: MD5 mismatch for %ls. Expected %hs, computed %hs", path.c_str(),
                 expectedMd5.c_str(), computed.c_str());
            return false;
        }
        ULOG(L"UpdateDownloader: MD5 verification passed for %ls", path.c_str());
        return true;
    } catch (const std::exception& error) {
        ULOG(L"UpdateDownloader: MD5 verification error: %hs", error.what());
        return false;
    }
}

UpdateDownloader& UpdateDownloader::GetInstance() {
    // The singleton's pause is a real sleep, run on the pool worker between delete tries.
    static UpdateDownloader downloader([](uint32_t milliseconds) { ::Sleep(milliseconds); });
    return downloader;
}

UpdateDownloader::UpdateDownloader(Pause pause) : pause_(std::move(pause)) {}

uint64_t UpdateDownloader::StartDownload(const std::string& url,
                                         const std::string& md5,
                                         ResultCallback callback,
                                         int retries) {
    // The atomic increment gives concurrent callers distinct ids. The counter starts at 0, so the
    // first id is 1.
    const uint64_t id = ++nextTaskId_;
    UpdateDownloadTask task{id, url, md5, std::move(callback), retries};
    // The task is moved into the pool job and pause_ is copied, so the job does not refer to the
    // downloader.
    ThreadPool::Shared().Post([task = std::move(task), pause = pause_] {
        try {
            RunDownload(task, pause);
        } catch (const std::exception& error) {
            ULOG(L"UpdateDownloader: Unexpected error: %hs", error.what());
            PostResult(task, false, std::wstring(), error.what());
        }
    });
    return id;
}
