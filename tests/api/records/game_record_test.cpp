/*
 * Tests reading and writing GameListPcVo. A parameterised suite checks each integer field's rule
 * through a member pointer. Other tests cover null and empty records, wrong record kinds, lists
 * read item by item, and a write-then-read round trip of the full game.
 */
#include "api/records/game_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/api/records/full_game.h"

namespace korvane {
namespace {

using json = nlohmann::json;

// Parses the text and reads it into a default game, so absent keys keep defaults; a wrong record
// kind throws out of this helper.
GameListPcVo ReadGame(const std::string& text) {
    GameListPcVo game;
    GameListPcVo::FromJson(json::parse(text), game);
    return game;
}

// Key-value text for one member, the int32 field it lands in, and the value expected after
// reading.
struct FieldCase {
    const char* member;  // "key":value
    int32_t GameListPcVo::*field;
    int32_t expected;
};

class GameFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(GameFieldTest, ReadsByTheFieldRule) {
    const FieldCase& c = GetParam();
    // Wraps the member in braces, e.g. "id":12.9 becomes {"id":12.9}.
    EXPECT_EQ(ReadGame(std::string("{") + c.member + "}").*c.field, c.expected);
}

// id is a plain integer: the string and boolean read 0, 12.9 truncates to 12, -5 is kept, and
// 4294967296 (2^32) does not fit 32 bits so reads 0. freeStatus, tool, distributionType and
// regionRequired are enumerated: 2, 103, 101 and releaseArea's 1 are listed, while 4, 3, 10,
// regionRequired's 3 and the float 2.0 read 0.
INSTANTIATE_TEST_SUITE_P(Numbers,
                         GameFieldTest,
                         testing::Values(FieldCase{R"("id":"12")", &GameListPcVo::id, 0},
                                         FieldCase{R"("id":12.9)", &GameListPcVo::id, 12},
                                         FieldCase{R"("id":4294967296)", &GameListPcVo::id, 0},
                                         FieldCase{R"("id":true)", &GameListPcVo::id, 0},
                                         FieldCase{R"("id":-5)", &GameListPcVo::id, -5},
                                         FieldCase{R"("freeStatus":4)", &GameListPcVo::freeStatus, 0},
                                         FieldCase{R"("freeStatus":2.0)", &GameListPcVo::freeStatus, 0},
                                         FieldCase{R"("freeStatus":2)", &GameListPcVo::freeStatus, 2},
                                         FieldCase{R"("tool":103)", &GameListPcVo::tool, 103},
                                         FieldCase{R"("tool":3)", &GameListPcVo::tool, 0},
                                         FieldCase{R"("distributionType":101)", &GameListPcVo::distributionType, 101},
                                         FieldCase{R"("distributionType":10)", &GameListPcVo::distributionType, 0},
                                         FieldCase{R"("releaseArea":1)", &GameListPcVo::releaseArea, 1},
                                         FieldCase{R"("regionRequired":3)", &GameListPcVo::regionRequired, 0},
                                         FieldCase{R"("status":null)", &GameListPcVo::status, 0}));

// An empty object and a null document both leave every field, list and nested registry at its
// default.
TEST(GameListPcVoTest, EmptyObjectAndNullGiveDefaults) {
    for (const char* text : {"{}", "null"}) {
        const GameListPcVo game = ReadGame(text);
        EXPECT_EQ(game.id, 0);
        EXPECT_EQ(game.gameName, L"");
        EXPECT_TRUE(game.startup.empty());
        EXPECT_EQ(game.pcRegistry.registryRoot, L"");
    }
}

// A top-level array or string and a pcRegistry given as an array all throw id 306, the library's
// error for value() on a non-object, so a nested record is held to the same rule as the whole
// record.
TEST(GameListPcVoTest, WrongRecordKindsFailWithTypeError306) {
    for (const char* text : {"[]", "\"game\"", R"({"id":1,"pcRegistry":[]})"}) {
        try {
            ReadGame(text);
            // Reached only if nothing threw.
            ADD_FAILURE() << text << " was read";
        } catch (const json::type_error& e) {
            EXPECT_EQ(e.id, 306) << text;
        }
    }
}

TEST(GameListPcVoTest, ListsAreReadItemByItem) {
    const GameListPcVo game =
        ReadGame(R"({"gameName":5,"startup":[{"startupType":1,"exePath":"a.exe"},"bad",{"supportedAcc":2}],)"
                 R"("accelerationServerVos":{"regionId":"1"},"pcRegistry":null,)"
                 R"("syncAcceleration":[1,"x",100,55]})");
    EXPECT_EQ(game.gameName, L"");
    ASSERT_EQ(game.startup.size(), 3u);
    EXPECT_EQ(game.startup[0].exePath, L"a.exe");
    EXPECT_EQ(game.startup[1].startupType, 0);
    EXPECT_EQ(game.startup[1].exePath, L"");
    EXPECT_EQ(game.startup[2].supportedAcc, 2);
    EXPECT_TRUE(game.accelerationServerVos.empty());
    EXPECT_EQ(game.pcRegistry.registryPath, L"");
    // In syncAcceleration "x" and 55 read 0 while 1 and 100 are kept, so each item is converted on
    // its own and keeps its place.
    EXPECT_EQ(game.syncAcceleration, (std::vector<int32_t>{1, 0, 100, 0}));
}

TEST(GameListPcVoTest, WrittenJsonReadsBackTheSameRecord) {
    const GameListPcVo game = FullGame();
    const json written = GameListPcVo::ToJson(game);
    // FullGame sets twenty fields, so twenty keys show that each one is written, and seven keys
    // show the same for the startup entry's members.
    EXPECT_EQ(written.size(), 20u);
    EXPECT_EQ(written["startup"][0].size(), 7u);
    EXPECT_TRUE(written["pcRegistry"].is_object());
    GameListPcVo readBack;
    // Reading from the dumped text rather than the json value sends the record through
    // serialization and parsing, including the UTF-8 form of its wide strings.
    GameListPcVo::FromJson(json::parse(written.dump()), readBack);
    EXPECT_EQ(readBack.gameName, game.gameName);
    EXPECT_EQ(readBack.accelerationServerVos[0].regionName, L"\u4e9a\u6d32");
    EXPECT_EQ(readBack.syncAcceleration, game.syncAcceleration);
    ExpectSameGame(readBack, game);
}

}  // namespace
}  // namespace korvane
