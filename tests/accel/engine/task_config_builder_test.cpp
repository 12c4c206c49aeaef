/*
 * Checks that BuildTaskConfigJson puts the game first with its own region, then one platform entry
 * per id in the sync list, each in the global region. Each table row gives the inputs, the exact
 * JSON expected and the exact log lines expected. The rows also pin how region text becomes a
 * number and what is logged for a platform that is missing from the map or has no id.
 */
#include "accel/engine/task_config_builder.h"

#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/log_capture.h"

namespace game_acceleration_detail {
namespace {

// Platform 1 maps to id 5001. Platform 7 is present but has id 0, which the builder drops with an
// "Invalid" log. Any other id, such as 4, is absent from the map and gets a "not found" log.
std::unordered_map<int32_t, korvane::GameListPcVo> Platforms() {
    std::unordered_map<int32_t, korvane::GameListPcVo> platforms;
    platforms[1].id = 5001;  // Steam
    platforms[7].id = 0;     // a tool without server id
    return platforms;
}

TEST(TaskConfigTest, TheGameFirstThenItsPlatformsInTheGlobalRegion) {
    const struct {
        std::wstring regionId;
        std::wstring globalRegionId;
        // Duplicates are kept, so {1, 1} yields two identical 5001 entries.
        std::vector<int32_t> sync;
        const char* json;
        // The number of captured messages must equal this list's size, so an empty list means
        // nothing may be logged.
        std::vector<const wchar_t*> lines;
    } cases[] = {
        {L"3", L"9", {}, R"({"games":[{"gameId":1001,"isPlatForm":false,"nodeId":0,"regionId":3}]})", {}},
        {L"3",
         L"9",
         {1, 1},
         R"({"games":[{"gameId":1001,"isPlatForm":false,"nodeId":0,"regionId":3},)"
         R"({"gameId":5001,"isPlatForm":true,"nodeId":0,"regionId":9},)"
         R"({"gameId":5001,"isPlatForm":true,"nodeId":0,"regionId":9}]})",
         {}},
        {L"3",
         L"",
         {0, 4, 1},
         R"({"games":[{"gameId":1001,"isPlatForm":false,"nodeId":0,"regionId":3},)"
         R"({"gameId":5001,"isPlatForm":true,"nodeId":0,"regionId":0}]})",
         {L"GameAccelerationModel::buildTaskConfigJson: Platform/Tool not found in map, distType=4"}},
        {L"3",
         L"9",
         {7},
         R"({"games":[{"gameId":1001,"isPlatForm":false,"nodeId":0,"regionId":3}]})",
         {L"GameAccelerationModel::buildTaskConfigJson: Invalid platform/tool id, distType=7"}},
        {L" 12", L"", {}, R"({"games":[{"gameId":1001,"isPlatForm":false,"nodeId":0,"regionId":12}]})", {}},
        {L"12a", L"", {}, R"({"games":[{"gameId":1001,"isPlatForm":false,"nodeId":0,"regionId":12}]})", {}},
        {L"a12", L"", {}, R"({"games":[{"gameId":1001,"isPlatForm":false,"nodeId":0,"regionId":0}]})", {}},
        {L"-4", L"", {}, R"({"games":[{"gameId":1001,"isPlatForm":false,"nodeId":0,"regionId":-4}]})", {}},
    };
    // The rows show how region text is read: a leading blank is skipped, trailing letters are
    // ignored ("12a" gives 12), a leading letter gives 0 and a sign is kept ("-4"). An empty
    // global region puts platform entries in region 0.
    for (const auto& c : cases) {
        // A new capture per row keeps one row's messages out of the next row's count.
        tarnvex::test::LogCapture log;
        EXPECT_EQ(
            BuildTaskConfigJson(1001, RegionEntry{c.regionId, L"", L"", {}}, c.globalRegionId, c.sync, Platforms()),
            c.json);
        EXPECT_EQ(log.messages().size(), c.lines.size()) << c.json;
        for (const wchar_t* line : c.lines) {
            EXPECT_TRUE(log.contains(line));
            // The log must name the builder function itself, even though its text names the model.
            EXPECT_EQ(log.functionOf(line), "game_acceleration_detail::BuildTaskConfigJson");
        }
    }
}

}  // namespace
}  // namespace game_acceleration_detail
