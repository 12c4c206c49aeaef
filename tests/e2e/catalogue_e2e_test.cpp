// The catalogue as a user meets it: the home page's games, the games tab, the search box's
// drop-down, the result page and the way back.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_fixture.h"

namespace tarnvex::e2e {
namespace {

constexpr COLORREF kSelectedCategory = RGB(0x16, 0xD9, 0x98);
constexpr COLORREF kCategory = RGB(0x24, 0x27, 0x2C);
constexpr COLORREF kTypedText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kPage = RGB(0x14, 0x16, 0x1A);
constexpr POINT kGamesTab = {344, 16};
constexpr POINT kBackButton = {36, 28};
constexpr RECT kSearchText = {454, 14, 676, 42};
// Below a single row of the drop-down, the page again.
constexpr POINT kBelowOneRow = {600, 170};
constexpr RECT kResultHeader = {80, 56, 400, 96};

// A tile's cover centre in the games tab's or the result page's grid, five to a row.
POINT PageTile(int index) {
    return {164 + 188 * (index % 5), 223 + 336 * (index / 5)};
}
// A point of the category option's background above its text, which a long name centred in
// the option may spread over its whole width.
POINT CategoryOption(int index) {
    return {86 + 104 * index, 60};
}

class CatalogueTest : public EndToEndTest {};

TEST_F(CatalogueTest, HomeGamesTabSearchAndBack) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // My games: the service's recommendations, the free game first.
    for (int column = 0; column < 4; ++column)
        ShowsEventually("home", HomeTile(column), GameColour(kMyGames[column]));

    // The games tab: the categories, the first chosen, and its games.
    ASSERT_TRUE(test::ClickUntil(window(), kGamesTab,
                                 [&] { return test::ScreenColour(window(), CategoryOption(0)) == kSelectedCategory; }));
    const int firstCategory[] = {1001, 1002, 1003, 1004};
    for (int column = 0; column < 4; ++column)
        ShowsEventually("games_tab", PageTile(column), GameColour(firstCategory[column]));
    EXPECT_TRUE(test::Eventually([&] {
        for (int index = 1; index < 8; ++index) {
            if (test::ScreenColour(window(), CategoryOption(index)) != kCategory) return false;
        }
        return true;
    })) << "seven more categories, not chosen";
    Shot("games_tab_categories");

    // Typing: the drop-down under the box, one search for the final text.
    ASSERT_TRUE(FocusSearchBox());
    Shot("search_focused");
    test::PostText(window(), L"Dota");
    EXPECT_TRUE(ShowsEventually("search_dropdown", kFirstRowCover, GameColour(1002)));
    EXPECT_NE(test::ScreenColour(window(), kBelowOneRow), kDropdown) << "one row";
    EXPECT_EQ(test::ScreenColour(window(), kDropdownPadding), kDropdown);
    const std::vector<nlohmann::json> searches = RequestBodies("/api/pcGame/searchMore");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0]["keyword"], "Dota");

    // Enter on a keyword with seven matches: the result page with its count and games.
    test::PostText(window(), std::wstring(4, L'\b') + L"ar");
    EXPECT_TRUE(test::Eventually([] {
        const std::vector<nlohmann::json> bodies = RequestBodies("/api/pcGame/searchMore");
        return !bodies.empty() && bodies.back()["keyword"] == "ar";
    }));
    test::PostKey(window(), VK_RETURN);
    const int matches[] = {1007, 1012, 1014, 1024, 1031, 1034, 1041};
    for (int index = 0; index < 7; ++index)
        ShowsEventually("result_page", PageTile(index), GameColour(matches[index]));
    EXPECT_TRUE(test::Eventually([&] {
        return test::CountColour(*test::ShotOfWindow(window(), L""), kSelectedCategory, kResultHeader) > 0;
    })) << "the count in green";
    EXPECT_TRUE(test::Eventually([&] { return test::ScreenColour(window(), PageTile(7)) == kPage; })) << "seven games";
    Shot("result_page_count");
    for (const nlohmann::json& body : RequestBodies("/api/pcGame/searchMore"))
        EXPECT_TRUE(body["keyword"] == "Dota" || body["keyword"] == "ar") << body.dump();

    // Back: home, with the box emptied.
    ASSERT_TRUE(test::ClickUntil(window(), kBackButton,
                                 [&] { return test::ScreenColour(window(), HomeTile(0)) == GameColour(kFreeGame); }));
    EXPECT_TRUE(test::Eventually([&] {
        return test::CountColour(*test::ShotOfWindow(window(), L""), kTypedText, kSearchText) == 0;
    })) << "the box is empty";
    Shot("back_home");
}

}  // namespace
}  // namespace tarnvex::e2e
