#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "accel/accel_error.h"
#include "accel/game_acceleration.h"
#include "accel/region_entry.h"
#include "account/user_info.h"
#include "api/biz_helper.h"
#include "discovery/game_info.h"
#include "foundation/task/main_thread.h"
#include "library/game_grid.h"
#include "services/feedback/feedback_record.h"

class GameRegionCache;

// The neighbours of the game list models, each behind a small interface so that the
// models run headless in tests. The program registers the real ones at start-up.
namespace Tarnvex {

// What the models use of game discovery: the shortcut manager, the Steam and Epic
// monitors of the application model, and the local game lookup. Any thread.
class GameDiscovery {
public:
    using GameMap = std::map<std::wstring, GameInfo>;
    using GameCallback = std::function<void(const GameInfo& game)>;

    virtual ~GameDiscovery() = default;
    virtual bool HasShortcutManager() = 0;
    // The shortcuts as the manager's reader has them, by file name: its latest scan of the
    // folders and its watchers' changes since. Never walks the folders, so the UI thread
    // may ask; empty without a manager and until the manager's first scan has ended.
    virtual GameMap ScanShortcuts() = 0;
    // The installed games of each platform; empty without its monitor.
    virtual GameMap GetSteamGames() = 0;
    // False, registering nothing, without a shortcut manager.
    virtual bool SetShortcutListener(const std::wstring& name,
                                     GameCallback onAdded,
                                     GameCallback onRemoved,
                                     std::function<void(const GameMap& shortcuts)> onReload) = 0;
    // False, registering nothing, without that monitor.
    virtual bool SetSteamListener(const std::wstring& name, GameCallback onRemoved, GameCallback onAdded) = 0;
    virtual bool SetEpicListener(const std::wstring& name, GameCallback onRemoved, GameCallback onAdded) = 0;
    virtual GameInfo FindLocalGame(const korvane::GameListPcVo& game) = 0;
    virtual GameInfo FindLocalGameCached(const korvane::GameListPcVo& game,
                                         const GameMap& shortcuts,
                                         const GameMap& steamGames) = 0;
    // Forgets the lookup's answers, so that the next lookup sees the machine as it is.
    virtual void ResetLocalGameCache() = 0;
};

// The business operations the models call; completions as the business client gives them.
class LibraryBusiness {
public:
    virtual ~LibraryBusiness() = default;
    virtual void GetGameRecommendAdvertList(korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) = 0;
    virtual void GetRecommendGameTotal(korvane::BizCallback<korvane::ResponseViewRecommendGameCountPcVo> callback) = 0;
    virtual void GetRecommendCategories(
        korvane::BizCallback<korvane::ResponseViewListGamePcRecommendCategoryPairVo> callback) = 0;
    virtual void GetRecommendCategoryGames(const korvane::RecommendCategoryGamesDto& dto,
                                           korvane::BizCallback<korvane::ResponseViewPageVoGameListPcVo> callback) = 0;
    virtual void GetTrendingSearch(korvane::BizCallback<korvane::ResponseViewTrendingSearchVo> callback) = 0;
    virtual void SearchMore(const korvane::SearchMoreDto& dto,
                            korvane::BizCallback<korvane::ResponseViewPageVoGameListPcVo> callback) = 0;
    virtual void GetPcGameDetailBatch(const std::vector<int32_t>& gameIds,
                                      korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) = 0;
};

// Delayed calls and the worker pool, so that tests decide when a delay has passed.
class LibraryTimers {
public:
    virtual ~LibraryTimers() = default;
    // A one-shot call on a pool timer thread; 0 when none could be armed.
    virtual uint64_t CallAfter(uint32_t delayMs, std::function<void()> callback) = 0;
    // Waits for a running callback; never call it from that callback.
    virtual bool Cancel(uint64_t id) = 0;
    // A repeating timer whose expiries run on the UI thread.
    virtual void StartRepeating(utility::MainThreadTimerKey& key,
                                uint32_t intervalMs,
                                std::function<void()> callback) = 0;
    virtual void StopRepeating(utility::MainThreadTimerKey& key) = 0;
    virtual void Post(std::function<void()> task) = 0;
};

// What the models use of the user store. UI thread only.
class LibraryUsers {
public:
    virtual ~LibraryUsers() = default;
    virtual UserInfo GetCurrentUser() = 0;
    // The uid of the user read from the store's file.
    virtual std::wstring GetStoredUserId() = 0;
    virtual int32_t GetMemberState() = 0;
    virtual void EnsureLoggedIn() = 0;
    // Called with the result of every login and logout.
    virtual void AddLoginListener(const std::wstring& name, std::function<void(bool loggedIn)> listener) = 0;
};

// The dialogs and the feedback that an activation opens. UI thread only.
class ActivationDialogs {
public:
    virtual ~ActivationDialogs() = default;
    // An empty initial region selects nothing; the callback gets the confirmation.
    virtual void ShowNodeSelection(const GameInfo& game,
                                   const RegionEntry& initial,
                                   std::function<void(bool confirmed, const RegionEntry& region)> callback) = 0;
    virtual void ShowRealNameAuth() = 0;
    // Stops the current acceleration behind an overlay, then runs the continuation;
    // drops it when nothing was running or the overlay is already up.
    virtual void ShowStopAccelOverlay(tarnvex::AccelError reason,
                                      const std::wstring& text,
                                      std::function<void()> continuation) = 0;
    // Silent: no window, no completion.
    virtual void SubmitFeedback(const FeedbackRecord& record) = 0;
};

// The neighbours one model uses; null members are neighbours the program has not
// started (yet), and the models then do without them.
struct LibraryServices {
    GameAcceleration* acceleration = nullptr;
    GameDiscovery* discovery = nullptr;
    LibraryBusiness* business = nullptr;
    LibraryTimers* timers = nullptr;
    LibraryUsers* users = nullptr;
    ActivationDialogs* dialogs = nullptr;
    GameItemFactory* items = nullptr;
    GameRegionCache* regions = nullptr;

    // The program's set, read by the models' GetInstance: the acceleration model, the
    // business client, the pool, the user store and the region cache from the start; the
    // start-up fills in the rest before the first model is made. It lives until the
    // process ends, as the models do.
    static LibraryServices& Registered();
};

}  // namespace Tarnvex
