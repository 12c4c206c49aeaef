#include <algorithm>
#include <unordered_set>
#include <utility>

#include "api/records/json_value.h"
#include "foundation/files/encrypted_data_file.h"
#include "foundation/json/bounded_json.h"
#include "foundation/log/log.h"
#include "services/telemetry/report_helper.h"

namespace korvane {
void ReportHelper::BatchQueue::AppendPersisted(std::vector<ReportEvent> events) {
    persisted.insert(persisted.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    std::stable_sort(persisted.begin(), persisted.end(),
                     [](const ReportEvent& a, const ReportEvent& b) { return a.sequenceId < b.sequenceId; });
}

std::vector<ReportEvent> ReportHelper::LoadPersistedEvents() {
    std::vector<ReportEvent> events;
    try {
        std::string text;
        if (!EncryptedDataFile::Load(kCacheFileName, text, nullptr)) return events;
        const nlohmann::json document = utility::parseBoundedJsonOrDiscarded(text);
        if (document.is_discarded() || !document.is_array()) return events;
        const int64_t now = platform_.nowMs();
        for (const nlohmann::json& element : document) {
            if (!element.is_object()) continue;
            const auto key = element.find("eventKey");
            const auto properties = element.find("properties");
            if (key == element.end() || !key->is_string() || properties == element.end()) continue;
            int64_t timestamp = now;
            const auto stored = element.find("timestamp");
            if (stored != element.end() && !TryGetJsonInt64(*stored, &timestamp)) continue;
            events.push_back({0, key->get<std::string>(), *properties, timestamp});
        }
    } catch (const std::exception& e) {
        ULOG(L"ReportHelper::LoadPersistedEvents exception: %hs", e.what());
        events.clear();
    }
    return events;
}

bool ReportHelper::SavePersistedEvents() {
    std::lock_guard<std::mutex> fileLock(fileMutex_);
    try {
        std::vector<ReportEvent> events;
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            events = queue_.persisted;
        }
        if (events.size() > kPersistedFileCap) {
            const size_t dropped = events.size() - kPersistedFileCap;
            events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(dropped));
            ULOG(L"ReportHelper: Persisted events exceeded %d, removed %d old events",
                 static_cast<int>(kPersistedFileCap), static_cast<int>(dropped));
        }
        nlohmann::json array = nlohmann::json::array();
        for (const ReportEvent& event : events) {
            array.push_back(
                {{"eventKey", event.eventKey}, {"properties", event.properties}, {"timestamp", event.timestamp}});
        }
        if (!EncryptedDataFile::Save(kCacheFileName, array.dump(2), true)) {
            ULOG(L"ReportHelper::SavePersistedEvents failed to save encrypted file");
            return false;
        }
        std::lock_guard<std::mutex> lock(stateMutex_);
        lastWrite_ = platform_.steadyNow();
        return true;
    } catch (const std::exception& e) {
        ULOG(L"ReportHelper::SavePersistedEvents exception: %hs", e.what());
        return false;
    }
}

void ReportHelper::TryFlushPersistedEvents() {
    std::optional<PreparedBatch> batch;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        batch = PreparePersistedBatchLocked();
    }
    if (batch) SendBatch(std::move(*batch));
}

std::optional<ReportHelper::PreparedBatch> ReportHelper::PreparePersistedBatchLocked() {
    CommonFields common = common_;
    if (queue_.persisted.empty() || queue_.inFlightPersisted) return std::nullopt;
    PreparedBatch prepared{{NextId(queue_.lastBatchId), kPersistedBatch, queue_.persisted}, std::move(common)};
    queue_.inFlightPersisted = prepared.batch;
    ULOG(L"ReportHelper: Attempting to flush %d persisted events", static_cast<int>(prepared.batch.events.size()));
    return prepared;
}

void ReportHelper::CompletePersistedBatch(uint64_t batchId, bool ok) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!queue_.inFlightPersisted || queue_.inFlightPersisted->batchId != batchId) return;
        if (ok) {
            std::unordered_set<uint64_t> sent;
            for (const ReportEvent& event : queue_.inFlightPersisted->events)
                sent.insert(event.sequenceId);
            const size_t before = queue_.persisted.size();
            std::erase_if(queue_.persisted,
                          [&sent](const ReportEvent& event) { return sent.count(event.sequenceId) != 0; });
            changed = queue_.persisted.size() != before;
            ULOG(L"ReportHelper: Persisted events sent successfully");
        } else {
            ULOG(L"ReportHelper: Persisted events send failed, will retry next time");
        }
        queue_.inFlightPersisted.reset();
    }
    if (changed) SavePersistedEvents();
}

}  // namespace korvane
