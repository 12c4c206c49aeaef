#include "foundation/net/rest_task_manager.h"

#include <atomic>
#include <future>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/net/ca_bundle.h"
#include "foundation/net/ca_bundle_resource.h"
#include "foundation/net/rest_transfer.h"
#include "foundation/win/win_handle.h"
#include "tests/foundation/net/rest_results.h"
#include "tests/support/patience.h"
#include "tests/support/programs/standin_service.h"

namespace {

using tarnvex::test::RestResults;
using tarnvex::test::StandinService;
using tarnvex::test::StandinServiceTest;
using testing::ElementsAre;
using utility::RESTTaskManager;

// Resources of this test program besides the test CA (see network_resources.rc).
constexpr int kResourceWithoutCertificate = 301;
constexpr int kMissingResource = 399;

nlohmann::json HeaderValues(const nlohmann::json& request, const std::string& name) {
    nlohmann::json values = nlohmann::json::array();
    for (const auto& header : request["headers"]) {
        if (header[0] == name) values.push_back(header[1]);
    }
    return values;
}

class RESTTaskManagerTest : public StandinServiceTest {
protected:
    RESTTaskManager::HostHandle Host(RESTTaskManager& manager) { return manager.ForHost(StandinService::BaseUrl()); }

    RestResults results_;
    // Declared last so that its workers are joined before the results they fill go.
    RESTTaskManager manager_{RESTTaskManager::Limits{}};
};

TEST_F(RESTTaskManagerTest, PostCarriesBodyHeadersAndAgentAndAnswersWithStatusAndBody) {
    auto host = Host(manager_);
    host.SetHeader("Content-Type", "text/plain");
    host.SetHeader("X-Default", "old");
    host.SetHeader("X-Default", "kept");
    const uint64_t id =
        host.Post("/echo", "payload", {{"Content-Type", "application/json"}, {"content-type", "text/lower"}}, 100,
                  results_.Collect("post"));
    ASSERT_TRUE(results_.WaitFor(1));

    const auto result = results_.Arrivals()[0].result;
    EXPECT_EQ(id, 1u) << "the first task of a manager has id 1";
    EXPECT_EQ(result.taskId, id);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.error, "");
    const auto echoed = nlohmann::json::parse(result.body);
    EXPECT_EQ(echoed["method"], "POST");
    EXPECT_EQ(echoed["body"], "payload");
    EXPECT_EQ(HeaderValues(echoed, "Content-Type"), nlohmann::json({"application/json"}));
    EXPECT_EQ(HeaderValues(echoed, "content-type"), nlohmann::json({"text/lower"}));
    EXPECT_EQ(HeaderValues(echoed, "X-Default"), nlohmann::json({"kept"}));
    EXPECT_EQ(HeaderValues(echoed, "User-Agent"), nlohmann::json({"tarnvex_pc/1.0.0"}));
}

TEST_F(RESTTaskManagerTest, CallbacksRunOnTheHostsWorkerThread) {
    Host(manager_).Get("/echo", {}, 0, results_.Collect("get"));
    ASSERT_TRUE(results_.WaitFor(1));
    EXPECT_NE(results_.Arrivals()[0].thread, std::this_thread::get_id());
}

// The thread a callback runs on, open for waiting; the caller owns the handle.
HANDLE DuplicateCurrentThread() {
    HANDLE self = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &self, SYNCHRONIZE, FALSE, 0);
    return self;
}

// A host's workers are never stopped: the one worker of a host answers request after
// request, and still waits for work between them.
TEST_F(RESTTaskManagerTest, AHostsWorkerStaysBetweenRequests) {
    RESTTaskManager oneWorker(RESTTaskManager::Limits{.workersPerHost = 1});
    std::vector<utility::UniqueHandle> workers;
    std::vector<std::thread::id> ids;
    for (int round = 0; round < 3; ++round) {
        std::promise<void> answered;
        Host(oneWorker).Get("/echo?round=" + std::to_string(round), {}, 0, [&](const utility::RESTTaskResult&) {
            workers.emplace_back(DuplicateCurrentThread());
            ids.push_back(std::this_thread::get_id());
            answered.set_value();
        });
        ASSERT_EQ(answered.get_future().wait_for(tarnvex::test::kPatience), std::future_status::ready)
            << "round " << round;
        ASSERT_TRUE(workers.back()) << "round " << round;
    }
    EXPECT_THAT(ids, ElementsAre(ids[0], ids[0], ids[0]));
    EXPECT_EQ(::WaitForSingleObject(workers[0].get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the worker ended";
}

// Each transfer has a libcurl handle of its own, so nothing of one (its connection
// included) is left for the next.
TEST_F(RESTTaskManagerTest, EachTransferOpensAConnectionOfItsOwn) {
    RESTTaskManager oneWorker(RESTTaskManager::Limits{.workersPerHost = 1});
    for (int i = 0; i < 3; ++i)
        Host(oneWorker).Get("/echo?n=" + std::to_string(i), {}, 0, results_.Collect("echo"));
    ASSERT_TRUE(results_.WaitFor(3));
    std::set<int> ports;
    for (const auto& request : StandinService::Requests("/echo"))
        ports.insert(request["peer_port"].get<int>());
    EXPECT_EQ(ports.size(), 3u);
}

TEST_F(RESTTaskManagerTest, HttpErrorsAreStatusesNotTransferFailures) {
    StandinService::AddRule({{"path", "/broken"}, {"status", 503}, {"body", "down"}});
    Host(manager_).Get("/broken", {}, 0, results_.Collect("broken"));
    ASSERT_TRUE(results_.WaitFor(1));
    const auto result = results_.Arrivals()[0].result;
    EXPECT_EQ(result.status, 503);
    EXPECT_EQ(result.body, "down");
    EXPECT_EQ(result.error, "");
}

TEST_F(RESTTaskManagerTest, RedirectsAreFollowedToTheFinalStatus) {
    StandinService::AddRule({{"path", "/moved"}, {"redirect", "/blob/7"}});
    Host(manager_).Get("/moved", {}, 0, results_.Collect("moved"));
    ASSERT_TRUE(results_.WaitFor(1));
    EXPECT_EQ(results_.Arrivals()[0].result.status, 200);
    EXPECT_EQ(results_.Arrivals()[0].result.body, StandinService::BlobBytes(0, 7));
}

// Service calls carry the sid, the uid and tokens: a redirect must not hand them to
// another origin, whatever its status keeps of the request.
TEST_F(RESTTaskManagerTest, RedirectsStayOnTheSchemeHostAndPortTheyStartedFrom) {
    std::string otherHost = StandinService::BaseUrl();
    otherHost.replace(otherHost.find("127.0.0.1"), 9, "localhost");
    const std::string leftOrigin = utility::rest::kRedirectLeftOriginError;
    struct Case {
        const char* name;
        std::string target;
        int redirectStatus;
        std::string error;  // empty when the redirect is followed
    };
    const Case cases[] = {
        {"same origin", StandinService::BaseUrl() + "/echo", 307, ""},
        {"relative", "/echo", 302, ""},
        {"another host", otherHost + "/echo", 307, leftOrigin},
        {"another host, 302", otherHost + "/echo", 302, leftOrigin},
        {"another port", StandinService::WebBaseUrl() + "/echo", 307, leftOrigin},
        {"another scheme", StandinService::PlainBaseUrl() + "/echo", 307,
         curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)},
    };
    size_t answered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinService::Reset();
        StandinService::AddRule({{"path", "/moved"}, {"redirect", c.target}, {"redirect_status", c.redirectStatus}});
        auto host = Host(manager_);
        host.SetHeader("device_id", "PC,PC,PC,sid-1");
        host.Post("/moved", R"({"token":"t-1"})", {{"Uid", "10086"}}, 0, results_.Collect(c.name));
        ASSERT_TRUE(results_.WaitFor(++answered));
        const auto result = results_.Arrivals().back().result;
        const auto arrived = StandinService::Requests("/echo");
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.status, c.error.empty() ? 200 : -1);
        EXPECT_EQ(arrived.size(), c.error.empty() ? 1u : 0u) << arrived.dump();
    }
}

// Answers are parsed whole; one of tens of megabytes would end the 32-bit program. What
// arrived before the refusal stays in the body, as with any failed transfer.
TEST_F(RESTTaskManagerTest, AnAnswerOfSixtyMegabytesFailsCleanly) {
    Host(manager_).Get("/blob/60000000", {}, 0, results_.Collect("large"));
    ASSERT_TRUE(results_.WaitFor(1));
    const auto result = results_.Arrivals()[0].result;
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.error, "answer larger than " + std::to_string(utility::rest::kMaxAnswerBytes) + " bytes");
    EXPECT_LE(result.body.size(), utility::rest::kMaxAnswerBytes);
    EXPECT_TRUE(result.body == StandinService::BlobBytes(0, result.body.size())) << "not the answer's first bytes";
}

// The limit is the request's own: a larger one lets a larger answer through whole.
TEST_F(RESTTaskManagerTest, ARequestMaySetALargerAnswerLimit) {
    constexpr size_t kNineMiB = 9 * 1024 * 1024;
    const std::string path = "/blob/" + std::to_string(kNineMiB);
    Host(manager_).Get(path, {}, 0, results_.Collect("default"));
    Host(manager_).Get(path, {{"X-Limit", "larger"}}, 0, results_.Collect("larger"), 2 * kNineMiB);
    ASSERT_TRUE(results_.WaitFor(2));
    for (const auto& arrival : results_.Arrivals()) {
        SCOPED_TRACE(arrival.label);
        const bool larger = arrival.label == "larger";
        EXPECT_EQ(arrival.result.status, larger ? 200 : -1);
        EXPECT_EQ(arrival.result.body.size() == kNineMiB, larger);
    }
}

// A transfer that fails part-way hands on the part of the body that arrived.
TEST_F(RESTTaskManagerTest, AFailedTransferKeepsWhatArrived) {
    RESTTaskManager quick(RESTTaskManager::Limits{.totalTimeout = std::chrono::milliseconds(1000)});
    StandinService::AddRule({{"path", "/blob/5000"}, {"stream", {{"chunk", 1000}, {"hold", "cut"}}}});
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { StandinService::Release("cut"); }
    } releaseTheServer;
    Host(quick).Get("/blob/5000", {}, 0, results_.Collect("cut"));
    ASSERT_TRUE(results_.WaitFor(1));
    const auto result = results_.Arrivals()[0].result;
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.error, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
    EXPECT_TRUE(result.body == StandinService::BlobBytes(0, 1000)) << result.body.size() << " bytes";
}

TEST_F(RESTTaskManagerTest, ACallbackThatThrowsLeavesItsWorkerServing) {
    RESTTaskManager oneWorker(RESTTaskManager::Limits{.workersPerHost = 1});
    auto host = Host(oneWorker);
    host.Get("/echo?first", {}, 0, [](const utility::RESTTaskResult&) { throw std::bad_alloc(); });
    host.Get("/echo?second", {}, 0, [](const utility::RESTTaskResult&) { throw 7; });
    host.Get("/echo?third", {}, 0, results_.Collect("third"));
    ASSERT_TRUE(results_.WaitFor(1));
    EXPECT_EQ(results_.Arrivals()[0].result.status, 200);
}

// Local builds give every service the one stand-in's base URL: the user centre's
// default headers, its sid among them, must not ride along on the others' requests.
TEST_F(RESTTaskManagerTest, DefaultHeadersReachOnlyTheClientThatSetThem) {
    manager_.ForHost(StandinService::BaseUrl(), "usercenter").SetHeader("device_id", "PC,PC,PC,sid-1");
    Host(manager_).Post("/echo?other", "", {}, 0, results_.Collect("other"));
    manager_.ForHost(StandinService::BaseUrl(), "usercenter").Post("/echo?own", "", {}, 0, results_.Collect("own"));
    ASSERT_TRUE(results_.WaitFor(2));
    for (const auto& arrival : results_.Arrivals()) {
        SCOPED_TRACE(arrival.label);
        const auto echoed = nlohmann::json::parse(arrival.result.body);
        EXPECT_EQ(HeaderValues(echoed, "device_id"),
                  arrival.label == "own" ? nlohmann::json({"PC,PC,PC,sid-1"}) : nlohmann::json::array());
    }
}

TEST_F(RESTTaskManagerTest, TasksOfOneHostAreTakenByPriorityThenQueueOrder) {
    RESTTaskManager oneWorker(RESTTaskManager::Limits{.workersPerHost = 1});
    StandinService::AddRule({{"path", "/busy"}, {"hold", "busy"}});
    auto host = Host(oneWorker);
    host.Get("/busy", {}, 0, results_.Collect("busy"));
    ASSERT_TRUE(StandinService::WaitForWaiting("busy", 1));
    host.Get("/echo?low", {}, 0, results_.Collect("low"));
    host.Get("/echo?first-high", {}, 100, results_.Collect("first-high"));
    host.Get("/echo?second-high", {}, 100, results_.Collect("second-high"));
    StandinService::Release("busy");
    ASSERT_TRUE(results_.WaitFor(4));
    EXPECT_THAT(results_.Labels(), ElementsAre("busy", "first-high", "second-high", "low"));
}

// A burst of requests starts workers while more wait than are in a transfer, up to four.
TEST_F(RESTTaskManagerTest, AHostRunsUpToFourTransfersAtOnce) {
    StandinService::AddRule({{"path", "/busy"}, {"hold", "busy"}});
    // Held transfers must outlast the waits below: one that timed out would free its worker.
    RESTTaskManager manager(RESTTaskManager::Limits{.totalTimeout = std::chrono::minutes(5)});
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { StandinService::Release("busy"); }
    } releaseBeforeTheManagerJoins;
    auto host = Host(manager);
    constexpr int kRequests = 8;
    for (int i = 0; i < kRequests; ++i)
        host.Get("/busy?" + std::to_string(i), {}, 0, results_.Collect("busy"));
    ASSERT_TRUE(StandinService::WaitForWaiting("busy", 4));
    EXPECT_EQ(StandinService::Requests("/busy").size(), 4u);
    StandinService::Release("busy");
    EXPECT_TRUE(results_.WaitFor(kRequests));
}

TEST_F(RESTTaskManagerTest, IdenticalRequestsInFlightShareOneTransferAndResult) {
    StandinService::AddRule({{"path", "/shared"}, {"hold", "shared"}});
    auto host = Host(manager_);
    const uint64_t first = host.Post("/shared", "same", {{"X-A", "1"}}, 0, results_.Collect("first"));
    ASSERT_TRUE(StandinService::WaitForWaiting("shared", 1));
    const uint64_t second = host.Post("/shared", "same", {{"X-A", "1"}}, 50, results_.Collect("second"));
    const uint64_t different = host.Post("/shared", "other", {{"X-A", "1"}}, 0, results_.Collect("other"));
    EXPECT_EQ(second, first);
    EXPECT_NE(different, first);
    StandinService::Release("shared");
    ASSERT_TRUE(results_.WaitFor(3));

    auto arrivals = results_.Arrivals();
    std::erase_if(arrivals, [](const auto& a) { return a.label == "other"; });
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].label, "first");
    EXPECT_EQ(arrivals[1].label, "second");
    EXPECT_EQ(arrivals[1].result.taskId, first);
    EXPECT_EQ(arrivals[1].result.body, arrivals[0].result.body);
    EXPECT_EQ(StandinService::Requests("/shared").size(), 2u) << "one for 'same', one for 'other'";
}

TEST_F(RESTTaskManagerTest, TheSameRequestAfterItsAnswerBeganMakesANewTransfer) {
    auto host = Host(manager_);
    std::promise<uint64_t> repeatedId;
    host.Get("/echo", {}, 0, [&](const utility::RESTTaskResult&) {
        repeatedId.set_value(host.Get("/echo", {}, 0, results_.Collect("again")));
    });
    auto future = repeatedId.get_future();
    ASSERT_EQ(future.wait_for(tarnvex::test::kPatience), std::future_status::ready);
    ASSERT_TRUE(results_.WaitFor(1));
    EXPECT_EQ(future.get(), 2u);
    EXPECT_EQ(results_.Arrivals()[0].result.taskId, 2u);
    EXPECT_EQ(StandinService::Requests("/echo").size(), 2u);
}

TEST_F(RESTTaskManagerTest, TimeOutsEndTransfersWithoutStatus) {
    RESTTaskManager quick(RESTTaskManager::Limits{.connectTimeout = std::chrono::milliseconds(300),
                                                  .totalTimeout = std::chrono::milliseconds(1000)});
    StandinService::AddRule({{"path", "/slow"}, {"hold", "slow"}});
    quick.ForHost(StandinService::StallingBaseUrl()).Get("/echo", {}, 0, results_.Collect("connect"));
    quick.ForHost(StandinService::BaseUrl()).Get("/slow", {}, 0, results_.Collect("total"));
    ASSERT_TRUE(results_.WaitFor(2));
    for (const auto& arrival : results_.Arrivals()) {
        SCOPED_TRACE(arrival.label);
        EXPECT_EQ(arrival.result.status, -1);
        EXPECT_EQ(arrival.result.error, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
    }
}

TEST_F(RESTTaskManagerTest, AServerCertifiedByAnotherCaIsRefused) {
    manager_.ForHost(StandinService::ForeignBaseUrl()).Get("/echo", {}, 0, results_.Collect("foreign"));
    ASSERT_TRUE(results_.WaitFor(1));
    EXPECT_EQ(results_.Arrivals()[0].result.status, -1);
    EXPECT_EQ(results_.Arrivals()[0].result.error, curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION));
    EXPECT_TRUE(StandinService::Requests().empty());
}

class RESTTaskManagerBundleTest : public RESTTaskManagerTest, public testing::WithParamInterface<int> {};

TEST_P(RESTTaskManagerBundleTest, WithoutAUsableBundleNothingIsSent) {
    manager_.SetCAFromResource(GetParam());
    Host(manager_).Get("/echo", {}, 0, results_.Collect("refused"));
    ASSERT_TRUE(results_.WaitFor(1));
    EXPECT_EQ(results_.Arrivals()[0].result.status, -1);
    EXPECT_EQ(results_.Arrivals()[0].result.error, utility::CaBundle::kMissingBundleError);
    EXPECT_TRUE(StandinService::Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(MissingOrUnreadable,
                         RESTTaskManagerBundleTest,
                         testing::Values(kMissingResource, kResourceWithoutCertificate));

TEST_F(RESTTaskManagerTest, TheBundleResourceIsTrusted) {
    utility::CaBundle::Clear();
    manager_.SetCAFromResource(TARNVEX_CA_BUNDLE_RESOURCE_ID);
    Host(manager_).Get("/echo", {}, 0, results_.Collect("trusted"));
    ASSERT_TRUE(results_.WaitFor(1));
    EXPECT_EQ(results_.Arrivals()[0].result.status, 200);
}

// Transfers that start while the bundle is being loaded again must still find one.
TEST_F(RESTTaskManagerTest, ReloadingTheBundleNeverLeavesTransfersWithoutOne) {
    std::atomic<bool> watching{false};
    std::atomic<bool> reloading{true};
    std::atomic<int> withoutBundle{0};
    std::thread transfers([&] {
        watching = true;
        while (reloading) {
            if (!utility::CaBundle::Current()) ++withoutBundle;
        }
    });
    while (!watching)
        std::this_thread::yield();
    for (int i = 0; i < 1000; ++i)
        manager_.SetCAFromResource(TARNVEX_CA_BUNDLE_RESOURCE_ID);
    reloading = false;
    transfers.join();
    EXPECT_EQ(withoutBundle, 0);
}

TEST(RESTTaskManagerHandleTest, AHandleWithoutManagerQueuesNothing) {
    RESTTaskManager::HostHandle handle;
    bool called = false;
    EXPECT_EQ(handle.Get("/x", {}, 0, [&](const utility::RESTTaskResult&) { called = true; }), 0u);
    EXPECT_EQ(handle.Post("/x", "", {}, 0, [&](const utility::RESTTaskResult&) { called = true; }), 0u);
    handle.SetHeader("A", "B");
    EXPECT_FALSE(called);
}

}  // namespace
