// Launching the accelerated game: the detail page's start button hands the game's address to
// its platform's launcher, a target of the wrong kind to nobody, and each attempt is reported.
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_fixture.h"

namespace tarnvex::e2e {
namespace {

// A corner of the detail page's start button, away from its text, and the button's colour
// there before the pointer reaches it; the press goes to its middle.
constexpr POINT kStartButtonCorner = {100, 605};
constexpr COLORREF kStartButtonColour = RGB(0x16, 0xD9, 0x98);
constexpr POINT kStartButton = {180, 622};
// Above the title of a message box in the window's middle, and the box's colour.
constexpr POINT kMessageBoxPadding = {540, 256};
constexpr COLORREF kMessageBox = RGB(0x1E, 0x21, 0x27);
// The launch dialog of a game with more than one installed platform: its first two platform
// buttons, away from their icon and text, the colours of a button selected and not, and the
// confirming button.
constexpr POINT kFirstPlatformCard = {390, 290};
constexpr POINT kSecondPlatform = {474, 309};
constexpr COLORREF kPlatformSelected = RGB(0x16, 0xD9, 0x98);
constexpr COLORREF kPlatformNotSelected = RGB(0x2B, 0x2E, 0x34);
constexpr POINT kConfirmPlatform = {540, 451};

class LaunchTest : public EndToEndTest {
protected:
    // Waits for the detail page that a click at the point opens.
    void OpenDetailPageAt(POINT point) {
        ASSERT_TRUE(test::ClickUntil(
            window(), point, [&] { return test::ScreenColour(window(), kStartButtonCorner) == kStartButtonColour; }));
        Shot("detail_page");
    }

    // Picks the game the search box offers first and waits for its detail page. The press is
    // repeated only while the offer still shows: once one is taken the drop-down closes, and
    // the page may come long after, so another press would land on the home tile beneath it
    // and ask to switch to that game.
    void OpenFoundGame(int gameId) {
        ASSERT_TRUE(test::ClickUntil(window(), kFirstRowCover, [&] {
            return test::ScreenColour(window(), kFirstRowCover) != GameColour(gameId);
        })) << "the offer taken";
        ASSERT_TRUE(ShowsEventually("detail_page", kStartButtonCorner, kStartButtonColour));
    }

    // The program writes its log a moment after the lines are made.
    bool LogsEventually(const char* line) {
        return test::Eventually([&] { return test::LogSince(logStart()).find(line) != std::string::npos; });
    }
};

TEST_F(LaunchTest, TheStartButtonOpensTheGameThroughSteam) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(ShowsEventually("home", HomeTile(0), GameColour(kFreeGame)));
    ASSERT_NO_FATAL_FAILURE(OpenDetailPageAt(HomeTile(0)));

    // Starting a process through the shell takes a while under Wine: each press gets time.
    ASSERT_TRUE(test::ClickUntil(
        window(), kStartButton, [&] { return !launcher().Received().empty(); }, std::chrono::seconds(5)));
    Shot("launched");
    // A press whose start the launcher had not yet recorded when the next one came starts
    // the game a second time: each start is reported once.
    const std::vector<std::string> received = launcher().Received();
    ASSERT_FALSE(received.empty());
    for (const std::string& url : received)
        EXPECT_EQ(url, "steam://run/730");

    // Reported once the batch goes out, at the latest a quarter of a minute later.
    ASSERT_TRUE(test::Eventually([&] { return CollectedEvents("GameStart").size() >= received.size(); },
                                 std::chrono::seconds(40)));
    const std::vector<nlohmann::json> starts = CollectedEvents("GameStart");
    EXPECT_EQ(starts.size(), launcher().Received().size());
    for (const nlohmann::json& start : starts) {
        EXPECT_EQ(start["properties"]["gamestart_result"], "SUCCESS");
        EXPECT_EQ(start["properties"]["game_id"], kFreeGame);
    }

    ExitProgram();
    EXPECT_TRUE(test::Eventually([] { return !test::EngineHostRunning(); })) << "the helper is left";
}

// Steam and Epic both installed and nothing chosen before: the user picks Epic in the dialog.
class LaunchPickedPlatformTest : public LaunchTest {
protected:
    static constexpr int kTwoPlatformGame = 1054;

    // Picks Epic in the launch dialog and confirms it; the GameStart report of that start comes.
    void PickEpicAndConfirm() {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(FocusSearchBox());
        test::PostText(window(), L"Twin");
        ASSERT_TRUE(ShowsEventually("found", kFirstRowCover, GameColour(kTwoPlatformGame)));
        ASSERT_NO_FATAL_FAILURE(OpenFoundGame(kTwoPlatformGame));

        ASSERT_TRUE(test::ClickUntil(window(), kStartButton, [&] {
            return test::ScreenColour(window(), kFirstPlatformCard) == kPlatformSelected;
        })) << "the launch dialog, Steam chosen";
        Shot("dialog");
        ASSERT_TRUE(test::ClickUntil(window(), kSecondPlatform, [&] {
            return test::ScreenColour(window(), kFirstPlatformCard) == kPlatformNotSelected;
        })) << "Epic chosen";
        Shot("epic_chosen");
        test::PostClick(window(), kConfirmPlatform);
        ASSERT_TRUE(test::Eventually([] { return !CollectedEvents("GameStart").empty(); }, std::chrono::seconds(40)));
        const std::vector<nlohmann::json> starts = CollectedEvents("GameStart");
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0]["properties"]["game_id"], kTwoPlatformGame);
    }
};

// The game's Epic address reaches its launcher through the desktop shell, which runs with the
// user's limited token.
TEST_F(LaunchPickedPlatformTest, APlatformPickedInTheDialogStartsTheGame) {
    ASSERT_NO_FATAL_FAILURE(PickEpicAndConfirm());
    ASSERT_TRUE(test::Eventually([&] { return !launcher().Received().empty(); }));
    Shot("launched");
    EXPECT_EQ(launcher().Received(), std::vector<std::string>{"com.epicgames.launcher://apps/TwinRoute?action=launch"});
    EXPECT_EQ(CollectedEvents("GameStart")[0]["properties"]["gamestart_result"], "SUCCESS");
    EXPECT_TRUE(LogsEventually("openThroughShellRoutes: the desktop shell started it"));
    EXPECT_EQ(test::LogSince(logStart()).find("refused launch target"), std::string::npos);
}

// The only shell window is elevated while the program holds the elevated half of a split
// token, as under Wine every process does: with UAC on, a shell another process of the user
// put in Explorer's place. Nothing opens the game; its start fails as any failed start does.
class LaunchBesideAnElevatedShellTest : public LaunchPickedPlatformTest {
protected:
    test::DesktopShellWindow::Token DesktopShellToken() const override { return test::DesktopShellWindow::Token::Kept; }
};

TEST_F(LaunchBesideAnElevatedShellTest, APlatformPickedInTheDialogReachesNoLauncher) {
    ASSERT_NO_FATAL_FAILURE(PickEpicAndConfirm());
    EXPECT_EQ(CollectedEvents("GameStart")[0]["properties"]["gamestart_result"], "FAIL");
    EXPECT_TRUE(ShowsEventually("failure_box", kMessageBoxPadding, kMessageBox));
    EXPECT_TRUE(LogsEventually("this process holds the elevated half of a split token: opened nothing"));
    EXPECT_TRUE(launcher().Received().empty());
    EXPECT_EQ(test::LogSince(logStart()).find("opened from this process"), std::string::npos);
}

// Games found through the search box, each with the one platform entry of its own kind.
struct SearchedGame {
    const char* name;
    int gameId;
    const wchar_t* keyword;
    // What the platform's launcher receives; nothing when the target is refused.
    const char* launched;
    const char* result;
};

class LaunchSearchedGameTest : public LaunchTest, public ::testing::WithParamInterface<SearchedGame> {};

TEST_P(LaunchSearchedGameTest, TheStartButtonHandsOnlyItsOwnKindOfTarget) {
    const SearchedGame& game = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(FocusSearchBox());
    test::PostText(window(), game.keyword);
    ASSERT_TRUE(ShowsEventually("found", kFirstRowCover, GameColour(game.gameId)));
    ASSERT_NO_FATAL_FAILURE(OpenFoundGame(game.gameId));

    test::PostClick(window(), kStartButton);
    ASSERT_TRUE(test::Eventually([] { return !CollectedEvents("GameStart").empty(); }, std::chrono::seconds(40)));
    Shot("started");
    const std::vector<nlohmann::json> starts = CollectedEvents("GameStart");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["properties"]["gamestart_result"], game.result);
    EXPECT_EQ(starts[0]["properties"]["game_id"], game.gameId);
    if (*game.launched != '\0') {
        EXPECT_TRUE(test::Eventually([&] { return !launcher().Received().empty(); }));
        EXPECT_EQ(launcher().Received(), std::vector<std::string>{game.launched});
    } else {
        EXPECT_TRUE(LogsEventually("refused launch target"));
        EXPECT_TRUE(launcher().Received().empty());
        EXPECT_TRUE(ShowsEventually("failure_box", kMessageBoxPadding, kMessageBox));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platforms,
    LaunchSearchedGameTest,
    ::testing::Values(SearchedGame{"Epic", 1044, L"Frost", "com.epicgames.launcher://apps/FrostRift?action=launch",
                                   "SUCCESS"},
                      SearchedGame{"SteamIdWithABlank", 1050, L"Bent", "", "FAIL"}),
    [](const ::testing::TestParamInfo<SearchedGame>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvex::e2e
