// The local games, the merged my-games list and the home page's row.

#include <deque>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/home_game_model.h"
#include "library/local_game_model.h"
#include "library/my_game_model.h"
#include "library/recent_game_model.h"
#include "tests/library/library_fakes.h"

namespace Tarnvex::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Builds a catalogue game whose one startup entry points at a launcher's own game id; in the
// fixture, type 1 with id 730 pairs with the Steam game found under that id, and type 3 is the
// Epic game.
korvane::GameListPcVo PlatformGame(int32_t id, int32_t distributeType, const std::wstring& platformId) {
    korvane::GameListPcVo game = CatalogueGame(id);
    korvane::PcStartupVo entry;
    entry.startupType = 2;
    entry.distributeType = distributeType;
    entry.distributeGameId = platformId;
    // Assigning a one-element list drops whatever startup entries CatalogueGame gave the game.
    game.startup = {entry};
    return game;
}

// The path is built from the name under one fixed folder, so two shortcuts with the same name
// share a path, and the path is what single changes are matched by.
GameInfo Shortcut(const std::wstring& name) {
    GameInfo link;
    link.linkName = name;
    link.linkPath = L"C:\\Desktop\\" + name;
    link.type = kLaunchShortcut;
    return link;
}

// No linkPath is set, so such records can only be told apart by launch type and gameId, as the
// single-change test relies on.
GameInfo Launcher(LaunchPlatformType type, const std::wstring& appName, const std::wstring& gameId) {
    GameInfo game;
    game.type = type;
    game.linkName = appName;
    game.gameId = gameId;
    return game;
}

class LocalGamesTest : public LibraryTest {
protected:
    // The members below are constructed before this body runs, so publishing the catalogue here
    // already reaches local_ and matches it against the discovery state set just before.
    LocalGamesTest() {
        // 1 and 4 by shortcut, 2 on Steam, 3 an Epic game, 5 nowhere.
        discovery_.shortcuts = {{Shortcut(L"alpha.LNK").linkPath, Shortcut(L"alpha.LNK")}};
        // Keyed by the install folder; the launcher id "730" is what catalogue game 2 names in its
        // startup entry.
        discovery_.steamGames = {{L"D:\\Steam", Launcher(kLaunchSteam, L"CS", L"730")}};
        // Of these five, only 1 (by shortcut name) and 2 (by Steam id) are found locally with the
        // discovery state above.
        acceleration_.PublishSupportedList({CatalogueGame(1, L"Alpha"), PlatformGame(2, 1, L"730"),
                                            PlatformGame(3, 3, L"Fortnite"), CatalogueGame(4, L"Delta"),
                                            CatalogueGame(5, L"Echo")});
    }

    // Collects internalId in list order; unmatched records show as 0, and bounding the loop by
    // GetGameCount rather than GetItemCount leaves out the empty cell an empty list has.
    std::vector<int32_t> LocalIds() {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < local_.GetGameCount(); ++i)
            ids.push_back(local_.GetItemInfoAt(i).internalId);
        return ids;
    }
    // Stands in for the shortcut reader finishing a full scan: the reload listener the local model
    // registered gets the whole current map, so edits to discovery_.shortcuts count only after
    // this call.
    void ReadAllShortcuts() { discovery_.shortcutListeners[L"LocalGameModel"].onReload(discovery_.shortcuts); }

    // Declared before local_ because local_ takes it by reference, and members are built in
    // declaration order.
    RecentGameModel recent_{services_};
    LocalGameModel local_{services_, recent_};
};

TEST_F(LocalGamesTest, ShortcutsAndSteamGamesOfTheCatalogue) {
    // Republishing the same catalogue gives the same matches: 3 is on Epic but not discovered, 4
    // has no shortcut named for it, and 5 is nowhere.
    acceleration_.PublishSupportedList(acceleration_.supported.GetGames());
    EXPECT_THAT(LocalIds(), ElementsAre(1, 2));
    const GameInfo alpha = local_.FindByGameId(1);
    EXPECT_TRUE(alpha.foundLocally);
    EXPECT_EQ(alpha.linkPath, L"C:\\Desktop\\alpha.LNK");
    EXPECT_EQ(alpha.detail.gameName, L"Alpha");
    EXPECT_EQ(local_.FindByGameId(2).gameId, L"730");
    // A miss returns a record whose internalId is 0.
    EXPECT_EQ(local_.FindByGameId(3).internalId, 0);
    EXPECT_EQ(local_.FindByGameId(5).internalId, 0);
}

TEST_F(LocalGamesTest, AnEmptyListHasOneEmptyCell) {
    // With an empty catalogue there are no games, but the model still reports one cell, an empty
    // record, so the grid has something to show.
    acceleration_.PublishSupportedList({});
    EXPECT_EQ(local_.GetGameCount(), 0);
    EXPECT_EQ(local_.GetItemCount(), 1);
    EXPECT_EQ(local_.GetItemInfoAt(0).internalId, 0);
}

TEST_F(LocalGamesTest, AddedRecordsAreKeptAsTheyCameUntilTheNextReload) {
    MyGameModel myGames(services_, recent_, local_);
    const GameInfo delta = Shortcut(L"Delta.lnk");
    const GameInfo fortnite = Launcher(kLaunchEpic, L"fortnite", L"Fortnite");
    const GameInfo other = Shortcut(L"Other.lnk");
    discovery_.shortcuts[delta.linkPath] = delta;
    discovery_.shortcutListeners[L"LocalGameModel"].onAdded(delta);
    discovery_.epicListeners[L"LocalGameModel"].onAdded(fortnite);
    discovery_.shortcutListeners[L"LocalGameModel"].onAdded(other);
    discovery_.steamListeners[L"LocalGameModel"].onAdded(Launcher(kLaunchSteam, L"Ten", L"10"));
    // Any work the listeners posted is run here, before the list is read.
    RunPostedTasks();

    // The two matched games plus the four single additions, appended in the order they arrived.
    ASSERT_EQ(local_.GetGameCount(), 6);
    EXPECT_THAT(LocalIds(), ElementsAre(1, 2, 0, 0, 0, 0)) << "no catalogue game is looked for";
    EXPECT_EQ(local_.GetItemInfoAt(2).linkPath, delta.linkPath);
    EXPECT_FALSE(local_.GetItemInfoAt(2).foundLocally);
    EXPECT_EQ(local_.GetItemInfoAt(3).gameId, L"Fortnite");
    EXPECT_EQ(local_.GetItemInfoAt(4).linkPath, other.linkPath);
    EXPECT_EQ(local_.GetItemInfoAt(5).gameId, L"10");
    // The Delta shortcut sits at index 2, yet looking up catalogue id 4 misses, since single
    // additions are never matched to the catalogue.
    EXPECT_EQ(local_.FindByGameId(4).internalId, 0) << "a record without a server id is not indexed";
    // Only 1 and 2 carry a catalogue id, so only they reach the my-games list.
    EXPECT_EQ(myGames.GetGameCount(), 2) << "my games list local games of the catalogue only";

    // The next reload matches the shortcut that is now there; the Epic game is not looked for.
    ReadAllShortcuts();
    RunPostedTasks();
    // The reload rebuilds the list from discovery alone: Delta now matches game 4, and the Epic,
    // Other and Steam "10" records, which discovery does not hold, are gone.
    EXPECT_THAT(LocalIds(), ElementsAre(1, 2, 4));
    EXPECT_EQ(myGames.GetGameCount(), 3);
}

TEST_F(LocalGamesTest, ARemovedShortcutStaysAwayAfterTheNextReload) {
    const GameInfo alpha = discovery_.shortcuts.begin()->second;
    discovery_.shortcuts.clear();
    // The removal takes effect at once, without running posted tasks.
    discovery_.shortcutListeners[L"LocalGameModel"].onRemoved(alpha);
    EXPECT_THAT(LocalIds(), ElementsAre(2));
    // The fake counts cache resets; the removal must have caused at least one.
    EXPECT_GE(discovery_.resets, 1);
    // Because the shortcut is also gone from the discovery map, republishing does not bring game 1
    // back.
    acceleration_.PublishSupportedList(acceleration_.supported.GetGames());
    EXPECT_THAT(LocalIds(), ElementsAre(2));
}

TEST_F(LocalGamesTest, AShortcutGameMissedBeforeTheShortcutsWereReadIsFoundAtTheirReload) {
    // At start the reader may have seen no shortcut yet, and the lookup then misses.
    const GameDiscovery::GameMap seen = discovery_.shortcuts;
    discovery_.shortcuts.clear();
    // Emptying the cache makes the catalogue lookup below see no shortcut at all.
    discovery_.ResetLocalGameCache();
    acceleration_.PublishSupportedList(acceleration_.supported.GetGames());
    ASSERT_THAT(LocalIds(), ElementsAre(2));
    discovery_.shortcuts = seen;
    // Only the shortcut reload runs, with no republish, and it alone must recover game 1 in its
    // catalogue position.
    ReadAllShortcuts();
    EXPECT_THAT(LocalIds(), ElementsAre(1, 2));
}

TEST_F(LocalGamesTest, SingleChangesMatchEntriesByPathOrByLauncherId) {
    // The same path in other letters replaces the entry.
    GameInfo again = Shortcut(L"ALPHA.lnk");
    // Differs from the fixture's path only in letter case, so the path match ignores case.
    again.linkPath = L"c:\\desktop\\ALPHA.lnk";
    local_.AddGame(again);
    // The new record takes the old one's place rather than being appended, and it is not matched
    // to the catalogue, hence id 0.
    EXPECT_THAT(LocalIds(), ElementsAre(0, 2));
    EXPECT_EQ(local_.GetItemInfoAt(0).linkPath, L"c:\\desktop\\ALPHA.lnk");

    // Launcher games without a path are told apart by their ids, not taken for one another:
    // adding, removing or removing from the toolbar one of them leaves the others.
    const auto launcherIds = [this] {
        std::vector<std::wstring> ids;
        for (int32_t i = 0; i < local_.GetGameCount(); ++i)
            ids.push_back(local_.GetItemInfoAt(i).gameId);
        return ids;
    };
    // An empty catalogue clears the matched games, so only the launcher records added next remain.
    acceleration_.PublishSupportedList({});
    ASSERT_THAT(LocalIds(), IsEmpty());
    for (const wchar_t* id : {L"10", L"20", L"30"})
        local_.AddGame(Launcher(kLaunchSteam, id, id));
    EXPECT_THAT(launcherIds(), ElementsAre(L"10", L"20", L"30"));

    // Same id but another launch type, so nothing matches.
    local_.RemoveGame(Launcher(kLaunchEpic, L"10", L"10"));
    EXPECT_THAT(launcherIds(), ElementsAre(L"10", L"20", L"30")) << "another launch type stays";
    local_.RemoveGame(Launcher(kLaunchSteam, L"10", L"10"));
    EXPECT_THAT(launcherIds(), ElementsAre(L"20", L"30"));
    // RemoveItem reports whether something was removed.
    EXPECT_TRUE(local_.RemoveItem(Launcher(kLaunchSteam, L"20", L"20")));
    EXPECT_THAT(launcherIds(), ElementsAre(L"30"));
}

TEST_F(LocalGamesTest, AConfirmedRemovalFromTheToolbar) {
    // Prompts are captured instead of shown, so the test can read them and answer them.
    RecordPrompts();
    local_.OnToolbarCommand(local_.FindByGameId(1), kToolbarRemove);
    ASSERT_EQ(prompts_.size(), 1u);
    // The prompt names the game by its catalogue name.
    EXPECT_EQ(prompts_[0].text, L"确定从本地游戏列表中删除游戏 \"Alpha\" 吗？");
    // Nothing is removed until the prompt is answered.
    EXPECT_THAT(LocalIds(), ElementsAre(1, 2));
    // Confirming removes game 1 and unindexes it, while game 2 stays findable.
    prompts_[0].callback(kPromptConfirm);
    EXPECT_THAT(LocalIds(), ElementsAre(2));
    EXPECT_EQ(local_.FindByGameId(1).internalId, 0);
    EXPECT_EQ(local_.FindByGameId(2).gameId, L"730");
}

TEST_F(LocalGamesTest, ItemsHideThePinAndShowDetails) {
    FakeGrid grid;
    std::unique_ptr<GameGridCell> cell = local_.CreateItemControl(0, &grid);
    // Game cells come back as FakeItem; a null cast would mean a placeholder or another cell type.
    FakeItem* item = dynamic_cast<FakeItem*>(cell.get());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->pinHidden);
    item->onDetail(item->info);
    EXPECT_THAT(mainFrameEvents_, ElementsAre(L"ShowAccelDetailEvent"));

    // A record with no catalogue id is not recorded as recent; one with an id is.
    local_.RecordRecentGame(GameInfo());
    EXPECT_EQ(recent_.GetCount(), 0);
    local_.RecordRecentGame(Listed(1));
    EXPECT_EQ(recent_.GetCount(), 1);
}

// MergeSources puts the first recent games first (three in the first case, though all five are
// passed as the count), then server recommendations, then the remaining recent games, then local
// ones. It drops later duplicates by internalId and stamps the source: 0 for recent, 1 for local,
// 2 for server.
TEST(MyGamesMergeTest, Sources) {
    auto games = [](std::initializer_list<int32_t> ids) {
        std::vector<GameInfo> list;
        for (int32_t id : ids) {
            list.emplace_back();
            list.back().internalId = id;
        }
        return list;
    };
    auto server = [&](std::initializer_list<int32_t> ids) {
        std::vector<GameInfo> list = games(ids);
        for (GameInfo& game : list)
            game.source = GameInfo::kServerRecommendations;
        return list;
    };
    struct Case {
        const char* name;
        std::vector<GameInfo> recent, server, local;
        std::vector<int32_t> ids;
        // Expected sources in merged order: 0 recent, 1 local, 2 server.
        std::vector<int32_t> sources;
    };
    const Case cases[] = {
        {"three recent first",
         games({1, 2, 3, 4, 5}),
         server({24, 2, 25}),
         games({26, 1}),
         {1, 2, 3, 24, 25, 4, 5, 26},
         {0, 0, 0, 2, 2, 0, 0, 1}},
        {"one recent", games({1}), server({24, 25}), {}, {1, 24, 25}, {0, 2, 2}},
        {"no recent", {}, server({24}), games({26, 24}), {24, 26}, {2, 1}},
        {"a local game that is also recent is listed as recent", games({1}), {}, games({1, 26}), {1, 26}, {0, 1}},
        {"server entries without an id are all kept", {}, server({0, 0}), games({0}), {0, 0}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<GameInfo> merged =
            MyGameModel::MergeSources(c.recent, c.server, c.local, static_cast<int32_t>(c.recent.size()));
        std::vector<int32_t> ids, sources;
        for (const GameInfo& game : merged) {
            ids.push_back(game.internalId);
            sources.push_back(game.source);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(sources, c.sources);
    }
}

class MyGamesTest : public LocalGamesTest {
protected:
    // myGames_ is already built when this body runs, so it starts with recent game 5 ahead of
    // local games 1 and 2.
    MyGamesTest() {
        recent_.AddRecent(Listed(5));
        RunPostedTasks();
    }
    // The server's recommendations arrive a second after the grid was bound.
    void ServerRecommends(std::vector<korvane::GameListPcVo> games) {
        // Exactly one timer, of one second, must be waiting; firing it sends the request that the
        // fake then answers as a success with the given games.
        ASSERT_EQ(timers_.Waiting().size(), 1u);
        EXPECT_EQ(timers_.Waiting()[0]->delayMs, 1000u);
        timers_.FireAll();
        korvane::ResponseViewListGameListPcVo reply;
        reply.data = std::move(games);
        FakeBusiness::Answer(business_.advertGames, true, reply);
        RunPostedTasks();
    }

    MyGameModel myGames_{services_, recent_, local_};
    FakeGrid grid_;
};

TEST_F(MyGamesTest, TheGridShowsEverySourceWithItsButtons) {
    grid_.singleRow = true;
    // Binding turns the grid into a multi-row, vertically scrolling list with no fixed column
    // count.
    myGames_.BindGrid(&grid_);
    EXPECT_FALSE(grid_.singleRow);
    EXPECT_EQ(grid_.columns, 0);
    EXPECT_TRUE(grid_.verticalScroll);
    EXPECT_FALSE(grid_.horizontalScroll);
    EXPECT_THAT(grid_.ItemIds(), ElementsAre(5, 1, 2));
    ServerRecommends({CatalogueGame(9, L"Nine"), CatalogueGame(1)});
    // Server 9 and 1 follow recent 5; local 1 is dropped as a duplicate, so the 1 shown carries
    // the server source.
    EXPECT_THAT(grid_.ItemIds(), ElementsAre(5, 9, 1, 2));
    // A recommended game unknown to the catalogue is added to the supported list.
    EXPECT_EQ(acceleration_.supported.FindGame(Listed(9)).gameName, L"Nine");

    struct Expected {
        int32_t source;
        bool pinHidden;
    };
    // Only recent entries show the pin button.
    const Expected expected[] = {{0, false}, {2, true}, {2, true}, {1, true}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid_.Item(i)->info.source, expected[i].source);
        EXPECT_EQ(grid_.Item(i)->hiddenParts.count(L"pinBtnLayout") != 0, expected[i].pinHidden);
        EXPECT_TRUE(grid_.Item(i)->onDetail);
        EXPECT_TRUE(grid_.Item(i)->compact);
    }
}

TEST_F(MyGamesTest, RemovalAndPinningBySource) {
    myGames_.BindGrid(&grid_);
    ServerRecommends({CatalogueGame(9)});
    GameInfo server = myGames_.GetItemInfoAt(1);
    ASSERT_EQ(server.source, GameInfo::kServerRecommendations);
    // Removing a server entry drops it from the grid; removing it again finds nothing and returns
    // false.
    EXPECT_TRUE(myGames_.RemoveItem(server));
    EXPECT_THAT(grid_.ItemIds(), ElementsAre(5, 1, 2));
    EXPECT_FALSE(myGames_.RemoveItem(server));

    // Index 1 is now local game 1, since the row reads 5, 1, 2.
    myGames_.PinItem(myGames_.GetItemInfoAt(1));
    EXPECT_EQ(recent_.GetCount(), 1) << "pinning a local game changes nothing";
    GameInfo odd = Listed(1);
    odd.source = 7;
    // A source that is neither recent, local nor server is not removed.
    EXPECT_FALSE(myGames_.RemoveItem(odd));

    // Removing a recent entry removes it from the recent model, which then rebuilds the row.
    EXPECT_TRUE(myGames_.RemoveItem(myGames_.GetItemInfoAt(0)));
    RunPostedTasks();
    EXPECT_EQ(recent_.GetCount(), 0);
    EXPECT_THAT(grid_.ItemIds(), ElementsAre(1, 2));
}

TEST_F(MyGamesTest, AChangeThatKeepsTheOrderRebuildsNothing) {
    myGames_.BindGrid(&grid_);
    RunPostedTasks();
    int notified = 0;
    myGames_.AddListener(L"t", [&](int32_t) { ++notified; });
    const int rebuilds = grid_.rebuilds;
    // Game 5 is already first, so the merged order is the same: no grid rebuild and no listener
    // call.
    recent_.AddRecent(Listed(5));
    recent_.NotifyListenersAsync(1);
    RunPostedTasks();
    EXPECT_EQ(grid_.rebuilds, rebuilds);
    EXPECT_EQ(notified, 0);
}

// The window that held the grid is going: the model must not rebuild it later.
TEST_F(MyGamesTest, AnUnboundGridIsNoLongerRebuilt) {
    myGames_.BindGrid(&grid_);
    FakeGrid other;
    // Unbinding a grid that is not bound, or null, leaves the bound grid alone.
    myGames_.UnbindGrid(&other);
    myGames_.UnbindGrid(nullptr);
    recent_.AddRecent(Listed(6));
    RunPostedTasks();
    EXPECT_THAT(grid_.ItemIds(), ElementsAre(6, 5, 1, 2)) << "another grid's unbinding leaves this one bound";

    myGames_.UnbindGrid(&grid_);
    const int rebuilds = grid_.rebuilds;
    recent_.AddRecent(Listed(7));
    RunPostedTasks();
    // The model keeps merging (7, 6, 5, 1, 2) after unbinding, but no longer touches the old grid
    // or hands out its cells.
    EXPECT_EQ(myGames_.GetGameCount(), 5);
    EXPECT_EQ(grid_.rebuilds, rebuilds);
    EXPECT_EQ(myGames_.FindItemControl(Listed(6)), nullptr);
}

TEST_F(MyGamesTest, AFailedRecommendationChangesNothing) {
    myGames_.BindGrid(&grid_);
    // The timer is fired without checking it, and the request is answered as a failure.
    timers_.FireAll();
    FakeBusiness::Answer(business_.advertGames, false, korvane::ResponseViewListGameListPcVo());
    RunPostedTasks();
    EXPECT_THAT(grid_.ItemIds(), ElementsAre(5, 1, 2));
}

TEST_F(MyGamesTest, ActivateGameById) {
    RecordPrompts();
    // A signed-in user is set up before any game is started.
    users_.current.uid = L"1";
    users_.current.sign = L"s";
    // Id 0 and an id missing from the list both return false without starting anything.
    EXPECT_FALSE(myGames_.ActivateGameById(0));
    EXPECT_FALSE(myGames_.ActivateGameById(77));
    EXPECT_TRUE(myGames_.ActivateGameById(2));
    // The start is posted, so it is only seen after the tasks run.
    RunPostedTasks();
    ASSERT_EQ(acceleration_.starts.size(), 1u);
    EXPECT_EQ(acceleration_.starts[0].game.internalId, 2);
}

class HomeGamesTest : public MyGamesTest {
protected:
    // The home row reads its games from the my-games model rather than from the sources
    // themselves.
    HomeGameModel home_{services_, myGames_};
};

TEST_F(HomeGamesTest, FourCellsWhateverTheNumberOfGames) {
    struct Case {
        const char* name;
        std::vector<int32_t> recent;
        std::vector<int32_t> ids;
        size_t placeholders;
        int32_t told;
    };
    const Case cases[] = {
        {"no games", {}, {}, 4, 0},
        {"two games", {11, 12}, {12, 11}, 2, 2},
        {"six games", {11, 12, 13, 14, 15, 16}, {16, 15, 14, 13}, 0, 4},
    };
    // Every grid outlives the test: the model keeps the last one bound.
    std::deque<FakeGrid> grids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty catalogue removes the local games, and the recent list is emptied next, so each
        // case's row holds only its own recent games.
        acceleration_.PublishSupportedList({});
        while (recent_.GetCount() > 0)
            recent_.RemoveItem(recent_.GetItemInfoAt(0));
        for (int32_t id : c.recent)
            recent_.AddRecent(Listed(id));
        RunPostedTasks();
        std::vector<int32_t> told;
        // One notification with the number of games shown is expected, capped at four.
        home_.AddListener(L"t", [&](int32_t n) { told.push_back(n); });
        FakeGrid& grid = grids.emplace_back();
        home_.BindGrid(&grid);
        RunPostedTasks();

        EXPECT_TRUE(grid.singleRow);
        // The home row is forced into one row with a large column count, unlike the my-games grid.
        EXPECT_EQ(grid.columns, 999);
        ASSERT_EQ(grid.cells.size(), 4u);
        EXPECT_EQ(grid.ItemIds(), c.ids);
        EXPECT_THAT(told, ElementsAre(c.told));
        // Cells with no game are placeholders of the same size, so the row always holds four
        // cells.
        for (size_t i = 0; i < 4; ++i) {
            if (FakeItem* item = grid.Item(i)) {
                EXPECT_FALSE(item->compact);
                EXPECT_EQ(item->width, 230);
                EXPECT_EQ(item->height, 374);
            } else {
                FakePlaceholder* placeholder = grid.Placeholder(i);
                ASSERT_NE(placeholder, nullptr);
                EXPECT_EQ(placeholder->width, 230);
                EXPECT_EQ(placeholder->height, 374);
                EXPECT_TRUE(placeholder->enabled);
                EXPECT_TRUE(placeholder->mouseEnabled);
            }
        }
        // An index past the games shown yields an empty record.
        EXPECT_EQ(home_.GetItemInfoAt(5).internalId, 0);
        // Removed before `told` goes out of scope, so no later case notifies into a destroyed
        // vector.
        home_.RemoveListener(L"t");
    }
}

TEST_F(HomeGamesTest, PlaceholdersLeadToTheRecommendedGames) {
    acceleration_.PublishSupportedList({});
    recent_.RemoveItem(Listed(5));
    RunPostedTasks();
    home_.BindGrid(&grid_);
    ASSERT_NE(grid_.Placeholder(3), nullptr);
    // With no games, every cell is a placeholder; clicking one opens the recommended games.
    grid_.Placeholder(3)->onClick();
    EXPECT_THAT(mainFrameEvents_, ElementsAre(L"ShowHotGameEvent"));
}

TEST_F(HomeGamesTest, ItemsStartThroughHomeAndChangeThroughMyGames) {
    RecordPrompts();
    users_.current.uid = L"1";
    users_.current.sign = L"s";
    home_.BindGrid(&grid_);
    // Cell 1 is local game 1, behind recent game 5.
    FakeItem* item = grid_.Item(1);
    ASSERT_NE(item, nullptr);
    item->onClick(item->info);
    RunPostedTasks();
    ASSERT_EQ(acceleration_.starts.size(), 1u);
    EXPECT_EQ(acceleration_.starts[0].game.internalId, 1);
    // The click both starts acceleration and moves game 1 to the front of the recent list.
    EXPECT_EQ(recent_.GetItemInfoAt(0).internalId, 1) << "recorded through the my-games model";
    RunPostedTasks();

    // The game being accelerated shows its state again in the rebuilt row.
    acceleration_.busy = true;
    acceleration_.currentGame = Listed(2);
    // Taken after the posted tasks ran, so it points at a cell of the current row, where recent
    // game 1 comes first.
    FakeItem* removable = grid_.Item(0);
    removable->onToolbar(removable->info, kToolbarRemove);
    RunPostedTasks();
    // Removing game 1 from the toolbar leaves only recent game 5.
    EXPECT_EQ(recent_.GetCount(), 1);
    int refreshed = 0;
    for (size_t i = 0; i < grid_.cells.size(); ++i)
        if (FakeItem* shown = grid_.Item(i); shown != nullptr && shown->info.internalId == 2)
            refreshed += shown->refreshes;
    // Any cell showing game 2, the game being accelerated, must have been refreshed at least once.
    EXPECT_GE(refreshed, 1);
}

}  // namespace
}  // namespace Tarnvex::test
