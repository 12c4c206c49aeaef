#include "foundation/net/cached_downloader.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <random>
#include <tuple>
#include <utility>

#include "foundation/crypto/md5.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/link_guard.h"
#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/net/bounded_jobs.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"
#include "foundation/win/last_error.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kKeyLength = 16;
// A partial file's path adds ".tmp.", the run token, "." and a request id of up to 20 digits
// to the cached file's.
constexpr size_t kRunTokenLength = 16;
constexpr size_t kLongestPartialSuffix = 5 + kRunTokenLength + 1 + 20;

std::string urlDigest(const std::string& utf8Url) {
    std::string hex;
    utility::md5::hashHex(reinterpret_cast<const unsigned char*>(utf8Url.data()), static_cast<int64_t>(utf8Url.size()),
                          hex);
    return hex;
}

// The first 16 hexadecimal digits of the URL's MD5: the log key and the file name's prefix.
std::string requestKey(const std::string& utf8Url) {
    return urlDigest(utf8Url).substr(0, kKeyLength);
}

// Distinct for each downloader, and so for each run of the program.
std::wstring makeRunToken() {
    std::random_device source;
    wchar_t token[kRunTokenLength + 1];
    swprintf(token, std::size(token), L"%08x%08x", static_cast<unsigned>(source()), static_cast<unsigned>(source()));
    return token;
}

bool keptInName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

void postAnswer(const CachedDownloader::Callback& callback, bool ok, const std::wstring& path) {
    utility::postToMainThread([callback, ok, path] { callback(ok, path, std::string()); });
}

void removeIfPresent(const std::wstring& path) {
    if (utility::ufile::exists(path)) utility::ufile::removeFile(path);
}

// Seconds since 1970 of a file time.
int64_t unixSeconds(const FILETIME& time) {
    const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    constexpr uint64_t kTicksPerSecond = 10000000;
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    return static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

struct CacheEntry {
    int64_t modified = 0;
    std::wstring path;
    uint64_t size = 0;
};

}  // namespace

CachedDownloader& CachedDownloader::Instance() {
    // Never destroyed: a pool job may still be downloading while the process exits.
    static BoundedJobs* const lanes = new BoundedJobs(kPictureLanes, [](size_t lane, std::function<void()> drain) {
        return ThreadPool::Shared().PostPrivate(L"CachedDownloader." + std::to_wstring(lane), std::move(drain));
    });
    static CachedDownloader* const instance =
        new CachedDownloader(AppPaths::GetDataSubDir(L"imgCache"), kDefaultSizeLimit,
                             [](std::function<void()> job) { lanes->Run(std::move(job)); });
    return *instance;
}

CachedDownloader::CachedDownloader(std::wstring cacheFolder,
                                   uint64_t sizeLimit,
                                   JobRunner runJob,
                                   KvCurlDownloader::Limits limits)
    : cacheFolder_(std::move(cacheFolder)),
      runToken_(makeRunToken()),
      runJob_(std::move(runJob)),
      limits_(limits),
      sizeLimit_(sizeLimit) {}

std::wstring CachedDownloader::MakeFileName(const std::wstring& url) {
    const std::string utf8 = utility::wideToUtf8(url);
    const size_t slash = utf8.rfind('/');
    std::string tail = slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
    for (char& c : tail) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 'A' && byte <= 'Z')
            c = static_cast<char>(byte - 'A' + 'a');
        else if (!keptInName(byte))
            c = '_';
    }
    if (tail.empty()) tail = "file";
    return utility::utf8ToWide(requestKey(utf8) + "_" + tail);
}

std::wstring CachedDownloader::CachedPath(const std::wstring& url) const {
    const std::wstring name = MakeFileName(url);
    // Every open of the copy and of its partial files is held to the path limit: only a name
    // that would pass it gives way to the URL's whole digest.
    if (cacheFolder_.size() + name.size() + kLongestPartialSuffix < MAX_PATH) return cacheFolder_ + name;
    return cacheFolder_ + utility::utf8ToWide(urlDigest(utility::wideToUtf8(url)));
}

uint64_t CachedDownloader::StartDownload(const std::wstring& url, Callback callback) {
    CHECK_ON_MAIN_THREAD();
    const uint64_t id = ++lastId_;
    const std::string key = requestKey(utility::wideToUtf8(url));
    // Pictures come from answers and pages that anyone on the path could change over plain HTTP.
    if (_wcsnicmp(url.c_str(), L"https:", 6) != 0) {
        ULOG(L"CachedDownloader: refused a picture address that is not https, key %hs", key.c_str());
        postAnswer(callback, false, std::wstring());
        return id;
    }
    const std::wstring cachedPath = CachedPath(url);
    if (answerFromCache(cachedPath, key)) {
        postAnswer(callback, true, cachedPath);
        return id;
    }
    std::shared_ptr<Transfer> started;
    {
        std::lock_guard lock(pendingMutex_);
        std::shared_ptr<Transfer>& transfer = transfers_[cachedPath];
        // Two transfers of one address would race to move their copies into place. One that
        // every requester cancelled is ending without a copy, so a new request starts afresh.
        if (!transfer || transfer->cancelFlag->load()) {
            transfer = std::make_shared<Transfer>();
            transfer->cancelFlag = std::make_shared<std::atomic<bool>>(false);
            started = transfer;
        }
        transfer->requests.push_back(id);
        pending_[id] = Pending{false, std::move(callback), transfer};
    }
    if (started) runJob_([this, id, url, key, started] { runDownload(id, url, key, started); });
    return id;
}

void CachedDownloader::Cancel(uint64_t id) {
    CHECK_ON_MAIN_THREAD();
    std::lock_guard lock(pendingMutex_);
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    found->second.cancelled = true;
    const Transfer& transfer = *found->second.transfer;
    for (uint64_t request : transfer.requests) {
        auto waiting = pending_.find(request);
        if (waiting != pending_.end() && !waiting->second.cancelled) return;
    }
    transfer.cancelFlag->store(true);
}

// A copy counts only when it has content and no download of the same URL is
// still writing beside it.
bool CachedDownloader::answerFromCache(const std::wstring& cachedPath, const std::string& key) const {
    std::vector<utility::ufile::FolderEntry> entries;
    if (!utility::ufile::listWithoutLinks(cacheFolder_, entries)) {
        const std::string error = utility::lastErrorText();
        if (utility::ufile::exists(cacheFolder_))
            ULOG(L"CachedDownloader: cache check failed for key %hs: %hs", key.c_str(), error.c_str());
        return false;
    }
    const std::wstring name = fs::path(cachedPath).filename().wstring();
    const std::wstring writingPrefix = name + L".tmp";
    bool usable = false;
    for (const auto& entry : entries) {
        if (entry.isFolder) continue;
        if (entry.name == name) usable = entry.size > 0;
        if (entry.name.starts_with(writingPrefix)) return false;
    }
    return usable;
}

void CachedDownloader::trimToSizeLimit() const {
    std::vector<utility::ufile::FolderEntry> entries;
    // A missing folder is logged too: the first download of a run without one says so.
    if (!utility::ufile::listWithoutLinks(cacheFolder_, entries)) {
        ULOG(L"CachedDownloader: cache size check failed: %hs", utility::lastErrorText().c_str());
        return;
    }
    // Each entry is looked at again: another job may have moved or removed it since the listing.
    uint64_t total = 0;
    std::vector<CacheEntry> files;
    for (const auto& entry : entries) {
        if (entry.isFolder) continue;
        CacheEntry file{0, (fs::path(cacheFolder_) / entry.name).wstring(), 0};
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(file.path.c_str(), GetFileExInfoStandard, &data)) {
            ULOG(L"CachedDownloader: cache size check: failed to stat file %ls: %hs", file.path.c_str(),
                 utility::lastErrorText().c_str());
            continue;
        }
        file.modified = unixSeconds(data.ftLastWriteTime);
        file.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        total += file.size;
        files.push_back(std::move(file));
    }
    const uint64_t limit = sizeLimit_.load();
    if (total <= limit) return;
    std::sort(files.begin(), files.end(), [](const CacheEntry& a, const CacheEntry& b) {
        return std::tie(a.modified, a.path) < std::tie(b.modified, b.path);
    });
    for (const CacheEntry& file : files) {
        if (total <= limit) break;
        if (!utility::ufile::removeWithoutLinks(file.path)) continue;
        total -= file.size;
    }
}

// Request ids start again at 1 in each run, so a partial file left by an earlier run
// would otherwise be taken for this one's and resumed, whatever it holds.
void CachedDownloader::removeEarlierPartials(const std::wstring& cachedPath) const {
    const std::wstring partialPrefix = fs::path(cachedPath).filename().wstring() + L".tmp.";
    const std::wstring ownPrefix = partialPrefix + runToken_ + L".";
    std::vector<utility::ufile::FolderEntry> entries;
    utility::ufile::listWithoutLinks(cacheFolder_, entries);
    for (const auto& entry : entries) {
        if (entry.isFolder || !entry.name.starts_with(partialPrefix) || entry.name.starts_with(ownPrefix)) continue;
        if (!utility::ufile::removeWithoutLinks((fs::path(cacheFolder_) / entry.name).wstring())) {
            ULOG(L"CachedDownloader: could not remove the earlier partial file %ls", entry.name.c_str());
        }
    }
}

void CachedDownloader::runDownload(uint64_t id,
                                   const std::wstring& url,
                                   const std::string& key,
                                   std::shared_ptr<Transfer> transfer) {
    const std::wstring cachedPath = CachedPath(url);
    trimToSizeLimit();
    const std::wstring temporaryPath = cachedPath + L".tmp." + runToken_ + L"." + std::to_wstring(id);
    utility::ufile::makeDir(cacheFolder_);
    removeEarlierPartials(cachedPath);

    const CancelFlag& cancelFlag = transfer->cancelFlag;
    bool ok = KvCurlDownloader(limits_).downloadFile(temporaryPath, utility::wideToUtf8(url), cancelFlag);
    if (cancelFlag->load() || !ok) {
        ok = false;
        removeIfPresent(temporaryPath);
    } else if (!utility::ufile::moveFile(temporaryPath, cachedPath, MOVEFILE_REPLACE_EXISTING)) {
        // A picture being read from the copy of an earlier run cannot be replaced: that
        // copy serves this request too.
        uint64_t size = 0;
        ok = utility::ufile::getFileSize(cachedPath, size) && size > 0;
        ULOG(L"CachedDownloader: could not move the download into place for key %hs%ls", key.c_str(),
             ok ? L", answered with the copy already there" : L"");
        removeIfPresent(temporaryPath);
    }

    for (const auto& callback : takeRequests(cachedPath, transfer))
        postAnswer(callback, ok, ok ? cachedPath : std::wstring());
}

std::vector<CachedDownloader::Callback> CachedDownloader::takeRequests(const std::wstring& cachedPath,
                                                                       const std::shared_ptr<Transfer>& transfer) {
    std::vector<Callback> answered;
    std::lock_guard lock(pendingMutex_);
    auto current = transfers_.find(cachedPath);
    if (current != transfers_.end() && current->second == transfer) transfers_.erase(current);
    for (uint64_t request : transfer->requests) {
        auto found = pending_.find(request);
        if (found == pending_.end()) continue;
        if (!found->second.cancelled) answered.push_back(std::move(found->second.callback));
        pending_.erase(found);
    }
    return answered;
}
