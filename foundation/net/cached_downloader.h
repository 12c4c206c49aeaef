#pragma once

// Local copies of remote images for the user interface. A request is answered on
// the UI thread, at most once: at once from the "imgCache" folder when the file is
// there, otherwise after a thread-pool job has downloaded it. Before each download
// the folder is trimmed to its size limit, least recently written files first. Only
// https addresses are fetched, each within the downloader's image limits. An address
// is fetched by one transfer at a time: a request for an address already being
// fetched waits for that transfer and gets its answer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/net/file_downloader.h"

class CachedDownloader {
public:
    // Success: (true, full path of the cached file, ""); failure: (false, "", "").
    using Callback = std::function<void(bool ok, const std::wstring& path, const std::string& error)>;
    // Runs a download job away from the calling thread.
    using JobRunner = std::function<void(std::function<void()> job)>;

    static constexpr uint64_t kDefaultSizeLimit = 1073741824;
    // Transfers of pictures at once: each holds a private lane of the thread pool, so a
    // slow picture server never holds a shared worker that other work waits for.
    static constexpr size_t kPictureLanes = 3;

    // The process's downloader on the data folder's "imgCache", jobs on the thread pool.
    static CachedDownloader& Instance();

    // The folder ends with a backslash.
    CachedDownloader(std::wstring cacheFolder,
                     uint64_t sizeLimit,
                     JobRunner runJob,
                     KvCurlDownloader::Limits limits = KvCurlDownloader::kImageLimits);

    // Call on the UI thread; returns the request id (the first is 1).
    uint64_t StartDownload(const std::wstring& url, Callback callback);
    // The request's callback will not be called, unless its answer is already on its way.
    void Cancel(uint64_t id);

    // The URL digest's first 16 digits, "_" and the last segment mapped to [a-z0-9._-].
    static std::wstring MakeFileName(const std::wstring& url);
    // Where the URL's copy lies (or will lie) in the cache folder: under MakeFileName's name,
    // or under the URL's whole digest where a path of that name or of its partial files would
    // pass the path limit.
    std::wstring CachedPath(const std::wstring& url) const;
    const std::wstring& CacheFolder() const { return cacheFolder_; }

private:
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    // One address being fetched and the requests waiting for it. Its transfer stops only
    // once every one of them is cancelled.
    struct Transfer {
        CancelFlag cancelFlag;
        std::vector<uint64_t> requests;
    };

    // Only ever touched under pendingMutex_, so a plain flag serves.
    struct Pending {
        bool cancelled = false;
        Callback callback;
        std::shared_ptr<Transfer> transfer;
    };

    bool answerFromCache(const std::wstring& cachedPath, const std::string& key) const;
    void runDownload(uint64_t id, const std::wstring& url, const std::string& key, std::shared_ptr<Transfer> transfer);
    // The transfer leaves the list of those under way and its requests are taken out;
    // returns the callbacks of those not cancelled.
    std::vector<Callback> takeRequests(const std::wstring& cachedPath, const std::shared_ptr<Transfer>& transfer);
    void trimToSizeLimit() const;
    void removeEarlierPartials(const std::wstring& cachedPath) const;

    const std::wstring cacheFolder_;
    // Names this downloader's partial files apart from those of earlier runs.
    const std::wstring runToken_;
    const JobRunner runJob_;
    const KvCurlDownloader::Limits limits_;
    std::atomic<uint64_t> lastId_{0};
    std::atomic<uint64_t> sizeLimit_;
    std::mutex pendingMutex_;
    std::map<uint64_t, Pending> pending_;
    // By the cached file's path.
    std::map<std::wstring, std::shared_ptr<Transfer>> transfers_;
};
