#include "tests/services/telemetry/report_fixture.h"

#include <utility>

#include "foundation/files/encrypted_data_file.h"

namespace korvane::test {

ReportHelper::Platform FakePlatform::Make(const std::string& signingKey) {
    ReportHelper::Platform platform;
    platform.nowMs = [this] { return nowMs.load(); };
    platform.steadyNow = [this] {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(steadyNs_.load()));
    };
    platform.startFlushTimer = [this](uint32_t intervalMs, std::function<void()> expiry) {
        std::lock_guard<std::mutex> lock(mutex_);
        timers_.push_back({intervalMs, std::move(expiry), false});
    };
    platform.cancelFlushTimer = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Timer& timer : timers_)
            timer.cancelled = true;
    };
    platform.post = [this](const std::string& path, const std::string& body, const utility::RESTHeaderList& headers,
                           utility::RESTCompletion completion) -> uint64_t {
        ++posted_;
        if (!collectorUrl.empty()) {
            return utility::RESTTaskManager::Instance()
                .ForHost(collectorUrl)
                .Post(path, body, headers, 0, [this, completion](const utility::RESTTaskResult& result) {
                    completion(result);
                    ++completed_;
                });
        }
        std::lock_guard<std::mutex> lock(mutex_);
        uploads_.push_back({body, headers, std::move(completion)});
        return ++lastTaskId_;
    };
    platform.signingKey = signingKey;
    return platform;
}

std::vector<FakePlatform::Timer> FakePlatform::Timers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_;
}

void FakePlatform::FireTimer(size_t index) {
    std::function<void()> expiry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ASSERT_LT(index, timers_.size());
        expiry = timers_[index].expiry;
    }
    expiry();
}

size_t FakePlatform::UploadCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return uploads_.size();
}

FakePlatform::Upload FakePlatform::UploadAt(size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < uploads_.size() ? uploads_[index] : Upload{};
}

void FakePlatform::Complete(size_t index, int32_t status) {
    utility::RESTCompletion completion = UploadAt(index).completion;
    ASSERT_TRUE(completion) << "no upload " << index;
    utility::RESTTaskResult result;
    result.status = status;
    completion(result);
}

ReportFixture::ReportFixture() {
    SetReportUserSource(&users_);
}

ReportFixture::~ReportFixture() {
    reporter_.reset();
    SetReportUserSource(nullptr);
}

void ReportFixture::Create(const std::string& signingKey) {
    reporter_ = std::make_unique<ReportHelper>(platform_.Make(signingKey));
}

void ReportFixture::Start() {
    if (!reporter_) Create();
    reporter_->Initialize();
}

nlohmann::json ReportFixture::CacheFile() {
    std::string text;
    if (!EncryptedDataFile::Load(ReportHelper::kCacheFileName, text, nullptr))
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

void ReportFixture::WriteCache(const std::string& text, bool encrypt) {
    ASSERT_TRUE(EncryptedDataFile::Save(ReportHelper::kCacheFileName, text, encrypt));
}

void ReportFixture::QueueNumbered(int count, int first) {
    for (int i = first; i < first + count; ++i)
        reporter_->QueueEventAndCheckFlush("Key" + std::to_string(i), {{"n", i}});
}

std::vector<int> ReportFixture::Numbers(const nlohmann::json& uploadedBatch) {
    std::vector<int> numbers;
    for (const auto& event : uploadedBatch)
        numbers.push_back(event["properties"].value("n", -1));
    return numbers;
}

}  // namespace korvane::test
