/*
 * Declares recording implementations of the game list models' neighbours (game and placeholder
 * cells, the grid, discovery, business calls, timers, users, dialogs and the reporter) and
 * LibraryHarness, which owns one of each, wires them into services_ and makes the test thread the
 * UI thread. The fakes either record what they were given or keep callbacks in queues, so a test
 * decides when and how each answer arrives, as with FakeBusiness::Answer, FakeTimers::FireAll or
 * FakeUsers::LogIn. Tests build a model from services_ or a copy with some members swapped, bind
 * it to a FakeGrid, drive it and then read the recorded fields.
 */
#pragma once

// Recording stand-ins for the neighbours of the game list models, and a fixture that
// makes the test thread the UI thread with a fresh data folder.

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accel/acceleration_reporter.h"
#include "accel/games/game_region_cache.h"
#include "foundation/files/app_paths.h"
#include "foundation/task/event_bus.h"
#include "library/library_services.h"
#include "library/prompt_handler.h"
#include "tests/support/fakes/fake_game_acceleration.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace Tarnvex::test {

// Records what the model sets on a game cell. SetCompact returns early when the mode is unchanged,
// so it resets the size only on a switch: to 168 by 324 when compact, or to 230 by 374, the
// starting size.
class FakeItem : public IGameItem {
public:
    const GameInfo& GetInfo() const override { return info; }
    void SetInfo(const GameInfo& game) override { info = game; }
    void UpdateControlNames() override { named = true; }
    bool IsCompact() const override { return compact; }
    void SetCompact(bool value) override {
        if (value == compact) return;
        compact = value;
        width = value ? 168 : 230;
        height = value ? 324 : 374;
    }
    void SetFixedSize(int32_t w, int32_t h) override {
        width = w;
        height = h;
    }
    void SetClickCallback(GameCallback callback) override { onClick = std::move(callback); }
    void SetToolbarCallback(ToolbarCallback callback) override { onToolbar = std::move(callback); }
    void SetDetailCallback(GameCallback callback) override { onDetail = std::move(callback); }
    // Also adds "pinBtnLayout" to hiddenParts, so a test can check the pin either by the flag or
    // among the hidden parts.
    void HidePinButton() override {
        pinHidden = true;
        hiddenParts.insert(L"pinBtnLayout");
    }
    void HideToolbarPart(const std::wstring& name) override { hiddenParts.insert(name); }
    void RefreshAccelState() override { ++refreshes; }
    void SetNetDelay(int32_t delayMs) override { delays.push_back(delayMs); }

    GameInfo info;
    bool named = false;
    bool compact = false;
    int32_t width = 230;
    int32_t height = 374;
    GameCallback onClick;
    ToolbarCallback onToolbar;
    GameCallback onDetail;
    bool pinHidden = false;
    std::set<std::wstring> hiddenParts;
    int refreshes = 0;
    std::vector<int32_t> delays;
};

// Records the size, enabled states and click callback given to a placeholder cell; a test runs
// onClick itself.
class FakePlaceholder : public IGameItemPlaceholder {
public:
    void SetFixedSize(int32_t w, int32_t h) override {
        width = w;
        height = h;
    }
    void SetEnabled(bool value) override { enabled = value; }
    void SetMouseEnabled(bool value) override { mouseEnabled = value; }
    void SetClickCallback(std::function<void()> callback) override { onClick = std::move(callback); }

    int32_t width = 0;
    int32_t height = 0;
    bool enabled = false;
    bool mouseEnabled = false;
    std::function<void()> onClick;
};

class FakeItemFactory : public GameItemFactory {
public:
    std::unique_ptr<IGameItem> CreateItem() override { return std::make_unique<FakeItem>(); }
    std::unique_ptr<IGameItemPlaceholder> CreatePlaceholder() override { return std::make_unique<FakePlaceholder>(); }
};

// A grid that builds its cells from the adapter and counts each layout and update request instead
// of drawing anything.
class FakeGrid : public IGameGrid {
public:
    void SetAdapter(std::shared_ptr<IGameGridAdapter> value) override { adapter = std::move(value); }
    // Clears the cells, then asks the adapter for a control at each index up to its count. A null
    // control is skipped, so cells can be fewer than the count; with no adapter the grid stays
    // empty.
    void Rebuild() override {
        ++rebuilds;
        cells.clear();
        if (adapter == nullptr) return;
        const int32_t count = adapter->GetItemCount();
        for (int32_t i = 0; i < count; ++i)
            if (auto cell = adapter->CreateItemControl(i, this)) cells.push_back(std::move(cell));
    }
    void UpdateLayout() override { ++layouts; }
    bool IsSingleRow() const override { return singleRow; }
    void SetSingleRow(bool value) override { singleRow = value; }
    bool HasTileLayout() const override { return hasLayout; }
    void SetColumns(int32_t value) override { columns = value; }
    void EnableScrollBar(bool vertical, bool horizontal) override {
        verticalScroll = vertical;
        horizontalScroll = horizontal;
    }
    void NeedUpdate() override { ++updates; }
    void NeedParentUpdate() override { ++parentUpdates; }
    // With hasLayout false the grid reports no cells even though cells still holds them, which is
    // how tests present a grid without its tile layout.
    int32_t GetCellCount() const override { return hasLayout ? static_cast<int32_t>(cells.size()) : 0; }
    // at() throws on an index outside cells.
    GameGridCell* GetCellAt(int32_t index) override { return cells.at(index).get(); }
    // When refused, the cell passed by value is destroyed at the end of the call.
    bool AppendCell(std::unique_ptr<GameGridCell> cell) override {
        if (refuseCells) return false;
        cells.push_back(std::move(cell));
        return true;
    }
    void SendMenuNotify(int32_t command) override {
        if (hasManager) menus.push_back(command);
    }

    // Null when the cell at index is a placeholder rather than a FakeItem; at() throws when index
    // is out of range.
    FakeItem* Item(size_t index) { return dynamic_cast<FakeItem*>(cells.at(index).get()); }
    FakePlaceholder* Placeholder(size_t index) { return dynamic_cast<FakePlaceholder*>(cells.at(index).get()); }
    // Internal ids of the game cells in grid order, skipping cells that hold no game item.
    std::vector<int32_t> ItemIds() {
        std::vector<int32_t> ids;
        for (auto& cell : cells)
            if (IGameItem* item = cell->AsGameItem()) ids.push_back(item->GetInfo().internalId);
        return ids;
    }

    std::shared_ptr<IGameGridAdapter> adapter;
    std::vector<std::unique_ptr<GameGridCell>> cells;
    bool hasLayout = true;
    bool hasManager = true;
    bool refuseCells = false;
    bool singleRow = false;
    // Stays -1 until SetColumns is called.
    int32_t columns = -1;
    bool verticalScroll = false;
    bool horizontalScroll = true;
    int rebuilds = 0;
    int layouts = 0;
    int updates = 0;
    int parentUpdates = 0;
    std::vector<int32_t> menus;
};

using FakeAcceleration = tarnvex::test::FakeGameAcceleration;

// Discovery with a lookup that keeps its answers until it is told to forget them.
class FakeDiscovery : public GameDiscovery {
public:
    bool HasShortcutManager() override { return true; }
    GameMap ScanShortcuts() override { return shortcuts; }
    GameMap GetSteamGames() override { return steamGames; }
    bool SetShortcutListener(const std::wstring& name,
                             GameCallback onAdded,
                             GameCallback onRemoved,
                             std::function<void(const GameMap&)> onReload) override {
        shortcutListeners[name] = {onAdded, onRemoved, onReload};
        return true;
    }
    bool SetSteamListener(const std::wstring& name, GameCallback onRemoved, GameCallback onAdded) override {
        steamListeners[name] = {onRemoved, onAdded};
        return true;
    }
    bool SetEpicListener(const std::wstring& name, GameCallback onRemoved, GameCallback onAdded) override {
        epicListeners[name] = {onRemoved, onAdded};
        return true;
    }
    // Goes through the cached lookup with this discovery's own maps, so its answers are memoised
    // the same way.
    GameInfo FindLocalGame(const korvane::GameListPcVo& game) override {
        return FindLocalGameCached(game, shortcuts, steamGames);
    }
    GameInfo FindLocalGameCached(const korvane::GameListPcVo& game,
                                 const GameMap& shortcutMap,
                                 const GameMap& steamMap) override;
    void ResetLocalGameCache() override {
        answers.clear();
        ++resets;
    }

    struct ShortcutListeners {
        GameCallback onAdded;
        GameCallback onRemoved;
        std::function<void(const GameMap&)> onReload;
    };
    struct PlatformListeners {
        GameCallback onRemoved;
        GameCallback onAdded;
    };
    GameMap shortcuts;
    GameMap steamGames;
    // Answers keyed by catalogue id, kept until ResetLocalGameCache clears them.
    std::map<int32_t, GameInfo> answers;
    int resets = 0;
    std::map<std::wstring, ShortcutListeners> shortcutListeners;
    std::map<std::wstring, PlatformListeners> steamListeners;
    std::map<std::wstring, PlatformListeners> epicListeners;
};

// Business operations answered by the test: each call waits in its queue.
class FakeBusiness : public LibraryBusiness {
public:
    // Each queue is first in, first out; Answer takes from its front.
    template <typename Response>
    using Pending = std::deque<korvane::BizCallback<Response>>;

    void GetGameRecommendAdvertList(korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) override {
        advertGames.push_back(std::move(callback));
    }
    void GetRecommendGameTotal(korvane::BizCallback<korvane::ResponseViewRecommendGameCountPcVo> callback) override {
        totals.push_back(std::move(callback));
    }
    void GetRecommendCategories(
        korvane::BizCallback<korvane::ResponseViewListGamePcRecommendCategoryPairVo> callback) override {
        categories.push_back(std::move(callback));
    }
    void GetRecommendCategoryGames(const korvane::RecommendCategoryGamesDto& dto,
                                   korvane::BizCallback<korvane::ResponseViewPageVoGameListPcVo> callback) override {
        categoryPageRequests.push_back(dto);
        categoryPages.push_back(std::move(callback));
    }
    void GetTrendingSearch(korvane::BizCallback<korvane::ResponseViewTrendingSearchVo> callback) override {
        trending.push_back(std::move(callback));
    }
    void SearchMore(const korvane::SearchMoreDto& dto,
                    korvane::BizCallback<korvane::ResponseViewPageVoGameListPcVo> callback) override {
        searchRequests.push_back(dto);
        searches.push_back(std::move(callback));
    }
    void GetPcGameDetailBatch(const std::vector<int32_t>& gameIds,
                              korvane::BizCallback<korvane::ResponseViewListGameListPcVo> callback) override {
        detailRequests.push_back(gameIds);
        details.push_back(std::move(callback));
    }

    // Answers the oldest waiting call of the queue.
    template <typename Response>
    static void Answer(Pending<Response>& queue, bool ok, const Response& response) {
        // The callback is moved out and popped before it runs, so it may queue a new call on the
        // same queue. A failure passes the message "http status 500" and a success an empty one.
        // An empty queue fails the test and returns from Answer only.
        ASSERT_FALSE(queue.empty());
        auto callback = std::move(queue.front());
        queue.pop_front();
        callback(ok, response, ok ? "" : "http status 500");
    }

    Pending<korvane::ResponseViewListGameListPcVo> advertGames;
    Pending<korvane::ResponseViewRecommendGameCountPcVo> totals;
    Pending<korvane::ResponseViewListGamePcRecommendCategoryPairVo> categories;
    Pending<korvane::ResponseViewPageVoGameListPcVo> categoryPages;
    std::vector<korvane::RecommendCategoryGamesDto> categoryPageRequests;
    Pending<korvane::ResponseViewTrendingSearchVo> trending;
    Pending<korvane::ResponseViewPageVoGameListPcVo> searches;
    std::vector<korvane::SearchMoreDto> searchRequests;
    Pending<korvane::ResponseViewListGameListPcVo> details;
    std::vector<std::vector<int32_t>> detailRequests;
};

// Delays that pass when the test says so; pool work runs at once.
class FakeTimers : public LibraryTimers {
public:
    struct Armed {
        uint64_t id = 0;
        uint32_t delayMs = 0;
        std::function<void()> callback;
        bool cancelled = false;
        bool fired = false;
    };

    // Ids start at 1, so the 0 returned when refuse is set never matches an armed timer.
    uint64_t CallAfter(uint32_t delayMs, std::function<void()> callback) override {
        if (refuse) return 0;
        armed.push_back({++lastId, delayMs, std::move(callback)});
        return lastId;
    }
    // True only for a timer that is still waiting; a fired, cancelled or unknown id gives false.
    bool Cancel(uint64_t id) override {
        for (Armed& timer : armed)
            if (timer.id == id && !timer.fired && !timer.cancelled) return timer.cancelled = true;
        return false;
    }
    // Holds a single repeating callback, which a test runs by calling repeating; the key's id is 1
    // while running and 0 once stopped.
    void StartRepeating(utility::MainThreadTimerKey& key,
                        uint32_t intervalMs,
                        std::function<void()> callback) override {
        key.id = 1;
        repeatingMs = intervalMs;
        repeating = std::move(callback);
    }
    void StopRepeating(utility::MainThreadTimerKey& key) override { key.id = 0; }
    // Work posted to the pool runs at once on the calling thread.
    void Post(std::function<void()> task) override { task(); }

    // The armed calls still waiting.
    std::vector<Armed*> Waiting() {
        std::vector<Armed*> waiting;
        for (Armed& timer : armed)
            if (!timer.fired && !timer.cancelled) waiting.push_back(&timer);
        return waiting;
    }
    // Runs every waiting call, as when their delays have passed.
    void FireAll() {
        // Waiting is taken before any callback runs, so timers armed by a callback wait for the
        // next FireAll; armed is a deque, so push_back keeps these pointers valid. fired is set
        // first, so a callback that cancels its own id gets false.
        for (Armed* timer : Waiting()) {
            timer->fired = true;
            timer->callback();
        }
    }

    std::deque<Armed> armed;
    uint64_t lastId = 0;
    bool refuse = false;
    uint32_t repeatingMs = 0;
    std::function<void()> repeating;
};

// Member state is 2 by default; EnsureLoggedIn only counts requests.
class FakeUsers : public LibraryUsers {
public:
    UserInfo GetCurrentUser() override { return current; }
    std::wstring GetStoredUserId() override { return storedId; }
    int32_t GetMemberState() override { return memberState; }
    void EnsureLoggedIn() override { ++loginRequests; }
    void AddLoginListener(const std::wstring& name, std::function<void(bool)> listener) override {
        loginListeners[name] = std::move(listener);
    }
    // A login of the user, told as the store tells it.
    void LogIn(const std::wstring& uid) {
        current.uid = uid;
        current.sign = L"sign-" + uid;
        for (auto& [name, listener] : loginListeners)
            listener(true);
    }

    UserInfo current;
    std::wstring storedId;
    int32_t memberState = 2;
    int loginRequests = 0;
    std::map<std::wstring, std::function<void(bool)>> loginListeners;
};

// Keeps each dialog's callback or continuation, so the test decides whether and when it runs.
class FakeDialogs : public ActivationDialogs {
public:
    struct NodeSelection {
        GameInfo game;
        RegionEntry initial;
        std::function<void(bool, const RegionEntry&)> callback;
    };
    struct Overlay {
        tarnvex::AccelError reason;
        std::wstring text;
        std::function<void()> continuation;
    };

    void ShowNodeSelection(const GameInfo& game,
                           const RegionEntry& initial,
                           std::function<void(bool, const RegionEntry&)> callback) override {
        nodeSelections.push_back({game, initial, std::move(callback)});
    }
    void ShowRealNameAuth() override { ++realNameDialogs; }
    void ShowStopAccelOverlay(tarnvex::AccelError reason,
                              const std::wstring& text,
                              std::function<void()> continuation) override {
        overlays.push_back({reason, text, std::move(continuation)});
    }
    void SubmitFeedback(const FeedbackRecord& record) override { feedback.push_back(record); }

    std::vector<NodeSelection> nodeSelections;
    int realNameDialogs = 0;
    std::vector<Overlay> overlays;
    std::vector<FeedbackRecord> feedback;
};

// Keeps button clicks and login page views; the other reports are accepted and dropped.
class RecordingReporter : public tarnvex::AccelerationReporter {
public:
    using Click = tarnvex::ReportedGame;
    void AccelerationButtonClick(const tarnvex::ReportedGame& game) override { clicks.push_back(game); }
    void LoginPageView(const std::string& loginType) override { loginViews.push_back(loginType); }
    void AccelerationStart(const tarnvex::ReportedGame&) override {}
    void AccelerationResult(const tarnvex::ReportedGame&,
                            const std::string&,
                            const std::string&,
                            const std::string&,
                            const std::string&) override {}
    void AccelerationFailureDialogShow(const std::string&, const std::string&) override {}
    void AccelerationMetrics(const tarnvex::ReportedGame&, int, int, const std::string&) override {}
    void AccelerationStop(const tarnvex::ReportedGame&,
                          const std::string&,
                          const std::string&,
                          int,
                          const std::string&) override {}

    std::vector<Click> clicks;
    std::vector<std::string> loginViews;
};

// One question as the prompt handler received it; running callback answers it.
struct AskedPrompt {
    std::wstring title;
    std::wstring text;
    int32_t buttons = 0;
    std::function<void(PromptResult)> callback;
};

// A catalogue game with one region and a shortcut entry of its name.
korvane::GameListPcVo CatalogueGame(int32_t id, const std::wstring& name = std::wstring());
// The catalogue game as the lists hold it.
inline GameInfo Listed(int32_t id) {
    // Wraps the catalogue game of that id, with its default name, into the GameInfo the lists
    // hold.
    return GameInfo(CatalogueGame(id));
}

// The test thread as the UI thread, a fresh data folder, the fakes wired up, the
// prompts, reports and main-window events recorded.
class LibraryHarness {
protected:
    LibraryHarness();
    ~LibraryHarness();
    LibraryHarness(const LibraryHarness&) = delete;
    LibraryHarness& operator=(const LibraryHarness&) = delete;

    // Runs what was posted to the UI thread, and what that posted in turn.
    void RunPostedTasks();
    // Installs a prompt handler that records the questions.
    void RecordPrompts();

    // Members are built in this order and destroyed in reverse: mainThread_ outlives everything
    // else, and dataFolder_ must follow folder_, whose path it is built from.
    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
    FakeAcceleration acceleration_;
    FakeDiscovery discovery_;
    FakeBusiness business_;
    FakeTimers timers_;
    FakeUsers users_;
    FakeDialogs dialogs_;
    FakeItemFactory items_;
    GameRegionCache regions_;
    RecordingReporter reporter_;
    // The constructor fills this with pointers to the members above; a copy can swap some of them
    // for a test's own fakes.
    LibraryServices services_;
    std::vector<AskedPrompt> prompts_;
    std::vector<std::wstring> mainFrameEvents_;
};

// testing::Test comes first among the bases, so it is built before the harness and destroyed after
// it.
class LibraryTest : public ::testing::Test, protected LibraryHarness {};

}  // namespace Tarnvex::test
