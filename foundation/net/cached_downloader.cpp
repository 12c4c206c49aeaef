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
#include "foundation/net/file_downloader.h"
#include "foundation/strings/strings.h"
#include "foundation/task/main_thread.h"
#include "foundation/task/thread_pool.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kKeyLength = 16;
// Longer names, with the folder and a temporary suffix, would pass the path limit that
// every open of the file is held to.
constexpr size_t kMaxNameLength = 64;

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
    wchar_t token[17];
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

}  // namespace

CachedDownloader& CachedDownloader::Instance() {
    // Never destroyed: a pool job may still be downloading while the process exits.
    static CachedDownloader* const instance =
        new CachedDownloader(AppPaths::GetDataSubDir(L"imgCache"), kDefaultSizeLimit,
                             [](std::function<void()> job) { ThreadPool::Shared().Post(std::move(job)); });
    return *instance;
}

CachedDownloader::CachedDownloader(std::wstring cacheFolder, uint64_t sizeLimit, JobRunner runJob)
    : cacheFolder_(std::move(cacheFolder)),
      runToken_(makeRunToken()),
      runJob_(std::move(runJob)),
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
    const std::string name = requestKey(utf8) + "_" + tail;
    return utility::utf8ToWide(name.size() <= kMaxNameLength ? name : urlDigest(utf8));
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
    auto cancelFlag = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(pendingMutex_);
        pending_[id] = Pending{id, cancelFlag, {std::move(callback)}};
    }
    runJob_([this, id, url, key, cancelFlag] { runDownload(id, url, key, cancelFlag); });
    return id;
}

void CachedDownloader::Cancel(uint64_t id) {
    CHECK_ON_MAIN_THREAD();
    std::lock_guard lock(pendingMutex_);
    auto found = pending_.find(id);
    if (found != pending_.end()) found->second.cancelFlag->store(true);
}

// A copy counts only when it has content and no download of the same URL is
// still writing beside it.
bool CachedDownloader::answerFromCache(const std::wstring& cachedPath, const std::string& key) const {
    std::vector<utility::ufile::FolderEntry> entries;
    if (!utility::ufile::listWithoutLinks(cacheFolder_, entries)) {
        if (utility::ufile::exists(cacheFolder_))
            ULOG(L"CachedDownloader: cache check failed for key %hs", key.c_str());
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
    if (!utility::ufile::listWithoutLinks(cacheFolder_, entries)) {
        if (utility::ufile::exists(cacheFolder_)) ULOG(L"CachedDownloader: cache size check failed");
        return;
    }
    uint64_t total = 0;
    std::vector<std::pair<int64_t, const utility::ufile::FolderEntry*>> files;
    for (const auto& entry : entries) {
        if (entry.isFolder) continue;
        files.emplace_back(entry.modified, &entry);
        total += entry.size;
    }
    const uint64_t limit = sizeLimit_.load();
    if (total <= limit) return;
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second->name) < std::tie(b.first, b.second->name);
    });
    for (const auto& [modified, entry] : files) {
        if (total <= limit) break;
        if (!utility::ufile::removeWithoutLinks((fs::path(cacheFolder_) / entry->name).wstring())) continue;
        total -= entry->size;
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
                                   const std::shared_ptr<std::atomic<bool>>& cancelFlag) {
    const std::wstring cachedPath = CachedPath(url);
    trimToSizeLimit();
    const std::wstring temporaryPath = cachedPath + L".tmp." + runToken_ + L"." + std::to_wstring(id);
    utility::ufile::makeDir(cacheFolder_);
    removeEarlierPartials(cachedPath);

    bool ok = KvCurlDownloader(KvCurlDownloader::kImageLimits)
                  .downloadFile(temporaryPath, utility::wideToUtf8(url), cancelFlag);
    if (cancelFlag->load() || !ok) {
        ok = false;
        removeIfPresent(temporaryPath);
    } else if (!utility::ufile::moveFile(temporaryPath, cachedPath, MOVEFILE_REPLACE_EXISTING)) {
        // Another request for the same address may have put its copy there first, and a
        // picture being read from it cannot be replaced: that copy serves this request too.
        uint64_t size = 0;
        ok = utility::ufile::getFileSize(cachedPath, size) && size > 0;
        ULOG(L"CachedDownloader: could not move the download into place for key %hs%ls", key.c_str(),
             ok ? L", answered with the copy already there" : L"");
        removeIfPresent(temporaryPath);
    }

    std::vector<Callback> callbacks;
    {
        std::lock_guard lock(pendingMutex_);
        auto found = pending_.find(id);
        if (found != pending_.end()) {
            callbacks = std::move(found->second.callbacks);
            pending_.erase(found);
        }
    }
    if (cancelFlag->load()) return;
    for (const auto& callback : callbacks)
        postAnswer(callback, ok, ok ? cachedPath : std::wstring());
}
