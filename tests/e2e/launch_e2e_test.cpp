// Launching the accelerated game: the detail page's start button hands the game's Steam
// address to the platform's launcher, and the attempt is reported.
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/standin_service.h"

namespace tarnvex::e2e {
namespace {

// A corner of the detail page's start button, away from its text, and the button's colour
// there before the pointer reaches it; the press goes to its middle.
constexpr POINT kStartButtonCorner = {100, 605};
constexpr COLORREF kStartButtonColour = RGB(0x16, 0xD9, 0x98);
constexpr POINT kStartButton = {180, 622};

// The GameStart events the collector received.
std::vector<nlohmann::json> GameStartEvents() {
    std::vector<nlohmann::json> events;
    for (const auto& request : test::StandinService::Requests("/collection/upload")) {
        const nlohmann::json batch = nlohmann::json::parse(request["body"].get<std::string>(), nullptr, false);
        if (!batch.is_array()) continue;
        for (const nlohmann::json& event : batch) {
            if (event.value("eventKey", "") == "GameStart") events.push_back(event);
        }
    }
    return events;
}

class LaunchTest : public EndToEndTest {};

TEST_F(LaunchTest, TheStartButtonOpensTheGameThroughSteam) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(ShowsEventually("home", HomeTile(0), GameColour(kFreeGame)));
    ASSERT_TRUE(test::ClickUntil(
        window(), HomeTile(0), [&] { return test::ScreenColour(window(), kStartButtonCorner) == kStartButtonColour; }));
    Shot("detail_page");

    // Starting a process through the shell takes a while under Wine: each press gets time.
    ASSERT_TRUE(test::ClickUntil(
        window(), kStartButton, [&] { return !launcher().Received().empty(); }, std::chrono::seconds(5)));
    Shot("launched");
    EXPECT_EQ(launcher().Received(), std::vector<std::string>{"steam://run/730"});

    // Reported once the batch goes out, at the latest a quarter of a minute later.
    ASSERT_TRUE(test::Eventually([] { return !GameStartEvents().empty(); }, std::chrono::seconds(40)));
    const std::vector<nlohmann::json> starts = GameStartEvents();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["properties"]["gamestart_result"], "SUCCESS");
    EXPECT_EQ(starts[0]["properties"]["game_id"], kFreeGame);

    ExitProgram();
    EXPECT_TRUE(test::Eventually([] { return !test::EngineHostRunning(); })) << "the helper is left";
}

}  // namespace
}  // namespace tarnvex::e2e
