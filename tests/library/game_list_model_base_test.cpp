// The model base: item cells, the acceleration listeners, toolbar commands and
// count listeners, over a small list model.

#include "library/game_list_model_base.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accel/game_acceleration_model.h"
#include "tests/library/library_fakes.h"

namespace Tarnvex::test {
namespace {

using testing::ElementsAre;

// A list of games with every hook recorded.
class ListModel : public GameListModelBase {
public:
    // A list over games whose every hook appends to calls. OnItemActivate records the id and force
    // flag and reaches the base only when activatesForReal is set, so these tests see activations
    // without the activation checks.
    explicit ListModel(const LibraryServices& services) : GameListModelBase(L"ListModel", services) {}
    ~ListModel() override { StopCallbacks(); }

    int32_t GetItemCount() override { return static_cast<int32_t>(games.size()); }
    GameInfo GetItemInfoAt(int32_t index) override {
        // An index outside games gives a default GameInfo instead of reading past the vector.
        return index >= 0 && index < GetItemCount() ? games[index] : GameInfo();
    }
    bool UseCompactItems() override { return compact; }
    void OnItemActivate(const GameInfo& game, bool force) override {
        activations.push_back({game.internalId, force});
        if (activatesForReal) GameListModelBase::OnItemActivate(game, force);
    }
    bool RemoveItem(const GameInfo& game) override {
        calls.push_back(L"remove " + std::to_wstring(game.internalId));
        return removes;
    }
    void PinItem(const GameInfo& game) override { calls.push_back(L"pin " + std::to_wstring(game.internalId)); }
    void SaveToDisk() override { calls.push_back(L"save"); }
    void RecordRecentGame(const GameInfo& game) override {
        calls.push_back(L"record " + std::to_wstring(game.internalId));
    }
    void OnBeforeStartAcceleration(const GameInfo&) override { calls.push_back(L"before"); }
    void OnRecentGameRecorded(const GameInfo&) override { calls.push_back(L"recorded"); }
    void OnAccelerationStarted(const GameInfo&) override { calls.push_back(L"started"); }
    void OnAccelerationFailed(const GameInfo&, tarnvex::AccelError, const std::wstring& message) override {
        calls.push_back(L"failed " + message);
    }
    void OnAccelerationStopped(const GameInfo&,
                               tarnvex::AccelError,
                               const std::wstring&,
                               uint64_t,
                               const AvgNetStats&) override {
        calls.push_back(L"stopped");
    }
    void OnNetDelayUpdated(const GameInfo& game, const NetSample& sample) override {
        calls.push_back(L"delay " + std::to_wstring(game.internalId) + L" " + std::to_wstring(sample.delayMs));
    }
    // Stores the grid in grid_, hands it the adapter and rebuilds, so FakeGrid creates one cell
    // per item at once.
    void Bind(IGameGrid* grid) {
        grid_ = grid;
        grid->SetAdapter(AsAdapter());
        grid->Rebuild();
    }

    std::vector<GameInfo> games;
    bool compact = false;
    bool removes = true;
    bool activatesForReal = false;
    std::vector<std::pair<int32_t, bool>> activations;
    std::vector<std::wstring> calls;
};

// A game with only an internal id and gameId "gN"; its record stays empty, so detail.id is 0
// unless a test fills it.
GameInfo GameWithId(int32_t id) {
    GameInfo game;
    game.internalId = id;
    game.gameId = L"g" + std::to_wstring(id);
    return game;
}

// Binding is left to each test, so model_ starts without a grid.
class ModelBaseTest : public LibraryTest {
protected:
    ListModel model_{services_};
    FakeGrid grid_;
};

// Game 7 has no record but is in the supported list, 8 is in neither, and 9 carries its own
// record. With compact on, the cells take FakeItem's compact size of 168 by 324, and no detail
// callback is set.
TEST_F(ModelBaseTest, ItemsCarryTheRecordTheSizeAndTheCallbacks) {
    acceleration_.supported.SetGames({CatalogueGame(7, L"Seven")});
    GameInfo withRecord = GameWithId(9);
    withRecord.detail = CatalogueGame(9, L"Own record");
    model_.games = {GameWithId(7), GameWithId(8), withRecord};
    model_.compact = true;
    model_.Bind(&grid_);

    ASSERT_EQ(grid_.cells.size(), 3u);
    // A record without a server part takes the supported list's, when the list knows the game.
    EXPECT_EQ(grid_.Item(0)->info.detail.gameName, L"Seven");
    EXPECT_EQ(grid_.Item(1)->info.detail.id, 0);
    EXPECT_EQ(grid_.Item(1)->info.internalId, 8);
    EXPECT_EQ(grid_.Item(2)->info.detail.gameName, L"Own record");
    EXPECT_TRUE(grid_.Item(0)->named);
    EXPECT_TRUE(grid_.Item(0)->compact);
    EXPECT_EQ(grid_.Item(0)->width, 168);
    EXPECT_EQ(grid_.Item(0)->height, 324);
    EXPECT_FALSE(grid_.Item(0)->onDetail);

    // Click and toolbar callbacks are expected to post their work, so activations are read after
    // RunPostedTasks. A click activates without force; the accelerate command activates with
    // force.
    grid_.Item(1)->onClick(grid_.Item(1)->info);
    grid_.Item(2)->onToolbar(grid_.Item(2)->info, kToolbarAccelerate);
    RunPostedTasks();
    EXPECT_THAT(model_.activations, ElementsAre(std::pair(8, false), std::pair(9, true)));
}

// Game 7 is listed at index 1 and 2. Each event is expected to reach only the cell at 1, which
// gets the delay and three refreshes, while the hooks still hear all four events.
TEST_F(ModelBaseTest, ListenersReachOnlyTheFirstItemOfAGame) {
    ASSERT_EQ(acceleration_.started.count(L"ListModel"), 1u);
    ASSERT_EQ(acceleration_.failed.count(L"ListModel"), 1u);
    ASSERT_EQ(acceleration_.stopped.count(L"ListModel"), 1u);
    ASSERT_EQ(acceleration_.netStats.count(L"ListModel"), 1u);
    model_.games = {GameWithId(5), GameWithId(7), GameWithId(7)};
    model_.Bind(&grid_);

    // The negative delay is passed through unchanged, to both the cell and the hook.
    acceleration_.netStats[L"ListModel"](GameWithId(7), NetSample::FromEngine("stat", -12));
    acceleration_.started[L"ListModel"](GameWithId(7));
    acceleration_.failed[L"ListModel"](GameWithId(7), tarnvex::AccelError::StartFailed, L"no");
    acceleration_.stopped[L"ListModel"](GameWithId(7), tarnvex::AccelError::UserStop, L"stop", 3, AvgNetStats());
    RunPostedTasks();

    EXPECT_THAT(grid_.Item(1)->delays, ElementsAre(-12));
    EXPECT_TRUE(grid_.Item(2)->delays.empty());
    EXPECT_EQ(grid_.Item(1)->refreshes, 3);
    EXPECT_EQ(grid_.Item(2)->refreshes, 0);
    EXPECT_EQ(grid_.Item(0)->refreshes, 0);
    EXPECT_THAT(model_.calls, ElementsAre(L"delay 7 -12", L"started", L"failed no", L"stopped"));
}

// The delay hook runs even when no cell can show it. That covers no grid bound, a grid whose
// GetCellCount reports 0 because it lacks its layout, and no item of that game.
TEST_F(ModelBaseTest, NetStatisticsWithoutAnItemStillReachTheHook) {
    struct Case {
        const char* name;
        bool bound;
        bool hasLayout;
        int32_t gameId;
    };
    const Case cases[] = {
        {"no grid", false, true, 7},
        {"grid without its tile layout", true, false, 7},
        {"no item of the game", true, true, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListModel model(services_);
        FakeGrid grid;
        grid.hasLayout = c.hasLayout;
        model.games = {GameWithId(7)};
        if (c.bound) model.Bind(&grid);
        // Each case's model registers under the same name as the fixture's model_. The test
        // expects the call to reach the newest one synchronously, before any posted task runs.
        acceleration_.netStats[L"ListModel"](GameWithId(c.gameId), NetSample::FromEngine("stat", 40));
        EXPECT_THAT(model.calls, ElementsAre(L"delay " + std::to_wstring(c.gameId) + L" 40"));
        for (auto& cell : grid.cells)
            EXPECT_TRUE(dynamic_cast<FakeItem*>(cell.get())->delays.empty());
    }
}

// Command 1 activates with force, 2 pins, and 3 removes and then saves only when RemoveItem
// returned true. Commands 0, 4 and 5 go to the grid as menu notifications; FakeGrid records a menu
// only when hasManager is set.
TEST_F(ModelBaseTest, ToolbarCommands) {
    struct Case {
        const char* name;
        int32_t command;
        bool removes;
        bool bound;
        bool hasManager;
        std::vector<std::wstring> calls;
        std::vector<int32_t> menus;
        size_t activations;
    };
    const Case cases[] = {
        {"accelerate asks for the region", 1, true, true, true, {}, {}, 1},
        {"pin", 2, true, true, true, {L"pin 4"}, {}, 0},
        {"remove saves after a removal", 3, true, true, true, {L"remove 4", L"save"}, {}, 0},
        {"remove saves nothing when nothing went", 3, false, true, true, {L"remove 4"}, {}, 0},
        {"0 asks the window for the menu", 0, true, true, true, {}, {0}, 0},
        {"4 asks the window for the menu", 4, true, true, true, {}, {4}, 0},
        {"a menu without a grid does nothing", 4, true, false, true, {}, {}, 0},
        {"a menu without a window does nothing", 5, true, true, false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListModel model(services_);
        FakeGrid grid;
        grid.hasManager = c.hasManager;
        model.removes = c.removes;
        if (c.bound) model.Bind(&grid);
        model.OnToolbarCommand(GameWithId(4), static_cast<ToolbarCommand>(c.command));
        RunPostedTasks();
        EXPECT_EQ(model.calls, c.calls);
        EXPECT_EQ(grid.menus, c.menus);
        ASSERT_EQ(model.activations.size(), c.activations);
        if (c.activations != 0) {
            EXPECT_TRUE(model.activations[0].second);
        }
    }
}

// A second listener under "a" replaces the first, and a null listener under "b" never runs.
// Removing an absent name changes nothing. Calls wait for the UI thread's posted tasks.
TEST_F(ModelBaseTest, CountListenersByName) {
    std::vector<std::wstring> heard;
    model_.AddListener(L"a", [&](int32_t n) { heard.push_back(L"first " + std::to_wstring(n)); });
    model_.AddListener(L"a", [&](int32_t n) { heard.push_back(L"a " + std::to_wstring(n)); });
    model_.AddListener(L"b", nullptr);
    model_.AddListener(L"c", [&](int32_t n) { heard.push_back(L"c " + std::to_wstring(n)); });
    model_.NotifyListenersAsync(3);
    EXPECT_TRUE(heard.empty()) << "listeners run later, on the UI thread";
    RunPostedTasks();
    EXPECT_THAT(heard, ElementsAre(L"a 3", L"c 3"));

    model_.RemoveListener(L"c");
    model_.RemoveListener(L"absent");
    model_.NotifyListenersAsync(-1);
    RunPostedTasks();
    EXPECT_THAT(heard, ElementsAre(L"a 3", L"c 3", L"a -1"));
}

// The model posts a listener call and an activation and is destroyed before they run. Its listener
// must not be reached afterwards, and the net statistics call under its name must not touch it.
TEST_F(ModelBaseTest, NothingRunsForAModelThatIsGone) {
    std::vector<int32_t> heard;
    {
        ListModel model(services_);
        model.AddListener(L"a", [&](int32_t n) { heard.push_back(n); });
        model.NotifyListenersAsync(1);
        model.AsyncActivateItem(GameWithId(1), false);
    }
    acceleration_.netStats[L"ListModel"](GameWithId(1), NetSample::FromEngine("stat", 5));
    RunPostedTasks();
    EXPECT_TRUE(heard.empty());
}

// The services the program registers point at the process-wide GameAccelerationModel, so a game
// merged through the interface is seen through the singleton too; nothing here removes game 4242
// again.
TEST_F(ModelBaseTest, TheProgramsModelsWorkOnTheAccelerationModel) {
    GameAcceleration* registered = LibraryServices::Registered().acceleration;
    ASSERT_EQ(registered, &GameAccelerationModel::GetInstance()) << "the models hold the model itself";
    registered->MergeSupportedGames({CatalogueGame(4242, L"Registered")});
    EXPECT_EQ(GameAccelerationModel::GetInstance().FindSupportedGame(Listed(4242)).gameName, L"Registered");
    EXPECT_EQ(registered->FindSupportedGame(Listed(4242)).gameName, L"Registered");
    const auto games = registered->GetSupportedGames();
    EXPECT_TRUE(std::any_of(games.begin(), games.end(), [](const auto& game) { return game.id == 4242; }));
    EXPECT_FALSE(registered->IsBusy());
    EXPECT_EQ(registered->GetAccelState(Listed(4242)), AccelState::Idle);
}

}  // namespace
}  // namespace Tarnvex::test
