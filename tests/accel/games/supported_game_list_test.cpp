/*
 * Tests SupportedGameListManager, which holds a list of game records and derives from it an id
 * lookup, a map of platform records keyed by distribution type or tool value, and one global
 * region. Records come in three ways: LoadFromJsonString parses a JSON array, SetGames replaces
 * the whole list and MergeGames updates records in place by id. After each of these calls the
 * tests check the derived lookups, not just the list.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accel/games/supported_game_list_manager.h"
#include "tests/support/fakes/log_capture.h"

namespace {

using korvane::AccelerationServerVo;
using korvane::GameListPcVo;

// Builds a record with one acceleration server per region code, each with regionId "r" plus the
// id. The global region's regionId therefore names its source record: Game(5, {L"global"}) yields
// r5.
GameListPcVo Game(int32_t id, std::vector<std::wstring> regionCodes = {}, int32_t digital = 0, int32_t type = 0) {
    GameListPcVo game;
    game.id = id;
    game.gameName = L"game " + std::to_wstring(id);
    game.digitalDistribution = digital;
    game.distributionType = type;
    for (const std::wstring& code : regionCodes)
        game.accelerationServerVos.push_back({L"r" + std::to_wstring(id), L"region of " + std::to_wstring(id), code});
    return game;
}

// Only internalId is set, because FindGame matches it against a record's id, as every lookup here
// shows.
GameInfo InfoOf(int32_t id) {
    GameInfo info;
    info.internalId = id;
    return info;
}

// Keeps list order and duplicates, so tests can check both where records went and how many stayed.
std::vector<int32_t> IdsOf(const SupportedGameListManager& list) {
    std::vector<int32_t> ids;
    for (const GameListPcVo& game : list.GetGames())
        ids.push_back(game.id);
    return ids;
}

TEST(SupportedGameListTest, LoadsAnArrayAndRefusesOtherTexts) {
    SupportedGameListManager list;
    // An array of objects is accepted even when a record lacks gameName, as the second element
    // shows.
    EXPECT_TRUE(list.LoadFromJsonString(R"([{"id":5,"gameName":"A"},{"id":6}])"));
    EXPECT_EQ(list.FindGame(InfoOf(5)).gameName, L"A");

    tarnvex::test::LogCapture log;
    // A JSON object is refused without a log line, while malformed text is refused with a logged
    // parse error.
    EXPECT_FALSE(list.LoadFromJsonString("{}"));
    EXPECT_TRUE(log.messages().empty());
    EXPECT_FALSE(list.LoadFromJsonString("[{\"id\":5},"));
    EXPECT_TRUE(log.contains(L"SupportedGameListManager: failed to parse json: "));
    // One element that is not an object refuses the whole array, so the ids 5 and 6 from the first
    // load remain.
    EXPECT_FALSE(list.LoadFromJsonString(R"([{"id":7},3])"));
    EXPECT_EQ(IdsOf(list), (std::vector<int32_t>{5, 6})) << "a refused text changes nothing";

    // An empty array is accepted and clears the games, the platform map and the global region
    // alike.
    EXPECT_TRUE(list.LoadFromJsonString("[]"));
    EXPECT_TRUE(list.GetGames().empty());
    EXPECT_TRUE(list.GetPlatformMap().empty());
    EXPECT_TRUE(list.GetGlobalRegion().regionCode.empty());
}

TEST(SupportedGameListTest, LookupsByIdPlatformAndGlobalRegion) {
    SupportedGameListManager list;
    GameListPcVo tool = Game(9);
    tool.tool = 7;
    // One list holds a duplicate id, an id 0 record, a tool and mixed region spellings. The first
    // code that reads as global in any letter case wins, and that is the second id-5 record.
    list.SetGames({Game(5, {L"asia"}), Game(5, {L"GLOBAL"}), Game(0, {L"Global"}, 1, 2), tool, Game(11, {}, 2, 4),
                   Game(12, {L"global "}, 3, 6)});
    EXPECT_EQ(IdsOf(list).size(), 6u) << "both records of id 5 stay";
    EXPECT_EQ(list.FindGame(InfoOf(5)).accelerationServerVos[0].regionCode, L"GLOBAL") << "the later one is found";
    EXPECT_EQ(list.FindGame(InfoOf(0)).id, 0);
    EXPECT_EQ(list.FindGame(InfoOf(404)).gameName, L"");
    EXPECT_EQ(list.GetGlobalRegion().regionCode, L"GLOBAL");
    EXPECT_EQ(list.GetGlobalRegion().regionId, L"r5");

    const auto platforms = list.GetPlatformMap();
    // Three platforms remain: distribution 1 under type 2, the tool under its tool value 7, and
    // distribution 3 under type 6. Distribution 2 is left out.
    EXPECT_EQ(platforms.size(), 3u);
    EXPECT_EQ(platforms.at(2).id, 0) << "a record without id still counts for the platforms";
    EXPECT_EQ(platforms.at(7).id, 9);
    EXPECT_EQ(platforms.at(7).digitalDistribution, 3) << "a tool is filed as distribution 3";
    EXPECT_EQ(list.FindGame(InfoOf(9)).digitalDistribution, 3);
    EXPECT_EQ(platforms.count(4), 0u) << "distribution 2 is no platform";
    EXPECT_EQ(platforms.at(6).id, 12);
}

TEST(SupportedGameListTest, MergesInPlaceAndKeepsTheFirstGlobalRegion) {
    SupportedGameListManager list;
    list.SetGames({Game(4), Game(5), Game(6)});
    GameListPcVo renamed = Game(5, {L"global"});
    renamed.gameName = L"renamed";
    // Merging replaces id 5 in place and appends 7. Records with id 0 or -1 join neither the list
    // nor the platforms.
    list.MergeGames({renamed, Game(0, {}, 1, 8), Game(-1, {}, 1, 9), Game(7, {L"Global"})});
    EXPECT_EQ(IdsOf(list), (std::vector<int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(list.FindGame(InfoOf(5)).gameName, L"renamed");
    EXPECT_TRUE(list.GetPlatformMap().empty()) << "records without a positive id add nothing";
    // The global region taken from the merged id 5 stays, even though 7 also reads as global.
    EXPECT_EQ(list.GetGlobalRegion().regionId, L"r5");
    list.MergeGames({});
    EXPECT_EQ(IdsOf(list).size(), 4u);

    list.SetGames({Game(7, {L"Global"}), Game(5, {L"global"})});
    EXPECT_EQ(list.GetGlobalRegion().regionId, L"r7") << "a replacement chooses again";
}

}  // namespace
