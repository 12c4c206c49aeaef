#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/game_list_model_base.h"

namespace Tarnvex {

class RecentGameModel;

// The search features of the main window: trending games, the built-in search
// hints, the drop-down results for the text being typed and the result grid of a
// confirmed search, as server game ids. One generation serves both searches, so a
// new search of either kind makes a pending one of the other stale: its callback
// never runs. UI thread only; the getters read under the model's lock.
class SearchGameModel : public GameListModelBase {
public:
    using Callback = std::function<void(bool applied)>;

    static constexpr size_t kTrendingLimit = 10;
    static constexpr size_t kDropdownLimit = 5;
    static constexpr int32_t kDropdownPageSize = 20;
    static constexpr int32_t kResultPageSize = 30;
    // A full search asks for no more pages than this, whatever total the service claims.
    static constexpr int32_t kMaxResultPages = 100;

    // The program's model; it lives until the process ends.
    static SearchGameModel& GetInstance();

    SearchGameModel(const LibraryServices& services, RecentGameModel& recent);
    ~SearchGameModel() override;

    ItemSize GetItemSize() override { return {168, 324}; }
    int32_t GetItemCount() override;
    std::unique_ptr<GameGridCell> CreateItemControl(int32_t index, IGameGrid* grid) override;
    bool UseCompactItems() override { return true; }
    // A game the supported list lacks is asked for first, and started when it has a start entry.
    bool ActivateGameById(int32_t gameId) override;
    GameInfo GetItemInfoAt(int32_t index) override;
    bool RemoveItem(const GameInfo& /*game*/) override { return false; }
    void PinItem(const GameInfo& /*game*/) override {}
    void SaveToDisk() override {}
    void RecordRecentGame(const GameInfo& game) override;
    // A start from a search returns the main window to its home page.
    void OnBeforeStartAcceleration(const GameInfo& game) override;

    void FetchTrendingSearch(Callback callback);
    void SearchFirstPage(const std::wstring& keyword, Callback callback);
    void SearchAllPages(const std::wstring& keyword, Callback callback);
    void CancelSearch() { ++searchSeq_; }
    void CancelAllRequests();

    std::wstring GetKeyword();
    std::vector<int32_t> GetTrendingList();
    std::vector<int32_t> GetBuiltInSearchGames();
    std::wstring GetBuiltInSearchName(int32_t gameId);
    std::vector<int32_t> GetSearchResults();
    bool HasMoreResults();
    GameInfo BuildGameInfoById(int32_t gameId);
    // Null does nothing.
    void BindGrid(IGameGrid* grid);

private:
    // Reports a failure on the UI thread later, unless the request went stale.
    void PostFailure(const std::atomic<int64_t>& generation, int64_t tag, const Callback& callback);
    void MergeIntoSupportedList(const std::vector<korvane::GameListPcVo>& records);

    RecentGameModel& recent_;
    std::wstring keyword_;
    std::vector<int32_t> trendingIds_;
    std::vector<int32_t> builtInIds_;
    std::unordered_map<int32_t, std::wstring> builtInNames_;
    std::vector<int32_t> dropdownIds_;
    std::vector<int32_t> resultIds_;
    bool hasMore_ = false;
    std::atomic<int64_t> searchSeq_{0};
    std::atomic<int64_t> trendingSeq_{0};
};

}  // namespace Tarnvex
