/*
 * Tests the per-game caches that save to JSON files in the data folder (regions in
 * game_regions.data, start types in game_start_types.data), the parser of their decimal game-id
 * keys, and ResolveStartMode. GameCacheTest points the data folder at a new temporary folder for
 * each test, so each cache loads only what the test wrote there. A second cache built on the same
 * folder checks what Set saved.
 */
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accel/engine/start_mode.h"
#include "accel/games/game_id_cache.h"
#include "accel/games/game_region_cache.h"
#include "accel/games/game_start_type_cache.h"
#include "foundation/files/app_paths.h"
#include "foundation/win/win_handle.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::WriteFileBytes;

class GameCacheTest : public testing::Test {
protected:
    // Finding a *.tmp after Set would mean a save left its temporary file behind.
    bool HasTemporaryFiles() const {
        WIN32_FIND_DATAW found;
        return utility::UniqueFindHandle(::FindFirstFileW(folder_.file(L"*.tmp").c_str(), &found)).valid();
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder folder_;
    AppPaths::ScopedOverride dataFolder_{folder_.path()};
};

// Accepted keys are an optional '-' followed only by digits, leading zeros allowed, within int32;
// '+', spaces, trailing letters and out-of-range values fail.
TEST(GameIdKeyTest, DecimalNamesInsideTheInt32Range) {
    const struct {
        const char* name;
        bool ok;
        int32_t id;
    } cases[] = {{"42", true, 42},
                 {"-7", true, -7},
                 {"010", true, 10},
                 {"2147483647", true, INT32_MAX},
                 {"-2147483648", true, INT32_MIN},
                 {"2147483648", false, 0},
                 {"4294967296", false, 0},
                 {"abc", false, 0},
                 {"-", false, 0},
                 {"", false, 0},
                 {"12a", false, 0},
                 {"+5", false, 0},
                 {"--5", false, 0},
                 {" 5", false, 0},
                 {"99999999999999999999", false, 0}};
    for (const auto& c : cases) {
        int32_t id = 0;
        EXPECT_EQ(ParseGameIdKey(c.name, id), c.ok) << c.name;
        // The id is compared only on success; its value after a failure is not checked.
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.name;
        }
    }
}

TEST_F(GameCacheTest, RegionsAreWrittenIndentedAndReadBackByAFreshCache) {
    GameRegionCache cache;
    CachedRegion region;
    EXPECT_FALSE(cache.Get(42, region));
    cache.Set(42, RegionEntry{L"3", L"\u4e9a\u670d", L"asia", {}});
    // Set writes the file at once, indented by four spaces with keys sorted, so it can be read
    // right after the call.
    EXPECT_EQ(ReadFileBytes(folder_.file(L"game_regions.data")),
              "{\n    \"42\": {\n        \"code\": \"asia\",\n        \"id\": \"3\",\n"
              "        \"name\": \"\xE4\xBA\x9A\xE6\x9C\x8D\"\n    }\n}");
    cache.Set(-7, RegionEntry{L"1", L"g", L"global", {}});
    EXPECT_FALSE(HasTemporaryFiles());

    GameRegionCache fresh;
    ASSERT_TRUE(fresh.Get(42, region));
    EXPECT_EQ(region.id, L"3");
    EXPECT_EQ(region.name, L"\u4e9a\u670d");
    ASSERT_TRUE(fresh.Get(-7, region));
    EXPECT_EQ(region.code, L"global");
}

TEST_F(GameCacheTest, RegionMembersThatBreakTheRulesAreSkippedAlone) {
    WriteFileBytes(folder_.file(L"game_regions.data"),
                   R"({"1":{"id":"a","code":"c","name":"n"},"2":{"id":""},"3":{"code":"c"},"4":{"id":"d","code":5},)"
                   R"("5":{"id":"e"},"abc":{"id":"x"},"-":{"id":"x"},"4294967296":{"id":"x"},"12a":{"id":"x"},)"
                   R"("-7":{"id":"m"},"6":"text","010":{"id":"ten-a"},"10":{"id":"ten-b"}})");
    GameRegionCache cache;
    CachedRegion region;
    EXPECT_TRUE(cache.Get(1, region));
    EXPECT_FALSE(cache.Get(2, region));
    EXPECT_FALSE(cache.Get(3, region));
    EXPECT_FALSE(cache.Get(4, region));
    ASSERT_TRUE(cache.Get(5, region));
    EXPECT_EQ(region.code, L"");
    EXPECT_EQ(region.name, L"");
    ASSERT_TRUE(cache.Get(-7, region));
    EXPECT_FALSE(cache.Get(6, region));
    ASSERT_TRUE(cache.Get(10, region));
    // "010" and "10" both parse to 10, so the second one read replaces the first.
    EXPECT_EQ(region.id, L"ten-b") << "of two names of one number the later in order wins";
}

TEST_F(GameCacheTest, ADamagedFileGivesAnEmptyCacheThatTheNextSetReplaces) {
    // A truncated file loads as an empty cache, and the next Set writes the whole file anew, so
    // entry 1 is lost for good.
    WriteFileBytes(folder_.file(L"game_regions.data"), R"({"1":{"id":"a"},)");
    GameRegionCache cache;
    CachedRegion region;
    EXPECT_FALSE(cache.Get(1, region));
    cache.Set(2, RegionEntry{L"b", L"", L"", {}});
    GameRegionCache fresh;
    EXPECT_FALSE(fresh.Get(1, region));
    EXPECT_TRUE(fresh.Get(2, region));
}

TEST_F(GameCacheTest, StartTypesReadTheirTwoFormsAndWriteObjects) {
    WriteFileBytes(folder_.file(L"game_start_types.data"),
                   R"({"1":3,"2":10,"3":99,"4":105,"5":-1,"6":3.0,"7":{"link":"C:\\g\\a.exe"},)"
                   R"("8":{"platform":2,"link":5},"9":{"platform":104},"10":{"platform":"2"},"11":true,)"
                   R"("12":4294967299})");
    GameStartTypeCache cache;
    const struct {
        int32_t gameId;
        bool found;
        int32_t platform;
        const wchar_t* link;
    } cases[] = {{1, true, 3, L""},
                 {2, false, 0, L""},
                 {3, false, 0, L""},
                 {4, false, 0, L""},
                 {5, false, 0, L""},
                 {6, false, 0, L""},
                 {7, true, 0, L"C:\\g\\a.exe"},
                 {8, true, 2, L""},
                 {9, true, 104, L""},
                 {10, false, 0, L""},
                 {11, false, 0, L""},
                 {12, false, 0, L""}};
    for (const auto& c : cases) {
        GameStartType startType;
        EXPECT_EQ(cache.Get(c.gameId, startType), c.found) << c.gameId;
        if (!c.found) continue;
        EXPECT_EQ(startType.platform, c.platform) << c.gameId;
        EXPECT_EQ(startType.link, c.link) << c.gameId;
    }

    cache.Set(20, GameStartType{0, L"D:\\\u6e38\u620f.lnk"});
    // The second Set replaces the first for game 20, and every entry, even one read as a bare
    // number, is written back in object form.
    cache.Set(20, GameStartType{1, L""});
    EXPECT_FALSE(HasTemporaryFiles());
    const std::string text = ReadFileBytes(folder_.file(L"game_start_types.data"));
    EXPECT_NE(text.find("\"20\": {\n        \"link\": \"\",\n        \"platform\": 1\n    }"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\"1\": {\n        \"link\": \"\",\n        \"platform\": 3\n    }"), std::string::npos)
        << text;
    GameStartTypeCache fresh;
    GameStartType startType;
    ASSERT_TRUE(fresh.Get(7, startType));
    EXPECT_EQ(startType.link, L"C:\\g\\a.exe");
}

TEST(ResolveStartModeTest, CachedChoicesAndAvailableLaunchers) {
    const struct {
        StartModeRequest request;
        int32_t mode;
        int32_t platform;
        const wchar_t* link;
    } cases[] = {
        {{false, 0, L"", false, false, {1, 3}}, 0, 0, L""},
        {{false, 0, L"", false, false, {3}}, 1, 3, L""},
        {{false, 0, L"", false, false, {}}, 0, 0, L""},
        {{true, 3, L"", true, false, {1, 3}}, 1, 3, L""},
        {{true, 3, L"", true, false, {1}}, 0, 0, L""},
        {{true, 3, L"", false, false, {3}}, 0, 0, L""},
        {{true, 0, L"C:\\g.exe", false, true, {1}}, 2, 0, L"C:\\g.exe"},
        {{true, 0, L"C:\\folder", false, false, {1}}, 0, 0, L""},
    };
    for (const auto& c : cases) {
        const StartModeDecision decision = ResolveStartMode(c.request);
        EXPECT_EQ(decision.mode, c.mode);
        EXPECT_EQ(decision.platform, c.platform);
        EXPECT_EQ(decision.link, c.link);
    }
}

}  // namespace
