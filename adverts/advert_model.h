#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adverts/advert_listener_registry.h"
#include "adverts/delayed_call.h"
#include "api/biz_helper.h"
#include "api/records/advert_records.h"
#include "foundation/net/cached_downloader.h"
#include "foundation/task/callback_lifetime_gate.h"

namespace Tarnvex {

enum class AdvertKind { Pop = 0, Bubble = 1, Banner = 2 };

// When a pop advert was last shown.
struct PopAdvertRecord {
    int32_t advertId = 0;
    int64_t lastDisplayTimestamp = 0;  // seconds since 1970-01-01 00:00 UTC
};

// The pop, bubble and banner adverts of the main window. Once per run, 3000 ms after
// it was made, it fetches the three lists, downloads their pictures into the image
// cache and hands each kind's adverts with their pictures to that kind's listeners,
// once, on the UI thread, in the order the pictures arrived. A kind whose request
// failed is not delivered in this run; a listener that registers later gets nothing.
// Pop adverts first pass the display rule of their popNum against the last display,
// which the plain state file "advert.data" keeps.
//
// Listeners register from any thread; everything else runs on the UI thread, except
// the fetch task, which only starts the three requests.
class AdvertModel {
public:
    using Clock = std::function<int64_t()>;  // seconds since 1970-01-01 00:00 UTC
    using ListReply = korvane::BizCallback<korvane::ResponseViewListAdvert>;
    using ListFetcher = std::function<void(AdvertKind kind, ListReply reply)>;

    static constexpr uint32_t kFetchDelayMs = 3000;
    static constexpr wchar_t kRecordsFileName[] = L"advert.data";

    // The program's model: thread-pool timer, system clock, business API, image cache.
    // Destroyed at exit, which saves the display records once more.
    static AdvertModel& GetInstance();

    // Reads the display records and schedules the one fetch.
    AdvertModel(DelayedCall schedule, Clock clock, ListFetcher fetch, CachedDownloader& pictures);
    // Later answers and pictures do nothing; the records are saved.
    ~AdvertModel();
    AdvertModel(const AdvertModel&) = delete;
    AdvertModel& operator=(const AdvertModel&) = delete;

    void RegisterCallback(AdvertKind kind, const std::wstring& name, AdvertListener listener);
    void UnregisterCallback(AdvertKind kind, const std::wstring& name);

    // Records now as the advert's last display and saves the records.
    void MarkPopAdvertDisplayed(int32_t advertId);
    // Whether the pop advert may be shown now.
    bool ShouldDisplayPopAdvert(const korvane::Advert& advert) const;

    // The business API's list of the kind.
    static void FetchFromBusinessApi(AdvertKind kind, ListReply reply);
    static int64_t SystemClock();

private:
    struct Batch;

    void FetchAll();
    void OnListReply(AdvertKind kind,
                     bool ok,
                     const korvane::ResponseViewListAdvert& response,
                     const std::string& error);
    void DownloadAndNotify(AdvertKind kind, const std::vector<korvane::Advert>& adverts);
    void OnPicture(const std::shared_ptr<Batch>& batch,
                   const korvane::Advert& advert,
                   bool ok,
                   const std::wstring& path);
    void FinishBatch(const std::shared_ptr<Batch>& batch, bool logCompletion);
    void NotifyListeners(AdvertKind kind, const std::vector<AdvertWithPath>& adverts);
    AdvertListenerRegistry& Listeners(AdvertKind kind);
    void LoadPopAdvertRecords();
    void SavePopAdvertRecords();

    const Clock clock_;
    const ListFetcher fetch_;
    CachedDownloader& pictures_;
    std::array<AdvertListenerRegistry, 3> listeners_;
    mutable std::mutex recordsMutex_;
    std::map<int32_t, PopAdvertRecord> records_;
    CallbackLifetimeGate gate_;
};

}  // namespace Tarnvex
