// Search: trending games, the drop-down, the paged full search and starting a game by id.

#include "library/search_game_model.h"

#include <cstdint>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/recent_game_model.h"
#include "tests/library/library_fakes.h"
#include "tests/support/fakes/log_capture.h"

namespace Tarnvex::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

korvane::SearchGameVo SearchEntry(int32_t id, const std::wstring& name, const std::wstring& english) {
    korvane::SearchGameVo entry;
    entry.id = id;
    entry.gameName = name;
    entry.englishName = english;
    return entry;
}

korvane::ResponseViewPageVoGameListPcVo Results(int32_t firstId, int32_t count, int64_t total) {
    korvane::ResponseViewPageVoGameListPcVo reply;
    for (int32_t i = 0; i < count; ++i)
        reply.data.records.push_back(CatalogueGame(firstId + i));
    reply.data.total = total;
    return reply;
}

// Where a callback's answer lands; empty while it has not run.
struct Outcome {
    std::optional<bool> applied;
    SearchGameModel::Callback Callback() {
        return [this](bool value) { applied = value; };
    }
};

class SearchTest : public LibraryTest {
protected:
    void AnswerSearch(bool ok, const korvane::ResponseViewPageVoGameListPcVo& reply) {
        FakeBusiness::Answer(business_.searches, ok, reply);
        RunPostedTasks();
    }

    RecentGameModel recent_{services_};
    SearchGameModel model_{services_, recent_};
    FakeGrid grid_;
};

TEST_F(SearchTest, TrendingKeepsTenAndAsksDetailsOnce) {
    korvane::ResponseViewTrendingSearchVo reply;
    for (int32_t id = 1; id <= 12; ++id)
        reply.data.allSearchGames.push_back(SearchEntry(id, L"", L""));
    reply.data.allSearchGames.push_back(SearchEntry(0, L"zero", L""));
    reply.data.builtInSearchGames = {SearchEntry(3, L"Three", L"3"), SearchEntry(20, L"", L"Twenty"),
                                     SearchEntry(21, L"", L""), SearchEntry(-1, L"minus", L"")};
    Outcome outcome;
    model_.FetchTrendingSearch(outcome.Callback());
    FakeBusiness::Answer(business_.trending, true, reply);
    ASSERT_EQ(business_.detailRequests.size(), 1u);
    EXPECT_THAT(business_.detailRequests[0], ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21));
    korvane::ResponseViewListGameListPcVo details;
    details.data = {CatalogueGame(20, L"Twenty game")};
    FakeBusiness::Answer(business_.details, true, details);
    RunPostedTasks();

    EXPECT_EQ(outcome.applied, true);
    EXPECT_THAT(model_.GetTrendingList(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_THAT(model_.GetBuiltInSearchGames(), ElementsAre(3, 20, 21));
    EXPECT_EQ(model_.GetBuiltInSearchName(3), L"Three");
    EXPECT_EQ(model_.GetBuiltInSearchName(20), L"Twenty");
    EXPECT_EQ(model_.GetBuiltInSearchName(21), L"");
    EXPECT_EQ(model_.BuildGameInfoById(20).detail.gameName, L"Twenty game");
}

TEST_F(SearchTest, TrendingFailures) {
    Outcome failed;
    model_.FetchTrendingSearch(failed.Callback());
    FakeBusiness::Answer(business_.trending, false, korvane::ResponseViewTrendingSearchVo());
    RunPostedTasks();
    EXPECT_EQ(failed.applied, false);

    // Failed details still apply the lists.
    Outcome applied;
    model_.FetchTrendingSearch(applied.Callback());
    korvane::ResponseViewTrendingSearchVo reply;
    reply.data.allSearchGames = {SearchEntry(5, L"Five", L"")};
    FakeBusiness::Answer(business_.trending, true, reply);
    FakeBusiness::Answer(business_.details, false, korvane::ResponseViewListGameListPcVo());
    RunPostedTasks();
    EXPECT_EQ(applied.applied, true);
    EXPECT_THAT(model_.GetTrendingList(), ElementsAre(5));
    EXPECT_EQ(model_.BuildGameInfoById(5).detail.id, 0);
}

TEST_F(SearchTest, DropDownResults) {
    struct Case {
        int32_t records;
        int64_t total;
        size_t shown;
        bool hasMore;
    };
    for (const Case& c : {Case{5, 5, 5, false}, Case{6, 6, 5, true}, Case{3, 40, 3, true}}) {
        SCOPED_TRACE(c.total);
        Outcome outcome;
        model_.SearchFirstPage(L"ab", outcome.Callback());
        EXPECT_EQ(business_.searchRequests.back().pageDto.current, 1);
        EXPECT_EQ(business_.searchRequests.back().pageDto.size, 20);
        AnswerSearch(true, Results(1, c.records, c.total));
        EXPECT_EQ(outcome.applied, true);
        EXPECT_EQ(model_.GetSearchResults().size(), c.shown);
        EXPECT_EQ(model_.HasMoreResults(), c.hasMore);
        EXPECT_EQ(model_.GetKeyword(), L"ab");
    }
    Outcome cleared;
    model_.SearchFirstPage(L"", cleared.Callback());
    EXPECT_EQ(cleared.applied, true) << "at once";
    EXPECT_THAT(model_.GetSearchResults(), IsEmpty());
    EXPECT_FALSE(model_.HasMoreResults());
    EXPECT_EQ(model_.GetKeyword(), L"ab");
}

TEST_F(SearchTest, AFullSearchEndsAtItsTotalOrOnAnEmptyPage) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int64_t>> pages;  // records, total
        size_t results;
    };
    const Case cases[] = {
        {"a total of 60 stops after page 2", {{30, 60}, {30, 60}}, 60},
        {"an empty page stops the search", {{30, 100}, {0, 100}}, 30},
        {"a short last page", {{30, 31}, {1, 31}}, 31},
    };
    model_.BindGrid(&grid_);
    RunPostedTasks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        business_.searchRequests.clear();
        Outcome outcome;
        std::vector<int32_t> told;
        model_.AddListener(L"t", [&](int32_t n) { told.push_back(n); });
        model_.SearchAllPages(L"game", outcome.Callback());
        int32_t first = 1;
        for (const auto& [records, total] : c.pages) {
            AnswerSearch(true, Results(first, records, total));
            first += records;
        }
        EXPECT_TRUE(business_.searches.empty()) << "no further page";
        ASSERT_EQ(business_.searchRequests.size(), c.pages.size());
        EXPECT_EQ(business_.searchRequests[1].pageDto.current, 2);
        EXPECT_EQ(business_.searchRequests[1].pageDto.size, 30);
        EXPECT_EQ(outcome.applied, true);
        EXPECT_EQ(model_.GetItemCount(), static_cast<int32_t>(c.results));
        EXPECT_EQ(grid_.cells.size(), c.results);
        EXPECT_THAT(told, ElementsAre(static_cast<int32_t>(c.results)));
        model_.RemoveListener(L"t");
    }
    EXPECT_EQ(model_.GetItemInfoAt(-1).internalId, 0);
    EXPECT_EQ(model_.GetItemInfoAt(model_.GetItemCount()).internalId, 0);

    Outcome cleared;
    model_.SearchAllPages(L"", cleared.Callback());
    EXPECT_EQ(cleared.applied, true);
    EXPECT_THAT(grid_.cells, IsEmpty());
}

TEST_F(SearchTest, AFullSearchAsksForAtMostItsPageLimitWhateverTotalIsClaimed) {
    for (const int64_t total : {int64_t{1} << 40, int64_t{INT32_MAX}, int64_t{INT64_MAX}}) {
        SCOPED_TRACE(total);
        business_.searchRequests.clear();
        tarnvex::test::LogCapture log;
        Outcome outcome;
        model_.SearchAllPages(L"game", outcome.Callback());
        // One more answer than the limit, so that a search without one shows as a pending page.
        for (int32_t page = 0; page <= SearchGameModel::kMaxResultPages && !business_.searches.empty(); ++page)
            AnswerSearch(true, Results(1 + page * 30, 30, total));
        EXPECT_TRUE(business_.searches.empty()) << "no further page";
        ASSERT_EQ(business_.searchRequests.size(), static_cast<size_t>(SearchGameModel::kMaxResultPages));
        EXPECT_EQ(business_.searchRequests.back().pageDto.current, SearchGameModel::kMaxResultPages);
        EXPECT_EQ(outcome.applied, true);
        EXPECT_EQ(model_.GetItemCount(), SearchGameModel::kMaxResultPages * 30);
        EXPECT_TRUE(log.contains(L"SearchGameModel: full search stopped after 100 pages of a claimed " +
                                 std::to_wstring(total) + L" results"));
    }
}

TEST_F(SearchTest, AFailedPageFailsTheWholeSearch) {
    model_.SearchAllPages(L"game", nullptr);
    AnswerSearch(true, Results(1, 30, 35));
    Outcome outcome;
    model_.SearchAllPages(L"other", outcome.Callback());
    AnswerSearch(true, Results(40, 30, 60));  // the first search's page 2: stale
    AnswerSearch(false, korvane::ResponseViewPageVoGameListPcVo());
    EXPECT_EQ(outcome.applied, false);
    EXPECT_EQ(model_.GetItemCount(), 0);
}

TEST_F(SearchTest, ASupersededDropDownNeverAnswers) {
    Outcome dropDown, full;
    model_.SearchFirstPage(L"a", dropDown.Callback());
    model_.SearchAllPages(L"ab", full.Callback());
    AnswerSearch(true, Results(1, 3, 3));
    EXPECT_FALSE(dropDown.applied.has_value());
    EXPECT_THAT(model_.GetSearchResults(), IsEmpty());
    AnswerSearch(true, Results(7, 2, 2));
    EXPECT_EQ(full.applied, true);
    EXPECT_EQ(model_.GetKeyword(), L"ab");

    Outcome cancelled;
    model_.FetchTrendingSearch(cancelled.Callback());
    model_.CancelAllRequests();
    FakeBusiness::Answer(business_.trending, false, korvane::ResponseViewTrendingSearchVo());
    RunPostedTasks();
    EXPECT_FALSE(cancelled.applied.has_value());
}

// The main window cancels everything as it goes: a keyword search already on its way is
// dropped as well as the trending fetch, whether its reply succeeds or fails.
TEST_F(SearchTest, CancellingAllDropsKeywordSearchesInFlight) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        Outcome dropDown, full;
        model_.SearchFirstPage(L"a", dropDown.Callback());
        model_.CancelAllRequests();
        AnswerSearch(ok, Results(1, 3, 3));
        EXPECT_FALSE(dropDown.applied.has_value());
        EXPECT_THAT(model_.GetSearchResults(), IsEmpty());

        model_.SearchAllPages(L"ab", full.Callback());
        model_.CancelAllRequests();
        AnswerSearch(ok, Results(7, 2, 2));
        EXPECT_FALSE(full.applied.has_value());
        EXPECT_EQ(model_.GetItemCount(), 0);
        EXPECT_EQ(model_.GetKeyword(), L"");
        EXPECT_TRUE(business_.searches.empty());
    }
}

TEST_F(SearchTest, ActivateGameById) {
    RecordPrompts();
    users_.current.uid = L"1";
    users_.current.sign = L"s";
    EXPECT_FALSE(model_.ActivateGameById(0));
    EXPECT_TRUE(business_.detailRequests.empty());

    acceleration_.supported.SetGames({CatalogueGame(5)});
    EXPECT_TRUE(model_.ActivateGameById(5));
    RunPostedTasks();
    EXPECT_TRUE(business_.detailRequests.empty());
    ASSERT_EQ(acceleration_.starts.size(), 1u);
    EXPECT_THAT(mainFrameEvents_, ElementsAre(L"ShowHomeEvent"));
    EXPECT_EQ(recent_.GetItemInfoAt(0).internalId, 5);

    struct Case {
        const char* name;
        bool withStartup;
        size_t starts;
    };
    for (const Case& c : {Case{"a record without a start entry", false, 1}, Case{"a startable record", true, 2}}) {
        SCOPED_TRACE(c.name);
        const int32_t id = c.withStartup ? 9 : 8;
        EXPECT_TRUE(model_.ActivateGameById(id));
        ASSERT_EQ(business_.detailRequests.back(), std::vector<int32_t>{id});
        korvane::ResponseViewListGameListPcVo details;
        details.data = {CatalogueGame(id)};
        if (!c.withStartup) details.data[0].startup.clear();
        FakeBusiness::Answer(business_.details, true, details);
        RunPostedTasks();
        EXPECT_EQ(acceleration_.starts.size(), c.starts);
    }
}

}  // namespace
}  // namespace Tarnvex::test
