#include "services/telemetry/report_helper.h"

#include <utility>

#include "api/api_endpoints.h"
#include "api/app_services.h"
#include "api/deployment_redirect.h"
#include "foundation/crypto/md5.h"
#include "foundation/files/program_settings.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/system/kv_utility_helper.h"
#include "foundation/task/main_thread.h"
#include "services/telemetry/collector_deployment.h"
#include "services/telemetry/report_user_source.h"

namespace korvane {
namespace {

constexpr wchar_t kListenerName[] = L"ReportHelper";
// The collector checks the signature over the event count times this.
constexpr size_t kSignedBytesPerEvent = 1024;
constexpr size_t kSignatureDigits = 8;

std::string environmentField() {
    return GetApiEnv() == ApiEnv::Test ? "test" : "pro";
}

}  // namespace

ReportHelper::Platform ReportHelper::Platform::Default() {
    // Used only under the reporter's state mutex, which orders the calls.
    auto timerKey = std::make_shared<utility::MainThreadTimerKey>();
    Platform platform;
    platform.nowMs = &ReportHelper::NowMs;
    platform.steadyNow = [] { return std::chrono::steady_clock::now(); };
    platform.startFlushTimer = [timerKey](uint32_t intervalMs, std::function<void()> expiry) {
        utility::StartMainThreadTimer(*timerKey, intervalMs, std::move(expiry));
    };
    platform.cancelFlushTimer = [timerKey] { utility::CancelMainThreadTasks(*timerKey); };
    platform.post = [](const std::string& path, const std::string& body, const utility::RESTHeaderList& headers,
                       utility::RESTCompletion completion) {
        return utility::RESTTaskManager::Instance()
            .ForHost(deployment::Reached(deployment::kCollectorBaseUrl))
            .Post(path, body, headers, 0, std::move(completion));
    };
    platform.signingKey = utility::ProgramSettings::Current().reportSigningKey;
    return platform;
}

ReportHelper& ReportHelper::GetInstance() {
    static ReportHelper* const instance = new ReportHelper(Platform::Default());
    return *instance;
}

ReportHelper::ReportHelper(Platform platform) : platform_(std::move(platform)), lastWrite_(platform_.steadyNow()) {}

ReportHelper::~ReportHelper() {
    gate_.Close();
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (queue_.armedTimerGeneration) platform_.cancelFlushTimer();
}

int64_t ReportHelper::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

uint64_t ReportHelper::NextId(uint64_t& counter) {
    ++counter;
    if (counter == 0) ++counter;
    return counter;
}

void ReportHelper::Initialize() {
    CHECK_ON_MAIN_THREAD();
    std::vector<ReportEvent> loaded = LoadPersistedEvents();
    ReportUserSource* users = CurrentReportUserSource();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        common_.device_id = utility::wideToUtf8(KvUtilityHelper::Instance().getPCID());
        common_.app_version = kAppVersion;
        common_.sdk_version = kAppVersion;
        common_.channel_id = std::to_string(CurrentChannelId());
        common_.sub_channel_id = common_.channel_id;
        common_.env = environmentField();
        common_.user_id = users ? utility::wideToUtf8(users->GetCurrentUser().uid) : std::string();
        common_.network_type = "wired";
        common_.initialised = true;
        for (ReportEvent& event : loaded)
            event.sequenceId = NextId(queue_.lastEventSeq);
        queue_.persisted = std::move(loaded);
        queue_.inFlightPersisted.reset();
    }
    TryFlushPersistedEvents();
    if (!users) return;
    std::lock_guard<std::mutex> lock(stateMutex_);
    users->AddListener(kListenerName, [this, gate = gate_, users](bool loggedIn) {
        CHECK_ON_MAIN_THREAD();
        auto guard = gate.TryEnter();
        if (!guard) return;
        std::string uid = loggedIn ? utility::wideToUtf8(users->GetCurrentUser().uid) : std::string();
        std::lock_guard<std::mutex> lock(stateMutex_);
        common_.user_id = std::move(uid);
    });
}

void ReportHelper::QueueEventAndCheckFlush(const std::string& eventKey, const nlohmann::json& properties) {
    std::optional<PreparedBatch> batch;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!common_.initialised) {
            ULOG(L"ReportHelper::QueueEventAndCheckFlush called before Initialize");
            return;
        }
        queue_.pending.push_back({NextId(queue_.lastEventSeq), eventKey, properties, platform_.nowMs()});
        if (queue_.pending.size() == 1) ArmFlushTimerLocked();
        if (queue_.pending.size() >= static_cast<size_t>(queue_.batchSize))
            batch = PrepareLiveBatchLocked(std::nullopt);
    }
    if (batch) SendBatch(std::move(*batch));
}

void ReportHelper::SetNetworkType(bool wifi) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    common_.network_type = wifi ? "wifi" : "wired";
}

void ReportHelper::ArmFlushTimerLocked() {
    const uint64_t generation = NextId(queue_.lastTimerGeneration);
    queue_.armedTimerGeneration = generation;
    platform_.startFlushTimer(kFlushDelayMs, [this, gate = gate_, generation] {
        if (auto guard = gate.TryEnter()) OnFlushTimer(generation);
    });
}

std::optional<ReportHelper::PreparedBatch> ReportHelper::PrepareLiveBatchLocked(
    std::optional<uint64_t> expectedGeneration) {
    CommonFields common = common_;
    if (expectedGeneration && queue_.armedTimerGeneration != expectedGeneration) return std::nullopt;
    if (queue_.pending.empty()) return std::nullopt;
    PreparedBatch prepared{{NextId(queue_.lastBatchId), kLiveBatch, std::move(queue_.pending)}, std::move(common)};
    queue_.pending.clear();
    queue_.armedTimerGeneration.reset();
    queue_.inFlightLive[prepared.batch.batchId] = prepared.batch.events;
    platform_.cancelFlushTimer();
    return prepared;
}

void ReportHelper::OnFlushTimer(uint64_t generation) {
    CHECK_ON_MAIN_THREAD();
    std::optional<PreparedBatch> batch;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        batch = PrepareLiveBatchLocked(generation);
    }
    if (batch) SendBatch(std::move(*batch));
}

void ReportHelper::SendBatch(PreparedBatch prepared) {
    const uint64_t batchId = prepared.batch.batchId;
    const uint32_t kind = prepared.batch.kind;
    auto done = [this, gate = gate_, batchId, kind](bool ok) {
        auto guard = gate.TryEnter();
        if (!guard) return;
        if (kind == kLiveBatch)
            CompleteLiveBatch(batchId, ok);
        else
            CompletePersistedBatch(batchId, ok);
    };
    uint64_t taskId = 0;
    try {
        nlohmann::json array = nlohmann::json::array();
        for (const ReportEvent& event : prepared.batch.events)
            array.push_back(BuildEventJson(event.eventKey, event.properties, prepared.common));
        taskId = SendReportAsync(array, prepared.common.env, done);
    } catch (const std::exception& e) {
        ULOG(L"ReportHelper::SendBatch exception: %hs", e.what());
        taskId = 0;
    }
    if (taskId == 0) done(false);
}

nlohmann::json ReportHelper::BuildEventJson(const std::string& eventKey,
                                            const nlohmann::json& properties,
                                            const CommonFields& common) const {
    // The time of sending: the collector orders events by it, not by when they were queued.
    const int64_t ms = platform_.nowMs();
    nlohmann::json fields = {
        {"device_id", common.device_id},
        {"app_version", common.app_version},
        {"channel_id", common.channel_id},
        {"sub_channel_id", common.sub_channel_id},
        {"env", common.env},
        {"terminal", "pc"},
        {"network_type", common.network_type},
        {"sdk_version", common.sdk_version},
    };
    if (!common.user_id.empty()) fields["user_id"] = common.user_id;
    if (properties.is_object()) {
        for (const auto& [name, value] : properties.items())
            fields[name] = value;
    }
    return {
        {"appId", kAppId},
        {"eventId", std::to_string(kAppId) + "_" + eventKey + "_" + std::to_string(ms)},
        {"eventKey", eventKey},
        {"timestamp", ms},
        {"properties", std::move(fields)},
    };
}

uint64_t ReportHelper::SendReportAsync(const nlohmann::json& batch,
                                       const std::string& env,
                                       std::function<void(bool)> done) {
    if (!batch.is_array() || batch.empty()) return 0;
    try {
        const std::string body = batch.dump();
        const std::string timestamp = std::to_string(platform_.nowMs());
        const std::string signedText =
            platform_.signingKey + timestamp + std::to_string(batch.size() * kSignedBytesPerEvent);
        std::string digest;
        if (!utility::md5::hashHex(reinterpret_cast<const unsigned char*>(signedText.data()),
                                   static_cast<int64_t>(signedText.size()), digest) ||
            digest.size() < kSignatureDigits) {
            ULOG(L"ReportHelper::SendReportAsync: signing failed");
            return 0;
        }
        utility::RESTHeaderList headers = {
            {"timestamp", timestamp},
            {"signature", digest.substr(digest.size() - kSignatureDigits)},
        };
        if (env == "test") headers.emplace_back("env", "test");
        headers.emplace_back("Content-Type", "application/json");
        return platform_.post(kCollectorPath, body, headers, [done](const utility::RESTTaskResult& result) {
            const bool ok = result.status >= 200 && result.status <= 299;
            if (ok)
                ULOG(L"ReportHelper: Report sent successfully, status: %d", result.status);
            else
                ULOG(L"ReportHelper: Report failed with status %d", result.status);
            done(ok);
        });
    } catch (const std::exception& e) {
        ULOG(L"ReportHelper::SendReportAsync exception: %hs", e.what());
        return 0;
    }
}

void ReportHelper::CompleteLiveBatch(uint64_t batchId, bool ok) {
    bool save = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto entry = queue_.inFlightLive.find(batchId);
        if (entry == queue_.inFlightLive.end()) return;
        std::vector<ReportEvent> events = std::move(entry->second);
        queue_.inFlightLive.erase(entry);
        if (ok) {
            ULOG(L"ReportHelper: Batched events sent successfully");
        } else {
            ULOG(L"ReportHelper: Batched events send failed, saving to persistence");
            queue_.AppendPersisted(std::move(events));
            // Failures in a burst write the file once: the events wait in memory for the
            // next write.
            if (platform_.steadyNow() - lastWrite_ < kWriteWindow)
                ULOG(L"ReportHelper: Delaying persisted events write.");
            else
                save = true;
        }
    }
    if (ok) TryFlushPersistedEvents();
    if (save) SavePersistedEvents();
}

}  // namespace korvane
