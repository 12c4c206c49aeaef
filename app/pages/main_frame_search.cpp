/*
 * The program's MainFrameSearch: each call goes to the SearchGameModel singleton, and callbacks
 * are moved into the model unchanged. Some names differ from the model's own. Carousel ids and
 * names come from its built-in search games, dropdown ids from its search results, and the result
 * count from its item count. Only NowNanoseconds reads the steady clock instead. One instance is
 * created on first use and never freed.
 */
#include "app/pages/main_frame_search.h"

#include <chrono>

#include "library/search_game_model.h"

namespace {

class ProgramSearch final : public MainFrameSearch {
public:
    void FetchTrending(Callback callback) override { model().FetchTrendingSearch(std::move(callback)); }
    void SearchFirstPage(const std::wstring& keyword, Callback callback) override {
        model().SearchFirstPage(keyword, std::move(callback));
    }
    void SearchAllPages(const std::wstring& keyword, Callback callback) override {
        model().SearchAllPages(keyword, std::move(callback));
    }
    void CancelKeywordSearch() override { model().CancelSearch(); }
    void CancelAll() override { model().CancelAllRequests(); }
    std::wstring GetKeyword() override { return model().GetKeyword(); }
    std::vector<int32_t> GetTrendingList() override { return model().GetTrendingList(); }
    std::vector<int32_t> GetCarouselIds() override { return model().GetBuiltInSearchGames(); }
    std::wstring GetCarouselName(int32_t gameId) override { return model().GetBuiltInSearchName(gameId); }
    std::vector<int32_t> GetDropdownIds() override { return model().GetSearchResults(); }
    bool HasMore() override { return model().HasMoreResults(); }
    int32_t GetResultCount() override { return model().GetItemCount(); }
    GameInfo BuildGameInfoById(int32_t gameId) override { return model().BuildGameInfoById(gameId); }
    void ActivateGameById(int32_t gameId) override { model().ActivateGameById(gameId); }
    // A monotonic reading whose epoch is unspecified; only differences between two calls mean
    // anything.
    int64_t NowNanoseconds() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    // Fetches the singleton on every call, so nothing is cached in this object.
    static Tarnvex::SearchGameModel& model() { return Tarnvex::SearchGameModel::GetInstance(); }
};

}  // namespace

MainFrameSearch& MainFrameSearch::Program() {
    // Lives until the process ends, as the model does.
    static ProgramSearch* const search = new ProgramSearch();
    return *search;
}
