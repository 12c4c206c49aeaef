// The cache of failed events: loading, the capped file, the persisted batch and the
// throttled write, with uploads the test answers itself.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/files/app_paths.h"
#include "foundation/files/encrypted_data_file.h"
#include "tests/services/telemetry/report_fixture.h"

namespace korvane::test {
namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::WriteFileBytes;

class ReportPersistenceTest : public ::testing::Test, protected ReportFixture {
protected:
    // A cache of count elements "Cached<i>" {"n": i} with timestamps 1000 + i.
    static nlohmann::json CachedEvents(int count, int first = 0) {
        nlohmann::json array = nlohmann::json::array();
        for (int i = first; i < first + count; ++i)
            array.push_back(
                {{"eventKey", "Cached" + std::to_string(i)}, {"properties", {{"n", i}}}, {"timestamp", 1000 + i}});
        return array;
    }

    static std::vector<int> CachedNumbers(const nlohmann::json& cache) {
        std::vector<int> numbers;
        for (const auto& element : cache)
            numbers.push_back(element["properties"].value("n", -1));
        return numbers;
    }

    nlohmann::json UploadedBatch(size_t index) { return nlohmann::json::parse(platform_.UploadAt(index).body); }

    std::vector<ReportEvent> Persisted() { return ReportHelperPeer::Queue(*reporter_).persisted; }

    std::wstring CachePath() { return AppPaths::GetDataFilePath(ReportHelper::kCacheFileName); }

    // Queues count events, sends them as one live batch and answers it.
    void LiveBatch(int count, int first, int32_t status) {
        const size_t upload = platform_.UploadCount();
        QueueNumbered(count, first);
        if (count < ReportHelper::kBatchSize) platform_.FireTimer(platform_.Timers().size() - 1);
        ASSERT_EQ(platform_.UploadCount(), upload + 1);
        platform_.Complete(upload, status);
    }
};

TEST_F(ReportPersistenceTest, LoadingKeepsTheReadableElementsInFileOrder) {
    nlohmann::json cache = CachedEvents(3);
    cache.insert(cache.begin() + 1, {{"eventKey", "NoProperties"}, {"timestamp", 5}});
    WriteCache(cache.dump(), true);
    Start();

    const auto persisted = Persisted();
    ASSERT_EQ(persisted.size(), 3u);
    for (size_t i = 0; i < persisted.size(); ++i) {
        EXPECT_EQ(persisted[i].sequenceId, i + 1);
        EXPECT_EQ(persisted[i].eventKey, "Cached" + std::to_string(i));
        EXPECT_EQ(persisted[i].timestamp, 1000 + static_cast<int64_t>(i));
    }
    ASSERT_EQ(platform_.UploadCount(), 1u);
    EXPECT_EQ(Numbers(UploadedBatch(0)), std::vector<int>({0, 1, 2}));
    EXPECT_TRUE(log_.contains(L"ReportHelper: Attempting to flush 3 persisted events"));
}

TEST_F(ReportPersistenceTest, ElementsAreReadByTheirTimestamp) {
    nlohmann::json cache = nlohmann::json::array();
    cache.push_back({{"eventKey", "NoTime"}, {"properties", {{"n", 0}}}});
    cache.push_back({{"eventKey", "TextTime"}, {"properties", {{"n", 1}}}, {"timestamp", "1000"}});
    cache.push_back({{"eventKey", "PageReported"}, {"properties", "plain text"}, {"timestamp", 7}});
    WriteCache(cache.dump(), true);
    platform_.nowMs = 555;
    Start();

    const auto persisted = Persisted();
    ASSERT_EQ(persisted.size(), 2u);
    EXPECT_EQ(persisted[0].eventKey, "NoTime");
    EXPECT_EQ(persisted[0].timestamp, 555);
    EXPECT_EQ(persisted[1].eventKey, "PageReported");
    EXPECT_EQ(persisted[1].properties, "plain text");

    // The load time is what the next write keeps.
    platform_.Complete(0, 500);
    platform_.AdvanceSteady(std::chrono::seconds(6));
    LiveBatch(1, 9, 500);
    const nlohmann::json written = CacheFile();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], nlohmann::json({{"eventKey", "NoTime"}, {"properties", {{"n", 0}}}, {"timestamp", 555}}));
    EXPECT_EQ(written[1]["properties"], "plain text");
}

TEST_F(ReportPersistenceTest, AnUnreadableCacheGivesNoEvents) {
    std::string encrypted;
    {
        WriteCache(CachedEvents(2).dump(), true);
        encrypted = ReadFileBytes(CachePath());
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not json", "[{\"eventKey\":"},
        {"not an array", R"({"eventKey":"A","properties":{}})"},
        {"does not decrypt", encrypted.substr(0, encrypted.size() - 5) + "xxxxx"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(CachePath(), c.bytes);
        reporter_.reset();
        Start();
        EXPECT_TRUE(Persisted().empty());
        EXPECT_EQ(platform_.UploadCount(), 0u);
    }
}

TEST_F(ReportPersistenceTest, APlainCacheIsReadAndWrittenBackEncrypted) {
    WriteCache(CachedEvents(2).dump(), false);
    Start();
    ASSERT_EQ(platform_.UploadCount(), 1u);
    platform_.AdvanceSteady(std::chrono::seconds(6));
    LiveBatch(1, 5, 500);

    std::string text;
    bool wasEncrypted = false;
    ASSERT_TRUE(EncryptedDataFile::Load(ReportHelper::kCacheFileName, text, &wasEncrypted));
    EXPECT_TRUE(wasEncrypted);
    EXPECT_EQ(CachedNumbers(nlohmann::json::parse(text)), std::vector<int>({0, 1, 5}));
    // Indented by two spaces a level.
    EXPECT_NE(text.find("\n  {\n    \"eventKey\""), std::string::npos) << text;
}

TEST_F(ReportPersistenceTest, TheFileKeepsTheNewestFiveHundredAndMemoryKeepsAll) {
    WriteCache(CachedEvents(500).dump(), true);
    Start();
    platform_.Complete(0, 500);
    EXPECT_TRUE(log_.contains(L"ReportHelper: Persisted events send failed, will retry next time"));

    platform_.AdvanceSteady(std::chrono::seconds(6));
    LiveBatch(1, 500, 500);
    EXPECT_TRUE(log_.contains(L"ReportHelper: Persisted events exceeded 500, removed 1 old events"));
    const nlohmann::json file = CacheFile();
    ASSERT_EQ(file.size(), 500u);
    EXPECT_EQ(file.front()["properties"]["n"], 1);
    EXPECT_EQ(file.back()["properties"]["n"], 500);
    EXPECT_EQ(Persisted().size(), 501u);

    // A successful live batch gives the persisted events their next try, all 501.
    LiveBatch(1, 600, 200);
    ASSERT_EQ(platform_.UploadCount(), 4u);
    EXPECT_EQ(UploadedBatch(3).size(), 501u);
}

TEST_F(ReportPersistenceTest, ASuccessfulPersistedBatchRemovesOnlyItsOwnEvents) {
    WriteCache(CachedEvents(3).dump(), true);
    Start();
    ASSERT_EQ(platform_.UploadCount(), 1u);

    platform_.AdvanceSteady(std::chrono::seconds(6));
    LiveBatch(2, 10, 500);
    EXPECT_EQ(CachedNumbers(CacheFile()), std::vector<int>({0, 1, 2, 10, 11}));

    platform_.Complete(0, 200);
    EXPECT_TRUE(log_.contains(L"ReportHelper: Persisted events sent successfully"));
    EXPECT_EQ(CachedNumbers(CacheFile()), std::vector<int>({10, 11}));
    EXPECT_EQ(Persisted().size(), 2u);
}

TEST_F(ReportPersistenceTest, AFailedPersistedBatchLeavesTheFileAlone) {
    WriteCache(CachedEvents(3).dump(), true);
    const std::string before = ReadFileBytes(CachePath());
    Start();
    platform_.Complete(0, 503);
    EXPECT_TRUE(log_.contains(L"ReportHelper: Persisted events send failed, will retry next time"));
    EXPECT_EQ(ReadFileBytes(CachePath()), before);
    EXPECT_EQ(Persisted().size(), 3u);
    EXPECT_EQ(platform_.UploadCount(), 1u);
}

TEST_F(ReportPersistenceTest, OnePersistedBatchAtATime) {
    WriteCache(CachedEvents(3).dump(), true);
    Start();
    ASSERT_EQ(platform_.UploadCount(), 1u);
    ASSERT_TRUE(ReportHelperPeer::Queue(*reporter_).inFlightPersisted.has_value());

    // A successful live batch would try the persisted events, but one batch of them is in flight.
    LiveBatch(10, 0, 200);
    EXPECT_EQ(platform_.UploadCount(), 2u);

    // Answers for batches that are not in flight change nothing.
    platform_.Complete(1, 500);
    EXPECT_EQ(Persisted().size(), 3u);

    platform_.Complete(0, 200);
    EXPECT_TRUE(Persisted().empty());
    LiveBatch(1, 20, 200);
    EXPECT_EQ(platform_.UploadCount(), 3u) << "nothing left to send again";
}

TEST_F(ReportPersistenceTest, AFailureInsideTheWriteWindowWaitsForTheNextWrite) {
    Start();
    platform_.AdvanceSteady(std::chrono::seconds(2));
    LiveBatch(1, 0, 500);
    EXPECT_TRUE(log_.contains(L"ReportHelper: Delaying persisted events write."));
    EXPECT_TRUE(CacheFile().is_discarded()) << "nothing is written, now or later";

    // Past the window the next failure writes both.
    platform_.AdvanceSteady(std::chrono::seconds(6));
    LiveBatch(1, 1, 500);
    EXPECT_EQ(CachedNumbers(CacheFile()), std::vector<int>({0, 1}));
}

}  // namespace
}  // namespace korvane::test
