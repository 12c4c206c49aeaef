// The recommended, search and my-games models against the stand-in service, whose
// categories hold 65 and 60 games.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/local_game_model.h"
#include "library/my_game_model.h"
#include "library/recent_game_model.h"
#include "library/recommend_game_model.h"
#include "library/search_game_model.h"
#include "tests/library/library_fakes.h"
#include "tests/support/programs/standin_service.h"

namespace Tarnvex::test {
namespace {

using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;
using testing::ElementsAre;

// The business client, with a count of the answers it has delivered.
class CountingBusiness : public LibraryBusiness {
public:
    explicit CountingBusiness(LibraryBusiness& inner) : inner_(inner) {}

    void GetGameRecommendAdvertList(korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) override {
        inner_.GetGameRecommendAdvertList(Counted(std::move(callback)));
    }
    void GetRecommendGameTotal(korvane::BizCallback<korvane::ResponseViewRecommendGameCountPcVo> callback) override {
        inner_.GetRecommendGameTotal(Counted(std::move(callback)));
    }
    void GetRecommendCategories(
        korvane::BizCallback<korvane::ResponseViewListGamePcRecommendCategoryPairVo> callback) override {
        inner_.GetRecommendCategories(Counted(std::move(callback)));
    }
    void GetRecommendCategoryGames(const korvane::RecommendCategoryGamesDto& dto,
                                   korvane::BizCallback<korvane::ResponseViewPageVoGameListPcVo> callback) override {
        inner_.GetRecommendCategoryGames(dto, Counted(std::move(callback)));
    }
    void GetTrendingSearch(korvane::BizCallback<korvane::ResponseViewTrendingSearchVo> callback) override {
        inner_.GetTrendingSearch(Counted(std::move(callback)));
    }
    void SearchMore(const korvane::SearchMoreDto& dto,
                    korvane::BizCallback<korvane::ResponseViewPageVoGameListPcVo> callback) override {
        inner_.SearchMore(dto, Counted(std::move(callback)));
    }
    void GetPcGameDetailBatch(const std::vector<int32_t>& gameIds,
                              korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) override {
        inner_.GetPcGameDetailBatch(gameIds, Counted(std::move(callback)));
    }

    int answers = 0;

private:
    template <typename Response>
    korvane::BizCallback<Response> Counted(korvane::BizCallback<Response> callback) {
        return [this, callback](bool ok, const Response& response, const std::string& error) {
            EXPECT_TRUE(ok) << error;
            callback(ok, response, error);
            ++answers;
        };
    }

    LibraryBusiness& inner_;
};

class StandinModelsTest : public tarnvex::test::StandinServiceTest, protected LibraryHarness {
protected:
    StandinModelsTest() { services_.business = &counting_; }

    // Waits for the count of answers, then for the UI-thread work they posted.
    void WaitForAnswers(int count) {
        ASSERT_TRUE(PumpMessagesUntil([&] { return counting_.answers >= count; })) << counting_.answers;
        RunPostedTasks();
    }
    // The (category, page) of every page request the service received.
    static std::vector<std::pair<int, int>> PageRequests(int category) {
        std::vector<std::pair<int, int>> pages;
        for (const auto& request : StandinService::Requests("/api/pcGame/getRecommendCategoryGames")) {
            const auto body = nlohmann::json::parse(request["body"].get<std::string>());
            if (body["categoryId"] == category) pages.emplace_back(category, body["pageDto"]["current"].get<int>());
        }
        return pages;
    }

    CountingBusiness counting_{*LibraryServices::Registered().business};
};

TEST_F(StandinModelsTest, CategoriesOf65And60GamesTakeThreePagesEach) {
    RecentGameModel recent(services_);
    LocalGameModel local(services_, recent);
    RecommendGameModel model(services_, recent, local);
    model.FetchAll();
    // The total, the categories and page 1 of each of the eight categories.
    WaitForAnswers(10);
    EXPECT_EQ(model.GetCategories().size(), 8u);
    EXPECT_EQ(model.GetTotal(), 37);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::vector<FakeTimers::Armed*> waiting = timers_.Waiting();
        ASSERT_EQ(waiting.size(), 2u);
        for (const FakeTimers::Armed* timer : waiting)
            EXPECT_EQ(timer->delayMs, 1200u);
        timers_.FireAll();
        WaitForAnswers(12 + 2 * round);
    }
    EXPECT_TRUE(timers_.Waiting().empty());
    EXPECT_THAT(PageRequests(7), ElementsAre(std::pair(7, 1), std::pair(7, 2), std::pair(7, 3)));
    EXPECT_THAT(PageRequests(8), ElementsAre(std::pair(8, 1), std::pair(8, 2), std::pair(8, 3)));
    EXPECT_THAT(PageRequests(1), ElementsAre(std::pair(1, 1)));
    model.SelectCategory(7);
    EXPECT_EQ(model.GetItemCount(), 65);
    model.SelectCategory(8);
    EXPECT_EQ(model.GetItemCount(), 60);
    EXPECT_EQ(model.GetItemInfoAt(59).detail.id, model.GetItemInfoAt(59).internalId) << "merged into the list";
}

TEST_F(StandinModelsTest, SearchesAndTrending) {
    RecentGameModel recent(services_);
    SearchGameModel model(services_, recent);
    bool applied = false;
    model.SearchAllPages(L"a", [&](bool ok) { applied = ok; });
    ASSERT_TRUE(PumpMessagesUntil([&] { return applied; }));
    EXPECT_EQ(model.GetItemCount(), 33);
    EXPECT_EQ(StandinService::Requests("/api/pcGame/searchMore").size(), 2u);

    struct Case {
        const wchar_t* keyword;
        size_t shown;
        bool hasMore;
    };
    for (const Case& c : {Case{L"a", 5, true}, Case{L"the", 2, false}}) {
        applied = false;
        model.SearchFirstPage(c.keyword, [&](bool ok) { applied = ok; });
        ASSERT_TRUE(PumpMessagesUntil([&] { return applied; }));
        EXPECT_EQ(model.GetSearchResults().size(), c.shown);
        EXPECT_EQ(model.HasMoreResults(), c.hasMore);
    }

    applied = false;
    model.FetchTrendingSearch([&](bool ok) { applied = ok; });
    ASSERT_TRUE(PumpMessagesUntil([&] { return applied; }));
    EXPECT_EQ(model.GetTrendingList().size(), 10u);
    EXPECT_THAT(model.GetBuiltInSearchGames(), ElementsAre(1003, 1001, 1004, 1019, 1030));
    EXPECT_FALSE(model.GetBuiltInSearchName(1001).empty());
    EXPECT_EQ(StandinService::Requests("/api/pcGame/detail/batch").size(), 1u);
    EXPECT_FALSE(model.BuildGameInfoById(1022).detail.gameName.empty());
}

TEST_F(StandinModelsTest, ActivateGameByIdThroughTheDetailRequest) {
    RecordPrompts();
    users_.current.uid = L"1";
    users_.current.sign = L"s";
    RecentGameModel recent(services_);
    SearchGameModel model(services_, recent);
    EXPECT_TRUE(model.ActivateGameById(1001));
    // The game asks for its region.
    ASSERT_TRUE(PumpMessagesUntil([&] { return !dialogs_.nodeSelections.empty(); }));
    EXPECT_EQ(dialogs_.nodeSelections[0].game.detail.regionRequired, 1);
    const korvane::AccelerationServerVo first = dialogs_.nodeSelections[0].game.detail.accelerationServerVos.at(0);
    dialogs_.nodeSelections[0].callback(true, {first.regionId, first.regionName, first.regionCode, {}});
    ASSERT_EQ(acceleration_.starts.size(), 1u);
    EXPECT_EQ(acceleration_.starts[0].game.internalId, 1001);
    EXPECT_EQ(acceleration_.starts[0].region.regionCode, L"AS");
    EXPECT_EQ(StandinService::Requests("/api/pcGame/detail/batch").size(), 1u);
}

TEST_F(StandinModelsTest, MyGamesTakeTheServersRecommendations) {
    RecentGameModel recent(services_);
    LocalGameModel local(services_, recent);
    MyGameModel model(services_, recent, local);
    FakeGrid grid;
    model.BindGrid(&grid);
    ASSERT_EQ(timers_.Waiting().size(), 1u);
    timers_.FireAll();
    WaitForAnswers(1);
    EXPECT_GT(grid.cells.size(), 0u);
    EXPECT_EQ(grid.Item(0)->info.source, GameInfo::kServerRecommendations);
}

}  // namespace
}  // namespace Tarnvex::test
