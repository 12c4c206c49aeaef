// Batching and the upload against the stand-in collector, with the clock and the
// flush timer in the test's hands.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/api_endpoints.h"
#include "foundation/crypto/md5.h"
#include "foundation/net/rest_task_manager.h"
#include "tests/services/telemetry/report_fixture.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/wait_helpers.h"

namespace korvane::test {
namespace {

using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;

constexpr char kPath[] = "/collection/upload";

class ReportUploadTest : public tarnvex::test::StandinServiceTest, protected ReportFixture {
protected:
    void SetUp() override {
        tarnvex::test::StandinServiceTest::SetUp();
        platform_.collectorUrl = StandinService::BaseUrl();
    }
    void TearDown() override {
        reporter_.reset();
        SetApiEnv(ApiEnv::Prod);
        tarnvex::test::StandinServiceTest::TearDown();
    }

    bool WaitCompleted(int count) {
        return PumpMessagesUntil([&] { return platform_.Completed() >= count; });
    }

    // The uploads the collector received, oldest first, as parsed bodies.
    static std::vector<nlohmann::json> Batches() {
        std::vector<nlohmann::json> batches;
        for (const auto& request : StandinService::Requests(kPath))
            batches.push_back(nlohmann::json::parse(request["body"].get<std::string>()));
        return batches;
    }

    static std::string Header(const nlohmann::json& request, const std::string& name) {
        for (const auto& header : request["headers"]) {
            if (_stricmp(header[0].get<std::string>().c_str(), name.c_str()) == 0) return header[1].get<std::string>();
        }
        return "<absent>";
    }

    static std::string Signature(const std::string& key, const std::string& timestamp, const std::string& bytes) {
        const std::string text = key + timestamp + bytes;
        std::string digest;
        EXPECT_TRUE(utility::md5::hashHex(reinterpret_cast<const unsigned char*>(text.data()),
                                          static_cast<int64_t>(text.size()), digest));
        return digest.substr(24);
    }

    // Queues the events, fires the flush timer they armed and waits for the answer.
    nlohmann::json SendOne(const std::vector<nlohmann::json>& propertiesOfEach) {
        const int before = platform_.Completed();
        const size_t timer = platform_.Timers().size();
        for (const auto& properties : propertiesOfEach)
            reporter_->QueueEventAndCheckFlush("Probe", properties);
        platform_.FireTimer(timer);
        EXPECT_TRUE(WaitCompleted(before + 1));
        const std::vector<nlohmann::json> batches = Batches();
        return batches.empty() ? nlohmann::json::array() : batches.back();
    }
};

TEST_F(ReportUploadTest, OneEventWaitsForTheFlushTimer) {
    Start();
    QueueNumbered(1);
    const auto timers = platform_.Timers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].intervalMs, 15000u);
    EXPECT_EQ(platform_.Posted(), 0);

    platform_.FireTimer(0);
    ASSERT_TRUE(WaitCompleted(1));
    const auto batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Numbers(batches[0]), std::vector<int>({0}));
    EXPECT_TRUE(log_.contains(L"ReportHelper: Report sent successfully, status: 200"));
    EXPECT_TRUE(log_.contains(L"ReportHelper: Batched events sent successfully"));
}

TEST_F(ReportUploadTest, TenEventsGoAtOnceAndTheirTimerFiresForNothing) {
    Start();
    QueueNumbered(10);
    EXPECT_EQ(platform_.Posted(), 1);
    ASSERT_EQ(platform_.Timers().size(), 1u);
    EXPECT_TRUE(platform_.Timers()[0].cancelled);

    // An expiry that was already queued when the batch was taken.
    platform_.FireTimer(0);
    EXPECT_EQ(platform_.Posted(), 1);

    ASSERT_TRUE(WaitCompleted(1));
    const auto batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(Numbers(batches[0]), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(ReportUploadTest, TwentyEventsGiveTwoBatchesOfTen) {
    Start();
    QueueNumbered(20);
    EXPECT_EQ(platform_.Posted(), 2);
    ASSERT_TRUE(WaitCompleted(2));
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    std::sort(batches.begin(), batches.end(), [](const auto& a, const auto& b) { return Numbers(a) < Numbers(b); });
    EXPECT_EQ(Numbers(batches[0]), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Numbers(batches[1]), std::vector<int>({10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST_F(ReportUploadTest, AnEventQueuedWhileABatchIsInFlightStartsTheNextBatch) {
    StandinService::AddRule({{"path", kPath}, {"hold", "collector"}, {"times", 1}});
    Start();
    QueueNumbered(1);
    platform_.FireTimer(0);
    ASSERT_TRUE(StandinService::WaitForWaiting("collector", 1));

    QueueNumbered(1, 1);
    const auto timers = platform_.Timers();
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_FALSE(timers[1].cancelled);
    StandinService::Release("collector");
    ASSERT_TRUE(WaitCompleted(1));
    EXPECT_EQ(platform_.Posted(), 1);

    platform_.FireTimer(1);
    ASSERT_TRUE(WaitCompleted(2));
    const auto batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(Numbers(batches[0]), std::vector<int>({0}));
    EXPECT_EQ(Numbers(batches[1]), std::vector<int>({1}));
}

TEST_F(ReportUploadTest, AnEventBeforeInitializeIsDropped) {
    Create();
    QueueNumbered(1);
    EXPECT_TRUE(log_.contains(L"ReportHelper::QueueEventAndCheckFlush called before Initialize"));
    reporter_->Initialize();
    EXPECT_TRUE(platform_.Timers().empty());
    QueueNumbered(1, 1);
    platform_.FireTimer(0);
    ASSERT_TRUE(WaitCompleted(1));
    EXPECT_EQ(Numbers(Batches().at(0)), std::vector<int>({1}));
}

TEST_F(ReportUploadTest, ABatchOfThreeIsSignedAndItsHeadersComeInOrder) {
    SetApiEnv(ApiEnv::Test);
    Start();
    platform_.nowMs = kStartMs + 15000;
    SendOne({{{"n", 0}}, {{"n", 1}}, {{"n", 2}}});

    const auto requests = StandinService::Requests(kPath);
    ASSERT_EQ(requests.size(), 1u);
    const std::string timestamp = std::to_string(kStartMs + 15000);
    std::vector<std::string> names;
    for (const auto& header : requests[0]["headers"]) {
        const std::string name = header[0].get<std::string>();
        if (name == "timestamp" || name == "signature" || name == "env" || name == "Content-Type")
            names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>({"timestamp", "signature", "env", "Content-Type"}));
    EXPECT_EQ(Header(requests[0], "timestamp"), timestamp);
    EXPECT_EQ(Header(requests[0], "signature"), Signature(kSigningKey, timestamp, "3072"));
    EXPECT_EQ(Header(requests[0], "env"), "test");
    EXPECT_EQ(Header(requests[0], "Content-Type"), "application/json");
    EXPECT_TRUE(log_.contains(L"ReportHelper: Report sent successfully, status: 200"));
    EXPECT_TRUE(CacheFile().is_discarded()) << "a successful batch is not cached";
    // The program's own key is the setting whose default the collector shares.
    EXPECT_EQ(ReportHelper::Platform::Default().signingKey, kSigningKey);
}

TEST_F(ReportUploadTest, AWrongSigningKeyIsRefusedAndTheEventsAreCached) {
    Create("TVX_REPORT_WRONGKEY");
    Start();
    // Past the write window that starts at creation, so the failure is written at once.
    platform_.AdvanceSteady(std::chrono::seconds(6));
    SendOne({{{"n", 7}}});

    EXPECT_TRUE(log_.contains(L"ReportHelper: Report failed with status 401"));
    EXPECT_TRUE(log_.contains(L"ReportHelper: Batched events send failed, saving to persistence"));
    const nlohmann::json cache = CacheFile();
    ASSERT_TRUE(cache.is_array());
    ASSERT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache[0]["eventKey"], "Probe");
    EXPECT_EQ(cache[0]["properties"], nlohmann::json({{"n", 7}}));
    EXPECT_EQ(cache[0]["timestamp"], kStartMs);
}

TEST_F(ReportUploadTest, TheEnvelopeCarriesTheTimeOfSending) {
    Start();
    reporter_->QueueEventAndCheckFlush("PageView", {{"page_name", "GameDetail"}});
    platform_.nowMs = kStartMs + 15000;
    platform_.FireTimer(0);
    ASSERT_TRUE(WaitCompleted(1));

    const auto request = StandinService::Requests(kPath).at(0);
    const nlohmann::json event = nlohmann::json::parse(request["body"].get<std::string>()).at(0);
    const std::string sent = std::to_string(kStartMs + 15000);
    EXPECT_EQ(event["appId"], 2703);
    EXPECT_EQ(event["eventKey"], "PageView");
    EXPECT_EQ(event["eventId"], "2703_PageView_" + sent);
    EXPECT_EQ(event["timestamp"], kStartMs + 15000);
    EXPECT_EQ(Header(request, "timestamp"), sent);
    const nlohmann::json& properties = event["properties"];
    EXPECT_EQ(properties["page_name"], "GameDetail");
    EXPECT_EQ(properties["terminal"], "pc");
    EXPECT_EQ(properties["app_version"], "1.2.25");
    EXPECT_EQ(properties["sdk_version"], "1.2.25");
    EXPECT_EQ(properties["channel_id"], "27");
    EXPECT_EQ(properties["sub_channel_id"], "27");
    EXPECT_EQ(properties["network_type"], "wired");
    EXPECT_FALSE(properties["device_id"].get<std::string>().empty());
}

TEST_F(ReportUploadTest, TheUserJoinsFromTheNextBatchAfterALogin) {
    Start();
    EXPECT_TRUE(users_.HasListener(L"ReportHelper"));
    EXPECT_FALSE(SendOne({{{"n", 0}}})[0]["properties"].contains("user_id"));

    // Queued while signed out, sent after the login.
    reporter_->QueueEventAndCheckFlush("Probe", {{"n", 1}});
    users_.LogIn("u-4242");
    platform_.FireTimer(platform_.Timers().size() - 1);
    ASSERT_TRUE(WaitCompleted(2));
    EXPECT_EQ(Batches().back()[0]["properties"]["user_id"], "u-4242");

    users_.LogOut();
    EXPECT_FALSE(SendOne({{{"n", 2}}})[0]["properties"].contains("user_id"));
}

TEST_F(ReportUploadTest, AStoredUserIsReportedFromTheStart) {
    users_.SetStored("u-stored");
    Start();
    EXPECT_EQ(SendOne({{{"n", 0}}})[0]["properties"]["user_id"], "u-stored");
}

TEST_F(ReportUploadTest, AnEventsOwnFieldReplacesTheCommonOneInThatEventOnly) {
    users_.SetStored("u-1");
    Start();
    reporter_->SetNetworkType(true);
    const nlohmann::json batch = SendOne({{{"env", "custom"}, {"user_id", "mine"}}, {{"n", 1}}});
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0]["properties"]["env"], "custom");
    EXPECT_EQ(batch[0]["properties"]["user_id"], "mine");
    EXPECT_EQ(batch[1]["properties"]["env"], "pro");
    EXPECT_EQ(batch[1]["properties"]["user_id"], "u-1");
    EXPECT_EQ(batch[1]["properties"]["network_type"], "wifi");
}

TEST_F(ReportUploadTest, TheEnvironmentDecidesTheEnvFieldAndHeader) {
    struct Case {
        ApiEnv env;
        const char* field;
        const char* header;
    };
    for (const Case& c : {Case{ApiEnv::Mock, "pro", "<absent>"}, Case{ApiEnv::Test, "test", "test"},
                          Case{ApiEnv::Prod, "pro", "<absent>"}}) {
        SCOPED_TRACE(static_cast<int>(c.env));
        SetApiEnv(c.env);
        reporter_.reset();
        Start();
        EXPECT_EQ(SendOne({{{"n", 0}}})[0]["properties"]["env"], c.field);
        EXPECT_EQ(Header(StandinService::Requests(kPath).back(), "env"), c.header);
    }
}

// The collector's own checks, against bodies the reporter never sends.
TEST_F(ReportUploadTest, TheCollectorRefusesBadUploads) {
    const std::string timestamp = "1700000000000";
    const std::string good =
        R"([{"appId":2703,"eventId":"2703_A_1700000000000","eventKey":"A","properties":{},"timestamp":1700000000000}])";
    struct Case {
        const char* name;
        std::string body;
        std::string timestamp;
        std::string signature;
        std::string contentType;
        int32_t status;
    };
    const std::string signature = Signature(kSigningKey, timestamp, "1024");
    const Case cases[] = {
        {"good", good, timestamp, signature, "application/json", 200},
        {"wrong signature", good, timestamp, "00000000", "application/json", 401},
        {"count not signed", good, timestamp, Signature(kSigningKey, timestamp, "2048"), "application/json", 401},
        {"content type", good, timestamp, signature, "text/plain", 400},
        {"timestamp", good, "17000x", signature, "application/json", 400},
        {"not json", "[{", timestamp, signature, "application/json", 400},
        {"empty array", "[]", timestamp, signature, "application/json", 400},
        {"object", R"({"appId":2703})", timestamp, signature, "application/json", 400},
        {"app id", R"([{"appId":2704,"eventId":"2703_A_1","eventKey":"A","properties":{},"timestamp":1}])", timestamp,
         signature, "application/json", 400},
        {"event id", R"([{"appId":2703,"eventId":"2703_B_1","eventKey":"A","properties":{},"timestamp":1}])", timestamp,
         signature, "application/json", 400},
    };
    auto host = utility::RESTTaskManager::Instance().ForHost(StandinService::BaseUrl());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared, so that an answer arriving after a failed case writes into live memory.
        auto status = std::make_shared<std::atomic<int32_t>>(0);
        host.Post(kPath, c.body,
                  {{"timestamp", c.timestamp}, {"signature", c.signature}, {"Content-Type", c.contentType}}, 0,
                  [status](const utility::RESTTaskResult& result) { *status = result.status; });
        ASSERT_TRUE(PumpMessagesUntil([&] { return status->load() != 0; }));
        EXPECT_EQ(status->load(), c.status);
    }
}

}  // namespace
}  // namespace korvane::test
