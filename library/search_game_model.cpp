#include "library/search_game_model.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "foundation/log/log.h"
#include "foundation/task/event_bus.h"
#include "library/recent_game_model.h"

namespace Tarnvex {
namespace {

// Records without a positive id reach no list, name map or request.
template <typename Record>
std::vector<int32_t> positiveIds(const std::vector<Record>& records) {
    std::vector<int32_t> ids;
    for (const Record& record : records)
        if (record.id > 0) ids.push_back(record.id);
    return ids;
}

void report(const SearchGameModel::Callback& callback, bool applied) {
    if (callback) callback(applied);
}

}  // namespace

SearchGameModel& SearchGameModel::GetInstance() {
    // Lives until the process ends: posted tasks hold it.
    static SearchGameModel* const instance =
        new SearchGameModel(LibraryServices::Registered(), RecentGameModel::GetInstance());
    return *instance;
}

SearchGameModel::SearchGameModel(const LibraryServices& services, RecentGameModel& recent)
    : GameListModelBase(L"SearchGameModel", services), recent_(recent) {}

SearchGameModel::~SearchGameModel() {
    StopCallbacks();
}

int32_t SearchGameModel::GetItemCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(resultIds_.size());
}

GameInfo SearchGameModel::GetItemInfoAt(int32_t index) {
    // The supported list is asked under this model's lock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= resultIds_.size()) return {};
    return BuildGameInfoById(resultIds_[index]);
}

GameInfo SearchGameModel::BuildGameInfoById(int32_t gameId) {
    return gameId > 0 ? GameInfoFromSupportedList(gameId) : GameInfo();
}

std::unique_ptr<GameGridCell> SearchGameModel::CreateItemControl(int32_t index, IGameGrid* grid) {
    std::unique_ptr<GameGridCell> cell = GameListModelBase::CreateItemControl(index, grid);
    if (IGameItem* item = cell != nullptr ? cell->AsGameItem() : nullptr)
        item->SetDetailCallback([](const GameInfo&) { ShowAccelDetail(); });
    return cell;
}

void SearchGameModel::OnBeforeStartAcceleration(const GameInfo& /*game*/) {
    EventBus::GetInstance().CallNamedServer(L"MainFrameEventServer", L"ShowHomeEvent");
}

void SearchGameModel::RecordRecentGame(const GameInfo& game) {
    recent_.RecordRecentGame(game);
}

void SearchGameModel::MergeIntoSupportedList(const std::vector<korvane::GameListPcVo>& records) {
    if (!records.empty() && services_.acceleration != nullptr) services_.acceleration->MergeSupportedGames(records);
}

void SearchGameModel::PostFailure(const std::atomic<int64_t>& generation, int64_t tag, const Callback& callback) {
    PostToUi([&generation, tag, callback] {
        if (tag == generation.load()) report(callback, false);
    });
}

void SearchGameModel::CancelAllRequests() {
    ++searchSeq_;
    ++trendingSeq_;
}

void SearchGameModel::FetchTrendingSearch(Callback callback) {
    CHECK_ON_MAIN_THREAD();
    const int64_t tag = ++trendingSeq_;
    if (services_.business == nullptr) return;
    services_.business->GetTrendingSearch(WhileAlive(
        [this, tag, callback](bool ok, const korvane::ResponseViewTrendingSearchVo& response, const std::string&) {
            if (!ok) {
                PostFailure(trendingSeq_, tag, callback);
                return;
            }
            if (tag != trendingSeq_) return;
            const std::vector<int32_t> allIds = positiveIds(response.data.allSearchGames);
            const std::vector<int32_t> builtInIds = positiveIds(response.data.builtInSearchGames);
            std::unordered_map<int32_t, std::wstring> names;
            for (const korvane::SearchGameVo& entry : response.data.builtInSearchGames) {
                if (entry.id <= 0) continue;
                const std::wstring& name = entry.gameName.empty() ? entry.englishName : entry.gameName;
                if (!name.empty()) names[entry.id] = name;
            }
            std::vector<int32_t> detailIds;
            std::unordered_set<int32_t> requested;
            for (const std::vector<int32_t>* ids : {&allIds, &builtInIds})
                for (int32_t id : *ids)
                    if (requested.insert(id).second) detailIds.push_back(id);

            auto apply = [this, tag, callback, allIds, builtInIds, names] {
                PostToUi([this, tag, callback, allIds, builtInIds, names] {
                    if (tag != trendingSeq_) return;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        trendingIds_.assign(allIds.begin(), allIds.begin() + std::min(allIds.size(), kTrendingLimit));
                        builtInIds_ = builtInIds;
                        builtInNames_ = names;
                    }
                    report(callback, true);
                });
            };
            if (detailIds.empty() || services_.business == nullptr) {
                apply();
                return;
            }
            services_.business->GetPcGameDetailBatch(
                detailIds,
                WhileAlive([this, tag, apply](bool detailOk, const korvane::ResponseViewListGameListPcVo& details,
                                              const std::string&) {
                    if (tag != trendingSeq_) return;
                    // Without the details the lists still apply; their games may then carry only an id.
                    if (detailOk) MergeIntoSupportedList(details.data);
                    apply();
                }));
        }));
}

void SearchGameModel::SearchFirstPage(const std::wstring& keyword, Callback callback) {
    CHECK_ON_MAIN_THREAD();
    if (keyword.empty()) {
        ++searchSeq_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropdownIds_.clear();
            hasMore_ = false;
        }
        report(callback, true);
        return;
    }
    const int64_t tag = ++searchSeq_;
    if (services_.business == nullptr) return;
    const korvane::SearchMoreDto dto{keyword, korvane::PageDto{{}, 1, kDropdownPageSize}};
    services_.business->SearchMore(
        dto, WhileAlive([this, tag, keyword, callback](bool ok, const korvane::ResponseViewPageVoGameListPcVo& response,
                                                       const std::string&) {
            if (!ok) {
                PostFailure(searchSeq_, tag, callback);
                return;
            }
            if (tag != searchSeq_) return;
            MergeIntoSupportedList(response.data.records);
            PostToUi(
                [this, tag, keyword, callback, ids = positiveIds(response.data.records), total = response.data.total] {
                    if (tag != searchSeq_) return;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        keyword_ = keyword;
                        dropdownIds_.assign(ids.begin(), ids.begin() + std::min(ids.size(), kDropdownLimit));
                        hasMore_ = total > static_cast<int64_t>(kDropdownLimit);
                    }
                    report(callback, true);
                });
        }));
}

void SearchGameModel::SearchAllPages(const std::wstring& keyword, Callback callback) {
    CHECK_ON_MAIN_THREAD();
    if (keyword.empty()) {
        ++searchSeq_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            resultIds_.clear();
        }
        RebuildGrid();
        NotifyListenersAsync(0);
        report(callback, true);
        return;
    }
    const int64_t tag = ++searchSeq_;
    if (services_.business == nullptr) return;
    auto gathered = std::make_shared<std::vector<korvane::GameListPcVo>>();
    // The fetcher lives exactly as long as one of its page requests is pending.
    using Fetcher = std::function<void(int32_t page)>;
    auto fetcher = std::make_shared<Fetcher>();
    *fetcher = [this, keyword, tag, callback, gathered, weak = std::weak_ptr<Fetcher>(fetcher)](int32_t page) {
        if (tag != searchSeq_) return;
        std::shared_ptr<Fetcher> self = weak.lock();
        if (self == nullptr) return;
        const korvane::SearchMoreDto dto{keyword, korvane::PageDto{{}, page, kResultPageSize}};
        services_.business->SearchMore(
            dto, WhileAlive([this, keyword, tag, callback, gathered, self, page](
                                bool ok, const korvane::ResponseViewPageVoGameListPcVo& response, const std::string&) {
                if (!ok) {
                    PostFailure(searchSeq_, tag, callback);
                    return;
                }
                if (tag != searchSeq_) return;
                const auto& records = response.data.records;
                gathered->insert(gathered->end(), records.begin(), records.end());
                const int64_t seen = static_cast<int64_t>(page) * kResultPageSize;
                if (response.data.total > seen && !records.empty()) {
                    if (page < kMaxResultPages) {
                        (*self)(page + 1);
                        return;
                    }
                    ULOG(L"SearchGameModel: full search stopped after %d pages of a claimed %lld results", page,
                         static_cast<long long>(response.data.total));
                }
                PostToUi([this, keyword, tag, callback, gathered] {
                    if (tag != searchSeq_) return;
                    MergeIntoSupportedList(*gathered);
                    const std::vector<int32_t> ids = positiveIds(*gathered);
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        keyword_ = keyword;
                        resultIds_ = ids;
                    }
                    RebuildGrid();
                    NotifyListenersAsync(static_cast<int32_t>(ids.size()));
                    report(callback, true);
                });
            }));
    };
    (*fetcher)(1);
}

bool SearchGameModel::ActivateGameById(int32_t gameId) {
    if (gameId < 1) return false;
    const GameInfo game = BuildGameInfoById(gameId);
    if (game.internalId > 0 && !game.detail.gameName.empty()) {
        AsyncActivateItem(game, false);
        return true;
    }
    if (services_.business == nullptr) return true;
    services_.business->GetPcGameDetailBatch(
        {gameId},
        WhileAlive([this, gameId](bool ok, const korvane::ResponseViewListGameListPcVo& response, const std::string&) {
            if (!ok || response.data.empty()) return;
            MergeIntoSupportedList(response.data);
            const GameInfo fetched = BuildGameInfoById(gameId);
            if (fetched.internalId > 0 && !fetched.detail.startup.empty()) AsyncActivateItem(fetched, false);
        }));
    return true;
}

std::wstring SearchGameModel::GetKeyword() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keyword_;
}

std::vector<int32_t> SearchGameModel::GetTrendingList() {
    std::lock_guard<std::mutex> lock(mutex_);
    return trendingIds_;
}

std::vector<int32_t> SearchGameModel::GetBuiltInSearchGames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return builtInIds_;
}

std::wstring SearchGameModel::GetBuiltInSearchName(int32_t gameId) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto name = builtInNames_.find(gameId);
    return name == builtInNames_.end() ? std::wstring() : name->second;
}

std::vector<int32_t> SearchGameModel::GetSearchResults() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropdownIds_;
}

bool SearchGameModel::HasMoreResults() {
    std::lock_guard<std::mutex> lock(mutex_);
    return hasMore_;
}

void SearchGameModel::BindGrid(IGameGrid* grid) {
    CHECK_ON_MAIN_THREAD();
    if (grid == nullptr) return;
    AttachGrid(*grid);
    NotifyListenersAsync(GetItemCount());
}

}  // namespace Tarnvex
