/*
 * Tests GameInfo: its construction from a server record (GameListPcVo), the mapping from
 * distribution fields to a launch platform, copying, and its JSON form. GameInfoToJson writes
 * eighteen local fields. Reading through the json constructor or GameInfoFromJson converts most
 * fields leniently, but throws json::type_error for non-object input and for wrong types of sizes
 * and times, keeping the fields assigned before the failure. ParseLaunchPlatformType accepts exact
 * lower-case names or integer codes only.
 */
#include "discovery/game_info.h"

#include <gtest/gtest.h>

#include "tests/api/records/full_game.h"

namespace korvane {
namespace {

using json = nlohmann::json;

struct LaunchCase {
    int32_t digitalDistribution;
    int32_t distributionType;
    LaunchPlatformType expected;
};

TEST(GameInfoTest, LaunchPlatformFollowsTheDistribution) {
    // With digitalDistribution 2, distributionType 1 to 5 picks the store and 6 gives none. Any
    // other digitalDistribution, here 1 or 0, gives a shortcut whatever distributionType says.
    const LaunchCase cases[] = {{2, 1, kLaunchSteam},     {2, 2, kLaunchWegame},  {2, 3, kLaunchEpic},
                                {2, 4, kLaunchBattlenet}, {2, 5, kLaunchEa},      {2, 6, kLaunchNone},
                                {1, 6, kLaunchShortcut},  {0, 1, kLaunchShortcut}};
    for (const LaunchCase& c : cases) {
        GameListPcVo vo;
        vo.digitalDistribution = c.digitalDistribution;
        vo.distributionType = c.distributionType;
        EXPECT_EQ(GameInfo(vo).type, c.expected) << c.digitalDistribution << "/" << c.distributionType;
    }
}

TEST(GameInfoTest, ConvertsAServerRecord) {
    GameListPcVo vo = FullGame();
    // With packageId cleared, gameId is the record's id as decimal text, sign included, so -730
    // gives "-730".
    vo.packageId.clear();
    vo.id = -730;
    const GameInfo info(vo);
    EXPECT_EQ(info.internalId, -730);
    EXPECT_EQ(info.linkName, vo.gameName);
    // For a server record, linkPath holds the game's name rather than a file path.
    EXPECT_EQ(info.linkPath, vo.gameName);
    EXPECT_EQ(info.gameId, L"-730");
    EXPECT_EQ(info.detail.englishName, vo.englishName);
    EXPECT_FALSE(info.foundLocally);
    EXPECT_EQ(info.targetPath, L"");

    EXPECT_EQ(GameInfo(FullGame()).gameId, L"730");
}

TEST(GameInfoTest, CopiesKeepDetailFlagAndSource) {
    GameInfo info(FullGame());
    info.foundLocally = true;
    info.source = GameInfo::kServerRecommendations;
    const GameInfo copy = info;
    EXPECT_TRUE(copy.foundLocally);
    EXPECT_EQ(copy.source, GameInfo::kServerRecommendations);
    ExpectSameGame(copy.detail, info.detail);
}

// Sets all eighteen JSON fields to non-default values, among them a non-ASCII link name, a
// negative iconIndex, hotKey at 65535 and an installSize just past 32 bits, so that any lossy
// conversion would show.
GameInfo LocalGame() {
    GameInfo game;
    game.linkPath = L"C:\\Users\\Public\\Desktop\\\u6e38\u620f.lnk";
    game.linkName = L"\u6e38\u620f";
    game.targetPath = L"D:\\Games\\game.exe";
    game.arguments = L"-windowed \"x\"";
    game.description = L"desc";
    game.iconLocation = L"D:\\Games\\game.ico";
    game.iconIndex = -3;
    game.workingDirectory = L"D:\\Games";
    game.showCmd = 7;
    game.hotKey = 65535;
    game.targetDisplayName = L"Game";
    game.gameId = L"1172470";
    game.type = kLaunchSteam;
    game.lastUpdated = 1700000000;
    game.stateFlags = 4;
    game.installSize = 0x1'0000'0001ULL;
    game.libraryRoot = L"D:\\SteamLibrary";
    game.internalId = 2001;
    return game;
}

TEST(GameInfoJsonTest, RoundTripsTheEighteenLocalFields) {
    const GameInfo game = LocalGame();
    const json written = GameInfoToJson(game);
    EXPECT_EQ(written.size(), 18u);
    // type is written as its number, not its name.
    EXPECT_TRUE(written["type"].is_number_integer());
    EXPECT_TRUE(written["hotKey"].is_number_unsigned());
    // Dumping and reparsing tests the text form, not only the in-memory json.
    const GameInfo readBack(json::parse(written.dump()));
    EXPECT_EQ(GameInfoToJson(readBack), written);
    // 0x1'0000'0001 is 4294967297; getting it back shows the size is not cut to 32 bits.
    EXPECT_EQ(readBack.installSize, 0x1'0000'0001ULL);
    EXPECT_EQ(readBack.linkName, game.linkName);
}

TEST(GameInfoJsonTest, ReadingKeepsDetailFlagAndSource) {
    GameInfo target(FullGame());
    target.foundLocally = true;
    target.source = GameInfo::kLocalGames;
    // Only linkName is given; the other JSON fields are reset, while detail, foundLocally and
    // source, which the JSON does not carry, are left as they were.
    GameInfoFromJson(json::parse(R"({"linkName":"x"})"), target);
    EXPECT_EQ(target.linkName, L"x");
    EXPECT_EQ(target.linkPath, L"");  // absent keys take their defaults
    EXPECT_EQ(target.internalId, 0);
    EXPECT_TRUE(target.foundLocally);
    EXPECT_EQ(target.source, GameInfo::kLocalGames);
    EXPECT_EQ(target.detail.id, 730);
}

TEST(GameInfoJsonTest, NullGivesDefaults) {
    GameInfo target = LocalGame();
    // A null json resets every JSON field, whereas an array or a number throws (see below).
    GameInfoFromJson(json(), target);
    EXPECT_EQ(GameInfoToJson(target), GameInfoToJson(GameInfo()));
}

TEST(GameInfoJsonTest, ConvertsLenientlyExceptForSizesAndTimes) {
    // Traced: 3 for a string gives an empty string, "2" for an integer gives 0, 1.9 is truncated
    // to 1, null gives 0, -1 wraps to UINT64_MAX, 12.7 is truncated to 12, and "epic" is accepted
    // as a name.
    const GameInfo game(json::parse(R"({"linkName":3,"iconIndex":"2","hotKey":1.9,"showCmd":null,"installSize":-1,)"
                                    R"("lastUpdated":12.7,"type":"epic"})"));
    EXPECT_EQ(game.linkName, L"");
    EXPECT_EQ(game.iconIndex, 0);
    EXPECT_EQ(game.hotKey, 1);
    EXPECT_EQ(game.showCmd, 0);
    EXPECT_EQ(game.installSize, UINT64_MAX);
    EXPECT_EQ(game.lastUpdated, 12u);
    EXPECT_EQ(game.type, kLaunchEpic);
    // A hotKey outside 0 to 65535 gives 0 rather than wrapping.
    EXPECT_EQ(GameInfo(json::parse(R"({"hotKey":65536})")).hotKey, 0);
    EXPECT_EQ(GameInfo(json::parse(R"({"hotKey":-1})")).hotKey, 0);
    EXPECT_EQ(GameInfo(json::parse("{}")).installSize, 0u);
    // Beyond what 64 bits hold: 0, not whatever the conversion happens to give.
    EXPECT_EQ(GameInfo(json::parse(R"({"installSize":1e30})")).installSize, 0u);
    // A whole-valued float within range converts exactly.
    EXPECT_EQ(GameInfo(json::parse(R"({"installSize":4294967296.0})")).installSize, 4294967296u);
}

TEST(GameInfoJsonTest, TypeErrorsStopTheRead) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[]", "[json.exception.type_error.306] cannot use value() with array"},
        {"7", "[json.exception.type_error.306] cannot use value() with number"},
        {R"({"installSize":null})", "[json.exception.type_error.302] type must be number, but is null"},
        {R"({"lastUpdated":"5"})", "[json.exception.type_error.302] type must be number, but is string"},
    };
    // Every case has to throw, and the exact message pins down which check failed.
    for (const auto& c : cases) {
        try {
            GameInfo game{json::parse(c.text)};
            ADD_FAILURE() << c.text << " was read";
        } catch (const json::type_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(GameInfoJsonTest, FailedReadKeepsTheFieldsBeforeTheFailure) {
    GameInfo target;
    // lastUpdated fails after linkName and gameId have been assigned, and those assignments stay
    // in place.
    EXPECT_THROW(GameInfoFromJson(json::parse(R"({"linkName":"a","gameId":"g","lastUpdated":[]})"), target),
                 json::type_error);
    EXPECT_EQ(target.linkName, L"a");
    EXPECT_EQ(target.gameId, L"g");
}

TEST(LaunchPlatformTypeTest, ParsesNamesAndNumbersOnly) {
    const struct {
        const char* text;
        LaunchPlatformType expected;
    } cases[] = {{"\"steam\"", kLaunchSteam},
                 {"2", kLaunchSteam},
                 {"\"Steam\"", kLaunchNone},
                 {"\"STEAM\"", kLaunchNone},
                 {"10", kLaunchNone},
                 {"2.0", kLaunchNone},
                 {"\"rockstar\"", kLaunchRockstar},
                 {"9", kLaunchRockstar},
                 {"0", kLaunchNone},
                 {"-2", kLaunchNone},
                 {"null", kLaunchNone},
                 {"true", kLaunchNone},
                 {"[2]", kLaunchNone},
                 {"\"shortcut\"", kLaunchShortcut}};
    // 2.0 is refused even though it equals 2, and so are true and [2].
    for (const auto& c : cases)
        EXPECT_EQ(ParseLaunchPlatformType(json::parse(c.text)), c.expected) << c.text;
}

}  // namespace
}  // namespace korvane
