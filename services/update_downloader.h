#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// The folder of downloaded installer packages: "updates\" in the data folder.
std::wstring UpdatesFolderPath();

// Where the downloader puts the package of an address: the name its address gives, made
// safe, in the updates folder. No other file there is ever started.
std::wstring PackagePathForUrl(const std::string& url);

// The most a package may hold: what the downloader fetches at most.
uint64_t MaxPackageBytes();

// True when the file's MD5 equals the expected hexadecimal value in either case.
bool VerifyFileMd5(const std::wstring& path, const std::string& expectedMd5);

// Fetches an installer package into the updates folder and checks its MD5, trying
// again when the transfer or the check fails. The package is written beside its
// final name (".part") and moved over it only once it has verified, so the file
// at the package path is always a whole, checked package. StartDownload may be
// called on any thread; the work runs on a pool worker and the result arrives on
// the UI thread.
class UpdateDownloader {
public:
    // ok, the package path (empty on failure), the error; on success the error may
    // still name an earlier attempt's failure and is to be ignored.
    using ResultCallback = std::function<void(bool ok, const std::wstring& path, const std::string& error)>;
    // How the worker waits between two tries to delete a file.
    using Pause = std::function<void(uint32_t milliseconds)>;

    // Process-wide. Its tasks hold nothing of it, so it may simply live until exit.
    static UpdateDownloader& GetInstance();

    explicit UpdateDownloader(Pause pause);

    // Returns the task's id (the first is 1). retries: further attempts after a
    // failed one.
    uint64_t StartDownload(const std::string& url, const std::string& md5, ResultCallback callback, int retries);

private:
    std::atomic<uint64_t> nextTaskId_{0};
    const Pause pause_;
};
