#include <atomic>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/api_endpoints.h"
#include "foundation/crypto/md5.h"
#include "foundation/net/file_downloader.h"
#include "foundation/strings/strings.h"
#include "tests/api/biz_client_fixture.h"
#include "tests/api/fake_app_services.h"
#include "tests/support/message_pump.h"
#include "tests/support/nested_json.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using json = nlohmann::json;
using tarnvex::test::StandinService;
using test::Delivery;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

constexpr char kDefaultFeedbackBody[] =
    R"({"contactInformationType":0,"createTime":"","description":"","feedbackInlet":0,)"
    R"("feedbackPlatform":2,"feedbackProblemType":0,"gameName":"","imageVideoUrls":[],)"
    R"("isUploadLog":false,"logUrl":"","logsFile":"","officialFeedbackTime":"",)"
    R"("officialResolvedStatus":0,"packageName":"","phone":"","questionType":0,)"
    R"("replyStatus":0,"userFeedbackId":0,"userFeedbackTime":"","userId":"",)"
    R"("userName":"","userResolvedStatus":0})";

class BizOperationsTest : public test::BizClientTest {};

template <typename Record>
std::vector<int32_t> IdsOf(const std::vector<Record>& records) {
    std::vector<int32_t> ids;
    for (const Record& record : records)
        ids.push_back(record.id);
    return ids;
}

TEST_F(BizOperationsTest, GetAllPcGamesPostsAnEmptyBodyAndReadsTheCatalogue) {
    const auto d = Call<ResponseViewListGameListPcVo>([](auto callback) { return BizHelper::GetAllPcGames(callback); });
    ExpectRequest("/api/pcGame/all", "POST", "");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.response.code, 200);
    EXPECT_EQ(d.response.msg, L"success");
    EXPECT_GT(d.response.time, 0);
    ASSERT_GE(d.response.data.size(), 30u);
    const GameListPcVo& cs = d.response.data.front();
    EXPECT_EQ(cs.id, 1001);
    EXPECT_EQ(cs.gameName, L"\u53cd\u6050\u7cbe\u82f12");
    EXPECT_EQ(cs.packageId, L"730");
    EXPECT_EQ(cs.digitalDistribution, 2);
    EXPECT_EQ(cs.distributionType, 1);
    EXPECT_EQ(cs.accelerationServerVos.size(), 4u);
    EXPECT_EQ(cs.accelerationServerVos[0].regionName, L"\u4e9a\u670d");
    ASSERT_FALSE(cs.startup.empty());
    EXPECT_EQ(cs.startup[0].exePath, L"cs2.exe");
    EXPECT_EQ(cs.pcRegistry.registryRoot, L"HKEY_CURRENT_USER");
    EXPECT_THAT(cs.syncAcceleration, ElementsAre(100));
    EXPECT_THAT(cs.icon, StartsWith(L"https://"));
}

// An answer of `games` games, each padded to about a kilobyte.
std::string LargeGameList(int games) {
    json list = json::array();
    for (int id = 1; id <= games; ++id)
        list.push_back({{"id", id}, {"gameName", "game " + std::to_string(id)}, {"gameDesc", std::string(1100, 'x')}});
    return json{{"code", 200}, {"msg", "success"}, {"data", list}, {"time", 1}}.dump();
}

// The catalogue and the signature list grow with the service's games: answers past the
// default limit of 8 MiB are read whole, while other operations still refuse them.
TEST_F(BizOperationsTest, GameListsPastTheDefaultAnswerLimitAreRead) {
    constexpr int kGames = 9000;
    const std::string answer = LargeGameList(kGames);
    ASSERT_GT(answer.size(), 9u * 1024 * 1024);
    for (const char* path : {"/api/pcGame/all", "/api/pcGame/signature", "/api/advert/getGameRemandAdvertList"})
        StandinService::AddRule({{"path", path}, {"status", 200}, {"body", answer}});

    const auto catalogue =
        Call<ResponseViewListGameListPcVo>([](auto callback) { return BizHelper::GetAllPcGames(callback); });
    ASSERT_TRUE(catalogue.ok) << catalogue.error;
    ASSERT_EQ(catalogue.response.data.size(), static_cast<size_t>(kGames));
    EXPECT_EQ(catalogue.response.data.back().id, kGames);

    const auto signatures =
        Call<std::string>([](auto callback) { return BizHelper::GetAllPcGameSignatures(callback); });
    ASSERT_TRUE(signatures.ok) << signatures.error;
    EXPECT_EQ(json::parse(signatures.response).size(), static_cast<size_t>(kGames));

    const auto adverts = Call<ResponseViewListGameListPcVo>(
        [](auto callback) { return BizHelper::GetGameRecommendAdvertList(callback); });
    EXPECT_FALSE(adverts.ok);
    EXPECT_THAT(adverts.error, HasSubstr("answer larger than 8388608 bytes"));
}

TEST_F(BizOperationsTest, GetRecommendCategoryGamesSendsThePageAndReadsIt) {
    const RecommendCategoryGamesDto dto{2, PageDto{{}, 2, 4}};
    const auto d = Call<ResponseViewPageVoGameListPcVo>(
        [&](auto callback) { return BizHelper::GetRecommendCategoryGames(dto, callback); });
    ExpectRequest("/api/pcGame/getRecommendCategoryGames", "POST",
                  R"({"categoryId":2,"pageDto":{"current":2,"size":4,"sort":[]}})");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_THAT(IdsOf(d.response.data.records), ElementsAre(1009, 1015, 1025, 1027));
    EXPECT_EQ(d.response.data.current, 2);
    EXPECT_EQ(d.response.data.size, 4);
    EXPECT_EQ(d.response.data.total, 10);
    EXPECT_EQ(d.response.data.totalPage, 3);
}

TEST_F(BizOperationsTest, GetRecommendGameTotalIsAGet) {
    const auto d = Call<ResponseViewRecommendGameCountPcVo>(
        [](auto callback) { return BizHelper::GetRecommendGameTotal(callback); });
    ExpectRequest("/api/pcGame/recommendGameTotal", "GET", "");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.response.data.total, 37);
}

TEST_F(BizOperationsTest, GetRecommendCategoriesReadsThePairs) {
    const auto d = Call<ResponseViewListGamePcRecommendCategoryPairVo>(
        [](auto callback) { return BizHelper::GetRecommendCategories(callback); });
    ExpectRequest("/api/pcGame/recommendCategories", "GET", "");
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.response.data.size(), 8u);
    EXPECT_EQ(d.response.data[0].categoryId, 1);
    EXPECT_EQ(d.response.data[0].categoryName, L"\u70ed\u95e8\u7ade\u6280");
}

TEST_F(BizOperationsTest, GetAllPcGameSignaturesDeliversTheDataAsText) {
    const auto d = Call<std::string>([](auto callback) { return BizHelper::GetAllPcGameSignatures(callback); });
    ExpectRequest("/api/pcGame/signature", "POST", "");
    ASSERT_TRUE(d.ok) << d.error;
    const json signatures = json::parse(d.response);
    ASSERT_TRUE(signatures.is_array());
    EXPECT_GE(signatures.size(), 30u);
    EXPECT_EQ(signatures[0]["gameId"], 1001);
    EXPECT_EQ(signatures[0]["exeName"], "cs2.exe");
    EXPECT_EQ(d.response, signatures.dump());  // compact
}

TEST_F(BizOperationsTest, GetAccountInfoSendsUidAndTokenAtLowestPriority) {
    BizHelper::SetUidAndToken("10086", "tok-3f9a");
    const auto d = Call<ResponseViewAccountInfoVo>([](auto callback) { return BizHelper::GetAccountInfo(callback); });
    const json request = OnlyRequest("/api/account/getAccountInfo");
    EXPECT_EQ(request["method"], "GET");
    EXPECT_EQ(Header(request, "Uid"), "10086");
    EXPECT_EQ(Header(request, "Authorization"), "tok-3f9a");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.response.code, 200);
    EXPECT_EQ(d.response.data.nickname, L"\u5c0f\u84dd\u9cb8");
    EXPECT_EQ(d.response.data.memberState, 2);
    EXPECT_EQ(d.response.data.planType, 30);
    EXPECT_EQ(d.response.data.endTime, L"2027-11-01 00:00:00");
}

TEST_F(BizOperationsTest, BusinessFailuresArriveAsReadEnvelopes) {
    const auto d = Call<ResponseViewAccountInfoVo>([](auto callback) { return BizHelper::GetAccountInfo(callback); });
    EXPECT_EQ(Header(OnlyRequest("/api/account/getAccountInfo"), "Uid"), "<absent>");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.response.code, 401);
    EXPECT_EQ(d.response.msg, L"\u8bf7\u5148\u767b\u5f55");
    EXPECT_EQ(d.response.data.nickname, L"");
}

TEST_F(BizOperationsTest, RequestNewVersionReadsTheVersionRecord) {
    const auto d = Call<ResponseViewUpdateInfoVo>([](auto callback) { return BizHelper::RequestNewVersion(callback); });
    ExpectRequest("/api/start/pcVersion", "GET", "");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.response.data.latestVersion, L"1.2.26");
    EXPECT_EQ(d.response.data.hasNewVersion, UpdateInfoVo::kNewVersion);
    EXPECT_EQ(d.response.data.forceUpdate, 2);
    EXPECT_THAT(d.response.data.packageUrl, StartsWith(L"https://"));
    // The MD5 is the real one of the package the service offers (our installer).
    const tarnvex::test::TempFolder folder;
    const std::wstring package = folder.file(L"package.exe");
    ASSERT_TRUE(KvCurlDownloader().downloadFile(package, utility::wideToUtf8(d.response.data.packageUrl),
                                                std::make_shared<std::atomic<bool>>(false)));
    EXPECT_EQ(utility::utf8ToWide(utility::md5::fileHashHex(package)), d.response.data.packageMd5);
}

TEST_F(BizOperationsTest, GetStsTokenSendsTheFileAndReadsCredentials) {
    const StsTokenDto dto{L"tarnvex_logs.zip", 4294967296LL, L".zip"};
    const auto d = Call<ResponseViewAliStsVo>([&](auto callback) { return BizHelper::GetStsToken(dto, callback); });
    ExpectRequest("/api/tools/stsToken", "POST",
                  R"({"fileName":"tarnvex_logs.zip","fileSize":4294967296,"fileType":".zip"})");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.response.data.accessKeyId, L"STS.NUx3kT9bQ2mLr7");
    EXPECT_FALSE(d.response.data.accessKeySecret.empty());
    EXPECT_FALSE(d.response.data.securityToken.empty());
    EXPECT_FALSE(d.response.data.expiration.empty());
    EXPECT_THAT(d.response.data.objectNamePrefix, StartsWith(L"feedback/pc/"));
}

TEST_F(BizOperationsTest, UserFeedBackAddSendsEveryMember) {
    const auto d = Call<ResponseViewMapStringObject>(
        [](auto callback) { return BizHelper::UserFeedBackAdd(UserFeedBackDto(), callback); });
    ExpectRequest("/api/userFeedBack/add", "POST", kDefaultFeedbackBody);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.response.code, 200);
    EXPECT_GT(d.response.data.userFeedbackId, 0);
}

TEST_F(BizOperationsTest, SearchMoreSendsTheKeywordAsRawUtf8) {
    const SearchMoreDto dto{L"\u6218", PageDto{{L"hot"}, 1, 20}};
    const auto d =
        Call<ResponseViewPageVoGameListPcVo>([&](auto callback) { return BizHelper::SearchMore(dto, callback); });
    ExpectRequest("/api/pcGame/searchMore", "POST",
                  "{\"keyword\":\"\xE6\x88\x98\",\"pageDto\":{\"current\":1,\"size\":20,"
                  "\"sort\":[\"hot\"]}}");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_THAT(IdsOf(d.response.data.records), ElementsAre(1014, 1025, 1034, 1038));
    EXPECT_EQ(d.response.data.total, 4);
}

TEST_F(BizOperationsTest, GetTrendingSearchReadsBothLists) {
    const auto d =
        Call<ResponseViewTrendingSearchVo>([](auto callback) { return BizHelper::GetTrendingSearch(callback); });
    ExpectRequest("/api/pcGame/trendingSearch", "GET", "");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_THAT(IdsOf(d.response.data.builtInSearchGames), ElementsAre(1003, 1001, 1004, 1019, 1030));
    EXPECT_EQ(d.response.data.allSearchGames.size(), 10u);
    EXPECT_EQ(d.response.data.allSearchGames[0].englishName, L"PUBG: BATTLEGROUNDS");
}

TEST_F(BizOperationsTest, AdvertListsCarryEveryJumpType) {
    const auto pop = Call<ResponseViewListAdvert>([](auto callback) { return BizHelper::GetPopAdvertList(callback); });
    const auto bubble =
        Call<ResponseViewListAdvert>([](auto callback) { return BizHelper::GetBubbleAdvertList(callback); });
    const auto banner =
        Call<ResponseViewListAdvert>([](auto callback) { return BizHelper::GetBannerAdvertList(callback); });
    ExpectRequest("/api/advert/getPopAdvertList", "POST", "");
    ExpectRequest("/api/advert/getBubbleAdvertList", "POST", "");
    ExpectRequest("/api/advert/getBannerAdvertList", "POST", "");
    ASSERT_TRUE(pop.ok && bubble.ok && banner.ok) << pop.error << bubble.error << banner.error;
    EXPECT_THAT(IdsOf(pop.response.data), ElementsAre(501, 502, 503));
    EXPECT_THAT(IdsOf(bubble.response.data), ElementsAre(601, 602));
    EXPECT_THAT(IdsOf(banner.response.data), ElementsAre(701, 702, 703, 704));
    const Advert& gameAdvert = pop.response.data[1];
    EXPECT_EQ(gameAdvert.jumpType, Advert::kJumpGame);
    EXPECT_EQ(gameAdvert.gameId, 1003);
    EXPECT_EQ(gameAdvert.popNum, 3);
    EXPECT_EQ(pop.response.data[0].jumpType, Advert::kJumpInternalPage);
    EXPECT_EQ(pop.response.data[2].jumpType, Advert::kJumpExternalLink);
    EXPECT_EQ(pop.response.data[2].jumpUrl, L"https://www.tarnvex.com/community");
    EXPECT_THAT(banner.response.data[0].cover, StartsWith(L"https://"));
}

TEST_F(BizOperationsTest, GetGameRecommendAdvertListReadsGames) {
    const auto d = Call<ResponseViewListGameListPcVo>(
        [](auto callback) { return BizHelper::GetGameRecommendAdvertList(callback); });
    ExpectRequest("/api/advert/getGameRemandAdvertList", "POST", "");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_THAT(IdsOf(d.response.data), ElementsAre(1042, 1016, 1015, 1005, 1022, 1019, 1030));
}

TEST_F(BizOperationsTest, GetPcGameDetailBatchSendsTheIdsAsAnArray) {
    const auto d = Call<ResponseViewListGameListPcVo>([](auto callback) {
        return BizHelper::GetPcGameDetailBatch({1003, 9, 1001}, callback);
    });
    ExpectRequest("/api/pcGame/detail/batch", "POST", "[1003,9,1001]");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_THAT(IdsOf(d.response.data), ElementsAre(1003, 1001));

    StandinService::Reset();
    const auto none =
        Call<ResponseViewListGameListPcVo>([](auto callback) { return BizHelper::GetPcGameDetailBatch({}, callback); });
    ExpectRequest("/api/pcGame/detail/batch", "POST", "[]");
    EXPECT_TRUE(none.ok) << none.error;
    EXPECT_TRUE(none.response.data.empty());
}

TEST_F(BizOperationsTest, GetMsgSlotListReadsMessages) {
    const auto d = Call<ResponseViewListMsg>([](auto callback) { return BizHelper::GetMsgSlotList(callback); });
    ExpectRequest("/api/msg/msgSlotList", "POST", "");
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_THAT(IdsOf(d.response.data), ElementsAre(9001, 9002, 9003));
    EXPECT_EQ(d.response.data[0].msgTitle, L"\u7cfb\u7edf\u7ef4\u62a4\u901a\u77e5");
    EXPECT_THAT(d.response.data[0].channelIds, ElementsAre(0, 12));
    EXPECT_EQ(d.response.data[1].readStatus, 2);
}

// Failures: each reaches the callback on the UI thread with a default record.

template <typename Response>
void ExpectDefault(const Delivery<Response>& d) {
    EXPECT_EQ(d.response.code, 0);
    EXPECT_EQ(d.response.msg, L"");
    EXPECT_EQ(d.response.time, 0);
}

TEST_F(BizOperationsTest, NoBusinessHostIsReportedLaterOnTheUiThread) {
    SetApiEnv(static_cast<ApiEnv>(3));
    auto late = std::make_shared<Delivery<ResponseViewListMsg>>();
    EXPECT_EQ(BizHelper::GetMsgSlotList(Into(late)), 0u);
    EXPECT_FALSE(late->called) << "must not be called before the UI thread pumps";
    EXPECT_EQ(BizHelper::GetMsgSlotList(nullptr), 0u);
    SetApiEnv(ApiEnv::Test);
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return late->called; }));
    EXPECT_EQ(late->threadId, ::GetCurrentThreadId());
    EXPECT_FALSE(late->ok);
    EXPECT_EQ(late->error, "biz host not configured");
    EXPECT_TRUE(late->response.data.empty());
    EXPECT_TRUE(StandinService::Requests().empty());
}

TEST_F(BizOperationsTest, HttpErrorLeavesTheBodyUnread) {
    StandinService::AddRule({{"path", "/api/pcGame/recommendGameTotal"}, {"status", 500}, {"body", R"({"code":200})"}});
    const auto d = Call<ResponseViewRecommendGameCountPcVo>(
        [](auto callback) { return BizHelper::GetRecommendGameTotal(callback); });
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, "http status 500");
    ExpectDefault(d);
}

TEST_F(BizOperationsTest, BodyThatIsNotJsonFailsWithTheParseError) {
    StandinService::AddRule({{"path", "/api/msg/msgSlotList"}, {"malformed", true}});
    const auto d = Call<ResponseViewListMsg>([](auto callback) { return BizHelper::GetMsgSlotList(callback); });
    EXPECT_FALSE(d.ok);
    EXPECT_THAT(d.error, StartsWith("[json.exception.parse_error"));
    ExpectDefault(d);
    EXPECT_TRUE(d.response.data.empty());
}

// Copying or writing out "data" recurses once per level: an answer nested far too
// deeply fails like any bad answer and leaves the host's workers serving.
TEST_F(BizOperationsTest, AnswersNestedTooDeeplyFailAndTheWorkersStay) {
    const std::string deep = tarnvex::test::NestedJson(20000);
    for (const std::string& body : {R"({"code":200,"data":)" + deep + "}", R"({"code":200,"data":")" + deep + "\"}"}) {
        StandinService::AddRule({{"path", "/api/pcGame/signature"}, {"status", 200}, {"body", body}, {"times", 1}});
        const auto d = Call<std::string>([](auto callback) { return BizHelper::GetAllPcGameSignatures(callback); });
        EXPECT_FALSE(d.ok);
        EXPECT_THAT(d.error, HasSubstr("nested deeper than 512 levels"));
    }
    // More answers than the host has workers.
    for (int i = 0; i < 5; ++i) {
        const auto d = Call<std::string>([](auto callback) { return BizHelper::GetAllPcGameSignatures(callback); });
        EXPECT_TRUE(d.ok) << d.error;
    }
}

// The only forced-update code of this program, so the check is not cooling down.
TEST_F(BizOperationsTest, ReaderThatThrowsGivesItsTextButItsCodeStillCounts) {
    test::ScopedUpdateChecker checker;
    StandinService::AddRule({{"path", "/api/account/getAccountInfo"},
                             {"status", 200},
                             {"body", R"({"code":3609,"msg":"upgrade","data":"","time":5})"}});
    const auto d = Call<ResponseViewAccountInfoVo>([](auto callback) { return BizHelper::GetAccountInfo(callback); });
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, "[json.exception.type_error.306] cannot use value() with string");
    ExpectDefault(d);
    // Posted before the callback, so it has run by now.
    EXPECT_EQ(checker.checks(), 1);
}

TEST_F(BizOperationsTest, SlowAnswerStillArrives) {
    StandinService::AddRule({{"path", "/api/pcGame/trendingSearch"}, {"delay_ms", 1500}});
    const auto d =
        Call<ResponseViewTrendingSearchVo>([](auto callback) { return BizHelper::GetTrendingSearch(callback); });
    EXPECT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.response.data.builtInSearchGames.size(), 5u);
}

TEST_F(BizOperationsTest, IdenticalCallsInFlightShareOneRequest) {
    StandinService::AddRule({{"path", "/api/pcGame/all"}, {"hold", "catalogue"}});
    auto first = std::make_shared<Delivery<ResponseViewListGameListPcVo>>();
    auto second = std::make_shared<Delivery<ResponseViewListGameListPcVo>>();
    const uint64_t firstId = BizHelper::GetAllPcGames(Into(first));
    const uint64_t secondId = BizHelper::GetAllPcGames(Into(second));
    EXPECT_EQ(firstId, secondId);
    ASSERT_TRUE(StandinService::WaitForWaiting("catalogue", 1));
    StandinService::Release("catalogue");
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return first->called && second->called; }));
    EXPECT_TRUE(first->ok && second->ok);
    EXPECT_EQ(first->response.data.size(), second->response.data.size());
    EXPECT_EQ(StandinService::Requests("/api/pcGame/all").size(), 1u);
}

TEST_F(BizOperationsTest, PriorityDecidesTheOrderOnABusyHost) {
    // Four blockers hold the host's four workers at their own gates; four more wait
    // in the queue ahead of the operations under test.
    constexpr int kWorkers = 4;
    for (int gate = 1; gate <= kWorkers; ++gate) {
        StandinService::AddRule(
            {{"path", "/api/pcGame/detail/batch"}, {"hold", "worker" + std::to_string(gate)}, {"times", 1}});
    }
    for (int32_t id = 1; id <= 2 * kWorkers; ++id)
        BizHelper::GetPcGameDetailBatch({id}, [](bool, const auto&, const std::string&) {});
    for (int gate = 1; gate <= kWorkers; ++gate)
        ASSERT_TRUE(StandinService::WaitForWaiting("worker" + std::to_string(gate), 1));

    auto account = std::make_shared<Delivery<ResponseViewAccountInfoVo>>();
    BizHelper::GetAccountInfo(Into(account));
    BizHelper::GetStsToken(StsTokenDto{L"a.zip", 1, L".zip"}, nullptr);
    BizHelper::UserFeedBackAdd(UserFeedBackDto(), nullptr);
    BizHelper::GetAllPcGames(nullptr);
    BizHelper::GetMsgSlotList(nullptr);

    // One freed worker drains the queue alone, so arrivals follow its order.
    StandinService::Release("worker1");
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return account->called; }));
    std::vector<std::string> order;
    for (const json& request : StandinService::Requests()) {
        const std::string path = request["path"];
        if (path != "/api/pcGame/detail/batch") order.push_back(path);
    }
    EXPECT_THAT(order, ElementsAre("/api/pcGame/all", "/api/msg/msgSlotList", "/api/userFeedBack/add",
                                   "/api/tools/stsToken", "/api/account/getAccountInfo"));
}

}  // namespace
}  // namespace korvane
