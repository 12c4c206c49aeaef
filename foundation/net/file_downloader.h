#pragma once

// Downloads one URL into one file, blocking the calling thread (never the UI
// thread). A partial file of at least 4 MiB left by an earlier attempt is resumed
// with a Range request; a server that ignores the range gets the file rewritten
// from its start. Setting the cancel flag stops the transfer within about a second,
// whether or not data is arriving. Every transfer is bounded by the limits of its
// purpose, so that a slow or hostile server holds no worker for long and fills no disk.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// What one download may take. The defaults suit an update package.
struct DownloadLimits {
    // The whole file, a resumed part included.
    uint64_t maxBytes = 536870912;
    std::chrono::milliseconds connectTimeout{15000};
    // A transfer averaging less than this over a whole rate window is given up.
    int32_t minBytesPerSecond = 1024;
    std::chrono::seconds rateWindow{30};
    // The whole transfer, connecting included: a server trickling just above the
    // minimum rate is given up too.
    std::chrono::milliseconds totalTime{std::chrono::hours(2)};
};

class KvCurlDownloader {
public:
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    using Limits = DownloadLimits;

    // Covers, portraits and advert pictures.
    static constexpr Limits kImageLimits{.maxBytes = 8388608, .totalTime = std::chrono::minutes(1)};

    explicit KvCurlDownloader(Limits limits = Limits{}) : limits_(limits) {}

    static void globalInit();

    // True when the whole file is on disk and the final status was 2xx. The file is
    // left in place in every case: removing or renaming it is the caller's business.
    bool downloadFile(const std::wstring& path, const std::string& url, CancelFlag cancel);

private:
    const Limits limits_;
};
