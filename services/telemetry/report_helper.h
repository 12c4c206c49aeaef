#pragma once

// winbase.h maps ReportEvent to the event log's ReportEventW. Its guard keeps it from
// being read twice, so once it is in and the macro is gone, the record keeps its name
// in every unit that includes this header; the event log is not used here.
#include <windows.h>
#undef ReportEvent

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/net/rest_task_manager.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "services/telemetry/report_events.h"

namespace korvane {

// One queued telemetry event.
struct ReportEvent {
    // Never 0; orders the persisted list.
    uint64_t sequenceId = 0;
    std::string eventKey;
    nlohmann::json properties;
    // Milliseconds since 1970 when it was queued (or loaded); kept in the cache file, not uploaded.
    int64_t timestamp = 0;
};

// The program's telemetry reporter. Events are gathered into batches of ten, or
// whatever is pending 15 s after the first of them, stamped with the common fields
// of the moment the batch is taken, signed and posted to the collector. The events
// of a failed batch move to a persisted list, kept encrypted in "report_cache.data",
// which is sent again at start-up and after every successful batch.
//
// Any thread. The state mutex guards the common fields and the queue and is never
// held while sending, saving or flushing; the file mutex is always taken before it.
class ReportHelper {
public:
    static constexpr int kBatchSize = 10;
    static constexpr uint32_t kFlushDelayMs = 15000;
    static constexpr int kAppId = 2703;
    static constexpr char kAppVersion[] = "1.2.25";
    static constexpr char kCollectorPath[] = "/collection/upload";
    static constexpr wchar_t kCacheFileName[] = L"report_cache.data";
    static constexpr size_t kPersistedFileCap = 500;
    // A failed batch is written to the cache at most once in this window after the last write.
    static constexpr std::chrono::seconds kWriteWindow{5};

    struct CommonFields {
        std::string device_id;
        std::string app_version;
        std::string sdk_version;
        std::string channel_id;
        std::string sub_channel_id;
        std::string env;
        std::string user_id;
        std::string network_type;
        bool initialised = false;
    };

    static constexpr uint32_t kLiveBatch = 0;
    static constexpr uint32_t kPersistedBatch = 1;

    struct EventBatch {
        uint64_t batchId = 0;
        uint32_t kind = kLiveBatch;
        std::vector<ReportEvent> events;
    };

    // The common fields travel with the batch as they were when it was taken.
    struct PreparedBatch {
        EventBatch batch;
        CommonFields common;
    };

    struct BatchQueue {
        int batchSize = kBatchSize;
        uint64_t lastEventSeq = 0;
        // Shared by live and persisted batches.
        uint64_t lastBatchId = 0;
        uint64_t lastTimerGeneration = 0;
        std::optional<uint64_t> armedTimerGeneration;
        std::vector<ReportEvent> pending;
        std::map<uint64_t, std::vector<ReportEvent>> inFlightLive;
        // Ascending by sequence id.
        std::vector<ReportEvent> persisted;
        std::optional<EventBatch> inFlightPersisted;

        // Appends and restores the ascending order, so a failed batch falls back among
        // the events already waiting in the order they were queued.
        void AppendPersisted(std::vector<ReportEvent> events);
    };

    // What the reporter needs of its surroundings; tests give their own.
    struct Platform {
        // The system clock in milliseconds since 1970.
        std::function<int64_t()> nowMs;
        std::function<std::chrono::steady_clock::time_point()> steadyNow;
        // The flush timer; its expiries run on the UI thread until it is cancelled.
        std::function<void(uint32_t intervalMs, std::function<void()> expiry)> startFlushTimer;
        std::function<void()> cancelFlushTimer;
        // Posts to the collector; the id of the queued task, 0 when nothing was queued.
        std::function<uint64_t(const std::string& path,
                               const std::string& body,
                               const utility::RESTHeaderList& headers,
                               utility::RESTCompletion completion)>
            post;
        // Shared with the collector: the front of every signed text.
        std::string signingKey;

        // The system clocks, a UI-thread timer, the thread pool, the deployment's
        // collector and the signing key of the program settings.
        static Platform Default();
    };

    // Made on first use. It lives until the process ends by design: uploads and timers
    // may complete at any time before that.
    static ReportHelper& GetInstance();

    explicit ReportHelper(Platform platform);
    // Waits for completions that are running, and lets later ones do nothing.
    ~ReportHelper();
    ReportHelper(const ReportHelper&) = delete;
    ReportHelper& operator=(const ReportHelper&) = delete;

    // Once, at start-up on the UI thread, after the server environment is known: loads
    // the cache, fills the common fields, sends what the cache held and follows logins.
    void Initialize();
    void QueueEventAndCheckFlush(const std::string& eventKey, const nlohmann::json& properties);
    void SetNetworkType(bool wifi);

    static int64_t NowMs();
    // Adds 1, skipping 0 on wrap-around; returns the new value.
    static uint64_t NextId(uint64_t& counter);

    // Each builds its event with the builder of its name (services/telemetry/report_events.h),
    // which fixes the parameters, and queues it.
    template <typename... Values>
    void ReportPageView(Values&&... values) {
        Queue(ReportEvents::PageView(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportSettingsClick(Values&&... values) {
        Queue(ReportEvents::SettingsClick(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportAccelerationButtonClick(Values&&... values) {
        Queue(ReportEvents::AccelerationButtonClick(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportAccelerationStart(Values&&... values) {
        Queue(ReportEvents::AccelerationStart(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportAccelerationResult(Values&&... values) {
        Queue(ReportEvents::AccelerationResult(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportAccelerationStop(Values&&... values) {
        Queue(ReportEvents::AccelerationStop(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportAccelerationMetrics(Values&&... values) {
        Queue(ReportEvents::AccelerationMetrics(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportAccelerationFailureDialogShow(Values&&... values) {
        Queue(ReportEvents::AccelerationFailureDialogShow(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportGameStart(Values&&... values) {
        Queue(ReportEvents::GameStart(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportLoginPageView(Values&&... values) {
        Queue(ReportEvents::LoginPageView(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportLoginResult(Values&&... values) {
        Queue(ReportEvents::LoginResult(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportAccelerationScore(Values&&... values) {
        Queue(ReportEvents::AccelerationScore(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportFeedbackSubmit(Values&&... values) {
        Queue(ReportEvents::FeedbackSubmit(std::forward<Values>(values)...));
    }
    template <typename... Values>
    void ReportFeedbackSubmitResult(Values&&... values) {
        Queue(ReportEvents::FeedbackSubmitResult(std::forward<Values>(values)...));
    }

private:
    // Tests read the queue through it.
    friend class ReportHelperPeer;

    void Queue(const ReportEvents::BuiltEvent& event) { QueueEventAndCheckFlush(event.eventKey, event.properties); }

    // report_helper.cpp: the live batches.
    void ArmFlushTimerLocked();
    std::optional<PreparedBatch> PrepareLiveBatchLocked(std::optional<uint64_t> expectedGeneration);
    void OnFlushTimer(uint64_t generation);
    void SendBatch(PreparedBatch batch);
    nlohmann::json BuildEventJson(const std::string& eventKey,
                                  const nlohmann::json& properties,
                                  const CommonFields& common) const;
    uint64_t SendReportAsync(const nlohmann::json& batch, const std::string& env, std::function<void(bool)> done);
    void CompleteLiveBatch(uint64_t batchId, bool ok);

    // report_helper_persistence.cpp: the cache file and the persisted batch.
    std::vector<ReportEvent> LoadPersistedEvents();
    bool SavePersistedEvents();
    void TryFlushPersistedEvents();
    std::optional<PreparedBatch> PreparePersistedBatchLocked();
    void CompletePersistedBatch(uint64_t batchId, bool ok);

    Platform platform_;
    CommonFields common_;
    BatchQueue queue_;
    std::mutex stateMutex_;
    std::mutex fileMutex_;
    std::chrono::steady_clock::time_point lastWrite_;
    CallbackLifetimeGate gate_;
};

}  // namespace korvane
