#include "library/library_services.h"

#include "accel/game_acceleration_model.h"
#include "accel/games/game_region_cache.h"
#include "account/user_info_model.h"
#include "foundation/task/thread_pool.h"

namespace Tarnvex {
namespace {

class BizHelperBusiness : public LibraryBusiness {
public:
    void GetGameRecommendAdvertList(korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) override {
        korvane::BizHelper::GetGameRecommendAdvertList(std::move(callback));
    }
    void GetRecommendGameTotal(korvane::BizCallback<korvane::ResponseViewRecommendGameCountPcVo> callback) override {
        korvane::BizHelper::GetRecommendGameTotal(std::move(callback));
    }
    void GetRecommendCategories(
        korvane::BizCallback<korvane::ResponseViewListGamePcRecommendCategoryPairVo> callback) override {
        korvane::BizHelper::GetRecommendCategories(std::move(callback));
    }
    void GetRecommendCategoryGames(const korvane::RecommendCategoryGamesDto& dto,
                                   korvane::BizCallback<korvane::ResponseViewPageVoGameListPcVo> callback) override {
        korvane::BizHelper::GetRecommendCategoryGames(dto, std::move(callback));
    }
    void GetTrendingSearch(korvane::BizCallback<korvane::ResponseViewTrendingSearchVo> callback) override {
        korvane::BizHelper::GetTrendingSearch(std::move(callback));
    }
    void SearchMore(const korvane::SearchMoreDto& dto,
                    korvane::BizCallback<korvane::ResponseViewPageVoGameListPcVo> callback) override {
        korvane::BizHelper::SearchMore(dto, std::move(callback));
    }
    void GetPcGameDetailBatch(const std::vector<int32_t>& gameIds,
                              korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) override {
        korvane::BizHelper::GetPcGameDetailBatch(gameIds, std::move(callback));
    }
};

class PoolTimers : public LibraryTimers {
public:
    uint64_t CallAfter(uint32_t delayMs, std::function<void()> callback) override {
        return ThreadPool::Shared().AsyncCall(delayMs, false, std::move(callback));
    }
    bool Cancel(uint64_t id) override { return ThreadPool::Shared().CancelAsyncCall(id); }
    void StartRepeating(utility::MainThreadTimerKey& key,
                        uint32_t intervalMs,
                        std::function<void()> callback) override {
        utility::StartMainThreadTimer(key, intervalMs, std::move(callback));
    }
    void StopRepeating(utility::MainThreadTimerKey& key) override { utility::CancelMainThreadTasks(key); }
    void Post(std::function<void()> task) override { ThreadPool::Shared().Post(std::move(task)); }
};

class UserStoreUsers : public LibraryUsers {
public:
    UserInfo GetCurrentUser() override { return UserInfoModel::GetInstance().GetCurrentUser(); }
    std::wstring GetStoredUserId() override { return UserInfoModel::GetInstance().GetStoredUser().uid; }
    int32_t GetMemberState() override { return UserInfoModel::GetInstance().GetMemberState(); }
    void EnsureLoggedIn() override { UserInfoModel::GetInstance().EnsureLoggedIn(); }
    void AddLoginListener(const std::wstring& name, std::function<void(bool)> listener) override {
        UserInfoModel::GetInstance().AddListener(name, std::move(listener));
    }
};

}  // namespace

LibraryServices& LibraryServices::Registered() {
    // Lives forever: the models that read it live until the process ends.
    static LibraryServices* const services = [] {
        auto* made = new LibraryServices();
        made->acceleration = &GameAccelerationModel::GetInstance();
        made->business = new BizHelperBusiness();
        made->timers = new PoolTimers();
        made->users = new UserStoreUsers();
        made->regions = &GameRegionCache::Instance();
        return made;
    }();
    return *services;
}

}  // namespace Tarnvex
