/*
 * Tests how the main window starts, stops and re-targets an accelerated game, driven through the
 * fixture's fake services (seen), button clicks, and answers to the message boxes and platform
 * dialogs the fixture records. Launch targets pass a static filter per platform, and the launch
 * platforms come from the game's startup entries and the installed set. The start button then
 * opens a target at once, asks through the platform dialog, or shows a box after a failure.
 * Stopping and switching region go through a confirmation box and a stop overlay. The last test
 * carries gateway probe results from another thread onto the delay label.
 */
#include "tests/app/main_frame/main_frame_fixture.h"
#include "tests/support/temp_folder.h"
#include "toolkit/controls/basic/label.h"

namespace main_frame_test {

namespace {

// Builds one startup entry whose startup type defaults to 2 and which is marked as supported;
// tests override either value to make an entry differ.
korvane::PcStartupVo Entry(int32_t platform, const std::wstring& id, int32_t type = 2, int32_t supported = 1) {
    korvane::PcStartupVo entry;
    entry.startupType = type;
    entry.distributeType = platform;
    entry.distributeGameId = id;
    entry.supportedStart = supported;
    return entry;
}

// Every game here has internal and detail id 9, the key under which stored start types are looked
// up.
GameInfo Accelerated(std::vector<korvane::PcStartupVo> startup) {
    GameInfo game;
    game.gameId = L"9";
    game.internalId = 9;
    game.detail.id = 9;
    game.detail.gameName = L"Nine";
    game.detail.startup = std::move(startup);
    return game;
}

}  // namespace

TEST(LaunchTargets, OnlyTheirOwnKindReachTheShell) {
    tarnvex::test::TempFolder folder;
    tarnvex::test::WriteFileBytes(folder.file(L"GAME.EXE"), "MZ");
    tarnvex::test::WriteFileBytes(folder.file(L"run.bat"), "@echo off");
    tarnvex::test::WriteFileBytes(folder.file(L"x.url"), "[InternetShortcut]");
    // A directory with an executable's name shows that the filter checks what is on disk, not only
    // the extension.
    ASSERT_TRUE(::CreateDirectoryW(folder.file(L"x.exe").c_str(), nullptr));
    const struct {
        int32_t platform;
        std::wstring target;
        bool allowed;
    } cases[] = {
        {1, L"steam://run/730", true},
        {1, L"steam://run/", false},
        {1, L"steam://run/730 -x", false},
        {1, L"steam://run/../1", false},
        {1, L"steam://rungameid/730", false},
        {3, L"com.epicgames.launcher://apps/x?action=launch", true},
        {3, L"COM.EPICGAMES.LAUNCHER://apps/x", true},
        {3, L"https://x", false},
        {3, L"file:///C:/x.exe", false},
        {3, L"C:\\Windows\\System32\\cmd.exe", false},
        {3, L"com.epicgames.launcher://apps/x y", false},
        {3, L"com.epicgames.launcher://apps/\"x", false},
        {3, L"com.epicgames.launcher:", false},
        {2, L"com.epicgames.launcher://apps/x", false},
        {9, L"unknown://x", false},
        {0, L"\\\\srv\\s\\g.exe", false},  // a share's path, refused only as no such file is there
        {0, L"\\\\?\\" + folder.file(L"GAME.EXE"), true},
        {0, L"\\\\.\\" + folder.file(L"GAME.EXE"), true},
        {0, L"\\\\?\\" + folder.file(L"run.bat"), false},
        {0, folder.file(L"GAME.EXE"), true},
        {0, folder.file(L"x.url"), true},
        {0, folder.file(L"run.bat"), false},
        {0, folder.file(L"x.exe"), false},
        {0, folder.file(L"missing.exe"), false},
        {0, L"GAME.EXE", false},
        {0, L"steam://run/730", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvMainFrame::IsAllowedLaunchTarget(c.target, c.platform), c.allowed) << c.platform << " " << c.target;
}

TEST_F(MainFrameTest, LaunchPlatformsAreInstalledOnesInFirstSeenOrder) {
    Create();
    // Only these three platforms count as installed, so the entries for 2 and 0 drop out.
    seen.installed = {1, 3, 4};
    FakeServices services(seen, timers);
    const GameInfo game =
        Accelerated({Entry(3, L"epic-a"), Entry(2, L"wegame"), Entry(1, L"730"), Entry(3, L"epic-b"),
                     Entry(4, L"bn", 1), Entry(4, L"bn", 2, 0), Entry(4, L""), Entry(0, L"x"), Entry(4, L"bn")});
    // One item per platform, in the order each first appears among counted entries: epic-a puts 3
    // ahead of Steam, the second Epic entry adds nothing, and the several platform 4 entries yield
    // one Battlenet item.
    const std::vector<KvMainFrame::LaunchPlatform> platforms = KvMainFrame::BuildLaunchPlatforms(game, services);
    ASSERT_EQ(platforms.size(), 3u);
    EXPECT_EQ(platforms[0].platform, 3);
    EXPECT_EQ(platforms[0].name, L"Epic");
    EXPECT_EQ(platforms[1].platform, 1);
    EXPECT_EQ(platforms[1].name, L"Steam");
    EXPECT_EQ(platforms[2].platform, 4);
    EXPECT_EQ(platforms[2].name, L"Battlenet");
}

TEST_F(MainFrameTest, TheStartButtonChoosesHowToLaunch) {
    tarnvex::test::TempFolder folder;
    const std::wstring exe = folder.file(L"GAME.EXE");
    tarnvex::test::WriteFileBytes(exe, "MZ");
    tarnvex::test::WriteFileBytes(folder.file(L"run.bat"), "@echo off");
    const struct {
        const char* what;
        bool accelerating;
        std::vector<int32_t> installed;
        std::optional<GameStartType> stored;
        std::vector<std::wstring> opened;
        bool dialog;
    } cases[] = {
        {"idle: nothing", false, {1}, std::nullopt, {}, false},
        {"one platform: at once", true, {1}, std::nullopt, {L"steam://run/730"}, false},
        {"two platforms: the dialog", true, {1, 3}, std::nullopt, {}, true},
        {"stored platform installed",
         true,
         {1, 3},
         GameStartType{3, L""},
         {L"com.epicgames.launcher://apps/nine"},
         false},
        {"stored platform gone: the dialog", true, {1}, GameStartType{3, L""}, {}, true},
        {"stored path", true, {1}, GameStartType{0, exe}, {exe}, false},
        {"stored batch file: the dialog", true, {1}, GameStartType{0, folder.file(L"run.bat")}, {}, true},
    };
    // Each case gets a fresh window and reset fake state, so stored choices and opened targets
    // cannot leak between cases.
    for (const auto& c : cases) {
        Create();
        seen.acceleration.busy = c.accelerating;
        seen.installed = c.installed;
        seen.acceleration.currentGame =
            Accelerated({Entry(1, L"730"), Entry(3, L"com.epicgames.launcher://apps/nine")});
        seen.startTypes.clear();
        // Stored start types are keyed by the game's id, 9.
        if (c.stored) seen.startTypes[9] = *c.stored;
        seen.opened.clear();
        seen.gameStarts.clear();
        platformDialogs.clear();
        Click(L"acc_start_btn");
        EXPECT_EQ(seen.opened, c.opened) << c.what;
        EXPECT_EQ(platformDialogs.size(), c.dialog ? 1u : 0u) << c.what;
        // A start is reported once and only when a target was opened; the dialog path reports
        // nothing until the user answers.
        EXPECT_EQ(seen.gameStarts.size(), c.opened.empty() ? 0u : 1u) << c.what;
        // None of these paths should end in a failure box.
        EXPECT_TRUE(boxes.empty()) << c.what;
        ::DestroyWindow(window);
    }
}

TEST_F(MainFrameTest, AFailedLaunchOffersTheChoiceAgain) {
    tarnvex::test::LogCapture log;
    tarnvex::test::TempFolder folder;
    const std::wstring exe = folder.file(L"g.exe");
    tarnvex::test::WriteFileBytes(exe, "MZ");
    Create();
    seen.acceleration.busy = true;
    seen.installed = {4};
    // The stored choice names platform 4, and launching it fails with the logged message about a
    // missing game id.
    seen.acceleration.currentGame = Accelerated({Entry(4, L""), Entry(4, L"battlenet://x")});
    seen.startTypes[9] = {4, L""};
    Click(L"acc_start_btn");
    EXPECT_TRUE(
        log.contains(L"GameAccelerationModel::StartPlatformGameInternal: No gameId found for platform, platform=4"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box.title, L"未找到游戏的启动路径");
    EXPECT_EQ(boxes[0].box.okText, L"手动设置");
    // The failure box has three buttons, and its OK button leads to choosing the launch by hand.
    EXPECT_EQ(boxes[0].box.buttons, 3);
    // A failed launch is still reported, with false as its second value.
    EXPECT_EQ(seen.gameStarts, (std::vector<std::pair<int32_t, bool>>{{9, false}}));

    // Answering 1 opens the platform dialog; an answer naming platform 0 with an existing file
    // opens that file and reports success.
    Answer(1);
    ASSERT_EQ(platformDialogs.size(), 1u);
    platformDialogs[0].second({9, 0, exe, true});
    EXPECT_EQ(seen.opened, std::vector<std::wstring>{exe});
    EXPECT_EQ(seen.gameStarts, (std::vector<std::pair<int32_t, bool>>{{9, false}, {9, true}}));

    // A second failure, then a choice closed unconfirmed: nothing more.
    seen.openSucceeds = false;
    // Answering through the first dialog's callback again while opening fails gives a second box
    // and a third report.
    platformDialogs[0].second({9, 0, exe, true});
    ASSERT_EQ(boxes.size(), 2u);
    Answer(1);
    ASSERT_EQ(platformDialogs.size(), 2u);
    // A dialog closed without confirmation reports nothing and opens nothing.
    platformDialogs[1].second({9, 0, L"", false});
    EXPECT_EQ(seen.gameStarts.size(), 3u);
    Answer(2);
    EXPECT_EQ(platformDialogs.size(), 2u);

    // A refused target fails as a missing path does.
    seen.acceleration.currentGame = Accelerated({Entry(4, L"https://evil.test/x.exe")});
    // The stored choice still names platform 4, so the entry's https address is checked as a
    // platform 4 target and refused before any open.
    Click(L"acc_start_btn");
    EXPECT_TRUE(log.contains(L"refused launch target for platform 4"));
    // Only the two earlier opens of the exe remain.
    EXPECT_EQ(seen.opened.size(), 2u);
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(seen.gameStarts.back(), (std::pair<int32_t, bool>{9, false}));
}

// With two platforms installed and no stored choice the user picks one in the dialog: its
// answer is checked as a target of the platform it names, and a file only when picked by hand.
TEST_F(MainFrameTest, APlatformPickedInTheDialogStartsTheGame) {
    tarnvex::test::TempFolder folder;
    const std::wstring exe = folder.file(L"GAME.EXE");
    tarnvex::test::WriteFileBytes(exe, "MZ");
    const std::wstring epic = L"com.epicgames.launcher://apps/nine";
    const struct {
        PlatformSelectionResult answer;
        std::vector<std::wstring> opened;
        bool started;
    } cases[] = {
        {{9, 1, L"steam://run/730", true}, {L"steam://run/730"}, true},
        {{9, 3, epic, true}, {epic}, true},
        {{9, 0, exe, true}, {exe}, true},
        // No path: the platform's own entry of the game.
        {{9, 1, L"", true}, {L"steam://run/730"}, true},
        // A target of another kind than the platform named is refused.
        {{9, 1, exe, true}, {}, false},
        {{9, 3, L"steam://run/730", true}, {}, false},
        {{9, 0, L"steam://run/730", true}, {}, false},
    };
    for (const auto& c : cases) {
        // The label names the answer, so a failing case shows which platform and path it was.
        const std::wstring what = std::to_wstring(c.answer.platformId) + L" " + c.answer.launchPath;
        Create();
        seen.acceleration.busy = true;
        seen.installed = {1, 3};
        seen.acceleration.currentGame = Accelerated({Entry(1, L"730"), Entry(3, epic)});
        seen.startTypes.clear();
        seen.opened.clear();
        seen.gameStarts.clear();
        platformDialogs.clear();
        boxes.clear();
        Click(L"acc_start_btn");
        ASSERT_EQ(platformDialogs.size(), 1u) << what;
        EXPECT_TRUE(seen.gameStarts.empty()) << what << ": nothing is reported before the choice";
        platformDialogs[0].second(c.answer);
        EXPECT_EQ(seen.opened, c.opened) << what;
        EXPECT_EQ(seen.gameStarts, (std::vector<std::pair<int32_t, bool>>{{9, c.started}})) << what;
        // A refused answer reports a failed start and shows the failure box instead.
        EXPECT_EQ(boxes.size(), c.started ? 0u : 1u) << what;
        ::DestroyWindow(window);
    }

    // After a failure, "手动设置" offers the dialog again, and a platform picked there starts.
    Create();
    seen.acceleration.busy = true;
    seen.installed = {1, 3};
    seen.acceleration.currentGame = Accelerated({Entry(1, L"730"), Entry(3, epic)});
    seen.opened.clear();
    seen.gameStarts.clear();
    platformDialogs.clear();
    boxes.clear();
    // With opening set to fail, the first pick ends in the failure box.
    seen.openSucceeds = false;
    Click(L"acc_start_btn");
    ASSERT_EQ(platformDialogs.size(), 1u);
    platformDialogs[0].second({9, 1, L"steam://run/730", true});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box.title, L"未找到游戏的启动路径");
    // Opening succeeds again before the second pick, so the same Steam target opens a second time
    // and the start is reported as successful.
    seen.openSucceeds = true;
    Answer(1);
    ASSERT_EQ(platformDialogs.size(), 2u);
    platformDialogs[1].second({9, 1, L"steam://run/730", true});
    EXPECT_EQ(seen.opened, (std::vector<std::wstring>{L"steam://run/730", L"steam://run/730"}));
    EXPECT_EQ(seen.gameStarts, (std::vector<std::pair<int32_t, bool>>{{9, false}, {9, true}}));
    // No new box follows the successful second pick.
    EXPECT_EQ(boxes.size(), 1u);
    ::DestroyWindow(window);
}

TEST_F(MainFrameTest, StopAndRegionSwitchFollowTheModel) {
    enum class Button { Stop, Region };
    // When the acceleration ends on its own while the user still decides.
    enum class Ends { Never, BeforeTheChoice, BeforeTheBox };
    // The current region is east, id 1; choosing south, id 2, is a real switch, while choosing
    // east is not.
    const RegionEntry east = {L"1", L"华东", L"east", {}};
    const RegionEntry south = {L"2", L"华南", L"south", {}};
    const struct {
        const char* what;
        Button button;
        bool accelerating;
        RegionEntry chosen;
        bool confirmed;
        int answer;
        size_t overlays;
        tarnvex::AccelError reason;
        const wchar_t* text;
        Ends ends;
    } cases[] = {
        {"stop while idle: the box and the overlay",
         Button::Stop,
         false,
         {},
         true,
         1,
         1,
         tarnvex::AccelError::UserStop,
         L"用户主动停止加速",
         Ends::Never},
        {"stop while accelerating",
         Button::Stop,
         true,
         {},
         true,
         1,
         1,
         tarnvex::AccelError::UserStop,
         L"用户主动停止加速",
         Ends::Never},
        {"stop cancelled", Button::Stop, true, {}, true, 2, 0, {}, L"", Ends::Never},
        {"stop box closed", Button::Stop, true, {}, true, 8, 0, {}, L"", Ends::Never},
        {"stop confirmed after the acceleration ended: the overlay has nothing to stop",
         Button::Stop,
         true,
         {},
         true,
         1,
         1,
         tarnvex::AccelError::UserStop,
         L"用户主动停止加速",
         Ends::BeforeTheBox},
        {"region while idle: only stored", Button::Region, false, south, true, 0, 0, {}, L"", Ends::Never},
        {"same region: only stored", Button::Region, true, east, true, 0, 0, {}, L"", Ends::Never},
        {"region dialog cancelled", Button::Region, true, south, false, 0, 0, {}, L"", Ends::Never},
        {"other region confirmed", Button::Region, true, south, true, 1, 1, tarnvex::AccelError::SwitchRegion,
         L"切换节点", Ends::Never},
        {"other region, switch cancelled", Button::Region, true, south, true, 2, 0, {}, L"", Ends::Never},
        {"region chosen after the acceleration ended: only stored",
         Button::Region,
         true,
         south,
         true,
         0,
         0,
         {},
         L"",
         Ends::BeforeTheChoice},
        {"switch confirmed after the acceleration ended: nothing restarts", Button::Region, true, south, true, 1, 1,
         tarnvex::AccelError::SwitchRegion, L"切换节点", Ends::BeforeTheBox},
    };
    for (const auto& c : cases) {
        Create();
        seen.acceleration.busy = c.accelerating;
        seen.acceleration.currentRegion = east;
        seen.acceleration.currentGame = Accelerated({});
        seen.storedRegions.clear();
        seen.acceleration.starts.clear();
        // Simulates the acceleration ending by itself: the model goes idle and the window's
        // stopped handler receives an engine stop.
        const auto end = [&] {
            seen.acceleration.busy = false;
            seen.acceleration.stopped.at(L"KvMainFrame")(seen.acceleration.currentGame,
                                                         tarnvex::AccelError::EngineStopped, L"", 5, AvgNetStats{});
        };
        if (c.button == Button::Stop) {
            Click(L"acc_stop_btn");
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes[0].box.title, L"确认停止");
            EXPECT_EQ(boxes[0].box.content, L"停止加速可能导致游戏重连，是否停止加速？");
            // Ending before the answer checks that a confirmed stop still asks the overlay even
            // when nothing is running.
            if (c.ends == Ends::BeforeTheBox) end();
            Answer(c.answer);
        } else {
            Click(L"acc_cfg_btn");
            ASSERT_EQ(stopOverlay.regionDialogs.size(), 1u) << c.what;
            EXPECT_EQ(stopOverlay.regionDialogs[0].first.regionId, L"1");
            if (c.ends == Ends::BeforeTheChoice) end();
            // The chosen region is stored whenever the dialog is confirmed, whether or not a
            // switch follows.
            stopOverlay.regionDialogs[0].second(c.confirmed, c.chosen);
            EXPECT_EQ(seen.storedRegions.size(), c.confirmed ? 1u : 0u) << c.what << ": stored in every case";
            // Answer 0 marks the cases where no confirmation box appears: idle, same region,
            // cancelled dialog, or acceleration ended before the choice.
            if (c.answer != 0) {
                ASSERT_EQ(boxes.size(), 1u) << c.what;
                EXPECT_EQ(boxes[0].box.title, L"确认切换");
                if (c.ends == Ends::BeforeTheBox) end();
                Answer(c.answer);
            } else {
                EXPECT_TRUE(boxes.empty()) << c.what;
            }
        }
        // One overlay request means a stop was asked for with that reason and text; answers 2 and
        // 8 cancel or close the box and ask for nothing.
        ASSERT_EQ(stopOverlay.requests.size(), c.overlays) << c.what;
        if (c.overlays == 1) {
            EXPECT_EQ(stopOverlay.requests[0].reason, c.reason) << c.what;
            EXPECT_EQ(stopOverlay.requests[0].text, c.text) << c.what;
            // The overlay runs the continuation only after a real stop.
            if (c.ends == Ends::Never) stopOverlay.requests[0].continuation();
            if (c.button == Button::Region) {
                // After a confirmed switch the continuation restarts game 9 on region 2; if the
                // acceleration ended first, the continuation is not run and nothing restarts.
                ASSERT_EQ(seen.acceleration.starts.size(), c.ends == Ends::Never ? 1u : 0u) << c.what;
                if (!seen.acceleration.starts.empty()) {
                    EXPECT_EQ(seen.acceleration.starts[0].game.detail.id, 9);
                    EXPECT_EQ(seen.acceleration.starts[0].region.regionId, L"2");
                }
            } else {
                // After a user stop the window goes back home, where the back button is disabled.
                EXPECT_FALSE(Find(L"backBtn")->IsEnabled()) << c.what << ": back home";
            }
        }
        ::DestroyWindow(window);
        // Cleared by hand because these collections live in the fixture across loop iterations.
        boxes.clear();
        stopOverlay.requests.clear();
        stopOverlay.regionDialogs.clear();
    }
}

TEST_F(MainFrameTest, TheGatewayDelayShowsEachProbe) {
    Create();
    // Starting an acceleration registers the probe callback.
    seen.acceleration.started.at(L"KvMainFrame")(Accelerated({}));
    ASSERT_TRUE(seen.probeSet);
    auto* label = static_cast<Weft::CLabelUI*>(Find(L"local_delay")->QueryInterfaceByName(L"Label"));
    ASSERT_NE(label, nullptr);
    const struct {
        int32_t status;
        uint64_t rtt;
        const wchar_t* text;
        uint32_t colour;
    } cases[] = {{1, 1, L"1", 0xFFFFFFFF}, {1, 45, L"22", 0xFFFFFFFF}, {3, 1000, L"--", 0xFFF59E0B}};
    for (const auto& c : cases) {
        tarnvex::ProbeResult result;
        result.status = c.status;
        result.rttMs = c.rtt;
        // Results arrive on another thread; the label changes only once the window's messages are
        // pumped.
        std::thread([&] { seen.probe(result); }).join();
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return Text(L"local_delay") == c.text; })) << c.rtt;
        EXPECT_EQ(label->GetTextColor(), c.colour);
    }
    const tarnvex::IcmpProbeManager::Callback last = seen.probe;
    // A failed acceleration removes the probe callback.
    seen.acceleration.failed.at(L"KvMainFrame")(Accelerated({}), tarnvex::AccelError::StartFailed, L"");
    EXPECT_FALSE(seen.probeSet);
    ::DestroyWindow(window);
    frame = nullptr;
    tarnvex::ProbeResult late;
    late.status = 1;
    // The saved callback is called after the window is gone; the test passes if this late result
    // and the pumping after it raise no failure.
    std::thread([&] { last(late); }).join();
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
}

}  // namespace main_frame_test
