/*
 * Tests the acceleration detail page of the main window: first the plain text helpers (elapsed
 * time, loss share, gateway probe display), then whole-frame scenarios built on MainFrameTest.
 * Each scenario drives the frame through the fake acceleration's listener maps (started, netStats,
 * stopped, keyed by the frame's listener name). It ticks the fake repeating timer, answers fake
 * downloads by id, and pumps messages until asynchronous page switches settle. FakeServices hands
 * out download ids in order, so the first game's poster and background are ids 1 and 2 and the
 * next game's are 3 and 4. A page transition disables the window while it runs, so most waits also
 * check that the window is enabled again.
 */
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "app/main_frame/accel_detail_text.h"
#include "app/main_frame/net_delay_wavform.h"
#include "foundation/task/event_bus.h"
#include "tests/app/main_frame/main_frame_fixture.h"
#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/core/control/control_decorate.h"

namespace main_frame_test {

namespace {

// Builds a game whose id is also its string game id and internal id, and whose poster and
// background URLs are built from its name, so tests can assert which URLs were downloaded; for
// "Alpha" the poster URL ends in "Alpha-poster.png".
GameInfo MakeGame(int32_t id, const std::wstring& name) {
    GameInfo game;
    game.gameId = std::to_wstring(id);
    game.internalId = id;
    game.detail.id = id;
    game.detail.gameName = name;
    game.detail.englishName = name + L" EN";
    game.detail.icon = L"http://example.test/" + name + L"-poster.png";
    game.detail.pcBackgroundImg = L"http://example.test/" + name + L"-bk.png";
    return game;
}

// Takes one of a control's places for animations, so that a full control refuses a fade.
class IdleDecorate final : public Weft::CControlDecorate {
public:
    // There is nothing to stop; the decorate only occupies a place.
    void Stop() override {}
};

// Tries sixteen distinctly named decorates. An accepted one is released to the control, and a
// refused one is deleted by its unique_ptr at the end of the iteration. The test that uses this
// relies on sixteen being enough to leave the control no free place.
void FillWithDecorates(CControlUI* control) {
    for (int i = 0; i < 16; ++i) {
        auto decorate = std::make_unique<IdleDecorate>();
        if (control->SetDecorate((L"idle" + std::to_wstring(i)).c_str(), decorate.get())) decorate.release();
    }
}

// Only status 1 sets ok, so Probe(3, 1000) keeps its rtt but counts as a failed probe.
tarnvex::ProbeResult Probe(int32_t status, uint64_t rttMs) {
    tarnvex::ProbeResult probe;
    probe.status = status;
    probe.ok = status == 1;
    probe.rttMs = rttMs;
    return probe;
}

}  // namespace

// Hours are not taken modulo 24 and may grow past two digits: 90061 s is 25 h 1 min 1 s, shown as
// "25:01:01", and 360000 s is "100:00:00".
TEST(AccelDetailText, ElapsedTimeNeverWraps) {
    const struct {
        uint64_t seconds;
        const wchar_t* text;
    } cases[] = {{0, L"00:00:00"}, {3661, L"01:01:01"}, {90061, L"25:01:01"}, {360000, L"100:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(accel_detail::FormatElapsed(c.seconds), c.text) << c.seconds;
}

// Loss text is read either as a share or as a percentage with a trailing sign, then clamped to
// 0..1, while unparseable, non-finite or huge text gives 0. For example, "5.00%" is 5/100 = 0.05,
// "250%" and "1.7" clamp to 1, "1e99" gives 0, and "  0.5xyz" keeps its parsed prefix 0.5.
TEST(AccelDetailText, LossTextsBecomeShares) {
    const struct {
        const char* stat;
        float share;
    } cases[] = {{"0.25", 0.25f}, {"1.7", 1.0f}, {"-3", 0.0f},   {"", 0.0f},        {"abc", 0.0f},
                 {"nan", 0.0f},   {"inf", 0.0f}, {"1e99", 0.0f}, {"5.00%", 0.05f},  {" 2.0 % ", 0.02f},
                 {"250%", 1.0f},  {"-5%", 0.0f}, {"--", 0.0f},   {"  0.5xyz", 0.5f}};
    for (const auto& c : cases)
        EXPECT_NEAR(accel_detail::LossRate(NetSample::FromEngine(c.stat, 0)), c.share, 1e-6) << c.stat;
}

// Every row feeds the same engine sample (loss "5.00%", line delay 70) with a different probe. A
// successful probe with rtt 45 shows gateway 22, and rtt 1 and rtt 0 both show 1. A failed probe
// gives gateway 0, the label "--" and the second colour. The raw status always lands in reserved.
TEST(AccelDetailText, ProbeResultsInTheGraphAndTheLabel) {
    const struct {
        int32_t status;
        uint64_t rtt;
        int32_t gateway;
        const wchar_t* label;
        uint32_t colour;
    } cases[] = {
        {1, 1, 1, L"1", 0xFFFFFFFF},     {1, 45, 22, L"22", 0xFFFFFFFF}, {1, 0, 1, L"1", 0xFFFFFFFF},
        {3, 1000, 0, L"--", 0xFFF59E0B}, {2, 12, 0, L"--", 0xFFF59E0B},  {0, 0, 0, L"--", 0xFFF59E0B},
    };
    for (const auto& c : cases) {
        const NetDelaySample sample =
            accel_detail::MakeDelaySample(NetSample::FromEngine("5.00%", 70), Probe(c.status, c.rtt));
        EXPECT_EQ(sample.lineDelayMs, 70);
        EXPECT_EQ(sample.gatewayDelayMs, c.gateway) << c.status << " " << c.rtt;
        EXPECT_EQ(sample.reserved, c.status);
        EXPECT_NEAR(sample.lossRate, 0.05f, 1e-6);
        const accel_detail::GatewayDelay shown = accel_detail::FormatGatewayDelay(Probe(c.status, c.rtt));
        EXPECT_EQ(shown.text, c.label) << c.status << " " << c.rtt;
        EXPECT_EQ(shown.argb, c.colour);
    }
    // Any non-negative latency is shown as it is, and a negative one, which is how a missing line
    // delay arrives, becomes "--".
    EXPECT_EQ(accel_detail::FormatLatency(35), L"35");
    EXPECT_EQ(accel_detail::FormatLatency(0), L"0");
    EXPECT_EQ(accel_detail::FormatLatency(-1), L"--");
}

TEST_F(MainFrameTest, TheDetailPageFillsAndClears) {
    // Connection type 2 is the kind named WIFI, as the net_and_region text checked below shows.
    seen.connectionType = 2;
    seen.acceleration.currentRegion.regionName = L"华东";
    Create();
    frame->ShowWindow(true, false);
    GameInfo game = MakeGame(5, L"Alpha");
    game.detail.syncAcceleration = {1, 99, 3};
    // Calls the listener the frame registered under its own name, just as the acceleration model
    // does when a game starts.
    seen.acceleration.started.at(L"KvMainFrame")(game);

    EXPECT_EQ(Text(L"acc_game_title"), L"Alpha");
    EXPECT_EQ(Text(L"acc_game_subtitle"), L"Alpha EN");
    EXPECT_EQ(Find(L"sync_accel_container")->GetFixedWidth(), Weft::ScaleValue(95)) << "two icons of three ids";
    EXPECT_EQ(seen.downloadUrls, (std::vector<std::wstring>{L"http://example.test/Alpha-poster.png",
                                                            L"http://example.test/Alpha-bk.png"}));
    EXPECT_TRUE(seen.probeSet);
    // Starting the page arms exactly one repeating timer, at 1000 ms; this is the timer ticked
    // later to refresh the elapsed time.
    ASSERT_EQ(timers.repeating.size(), 1u);
    EXPECT_EQ(timers.repeating.begin()->second.delayMs, 1000u);
    EXPECT_EQ(seen.Count(L"report detail page"), 1u);
    // The network kind was asked off the UI thread, then shown on it.
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return Text(L"net_and_region") == L"WIFI 智能匹配 - 华东"; }));
    // The fake records which thread read the connection type, and that thread must not be this UI
    // thread.
    EXPECT_NE(seen.connectionThread, ::GetCurrentThreadId());
    EXPECT_EQ(seen.networkWifi, std::vector<bool>{true});
    // The page switch is animated and disables the window, so a visible page together with an
    // enabled window means the transition has finished.
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil(
        [&] { return Find(L"acc_detail")->IsVisible() && ::IsWindowEnabled(window); }));
    EXPECT_FALSE(Find(L"home_game_grid")->IsVisible());
    EXPECT_TRUE(Find(L"sync_accel_container")->IsVisible());

    // Ids 1 and 2 are the poster and background downloads started for this game, in that order.
    seen.downloads[1](true, L"C:\\cache\\poster.png", "");
    seen.downloads[2](true, L"C:\\cache\\bk.png", "");
    EXPECT_EQ(BkImage(L"game_icon"), L"C:\\cache\\poster.png");
    EXPECT_EQ(BkImage(L"right_part"), L"C:\\cache\\bk.png");

    // On each tick the timer callback reads the elapsed seconds from the model; 3661 s formats as
    // 01:01:01.
    seen.acceleration.elapsed = 3661;
    timers.repeating.begin()->second.callback();
    EXPECT_EQ(Text(L"acc_elapsed_time"), L"01:01:01");

    // The gateway figure is taken from the last probe result, so the probe is set before the
    // sample arrives: Probe(1, 45) becomes gateway 22 in the graph.
    seen.lastProbe = Probe(1, 45);
    seen.acceleration.netStats.at(L"KvMainFrame")(game, NetSample::FromEngine("5.00%", 45));
    EXPECT_EQ(Text(L"acc_latency_value"), L"45");
    auto* wave = static_cast<NetDelayWavformCtrl*>(Find(L"delay_wave")->QueryInterfaceByName(L"NetDelayWavformCtrl"));
    ASSERT_NE(wave, nullptr);
    std::vector<NetDelaySample> samples;
    wave->CopySamples(samples);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].gatewayDelayMs, 22);
    EXPECT_NEAR(samples[0].lossRate, 0.05f, 1e-6);
    seen.lastProbe = Probe(3, 1000);
    // An empty loss text and a line delay of -1 carry no measurement, so the latency label falls
    // back to "--".
    seen.acceleration.netStats.at(L"KvMainFrame")(game, NetSample::FromEngine("", -1));
    EXPECT_EQ(Text(L"acc_latency_value"), L"--");

    // The stop clears the title, the pictures, the graph samples and the sync icons, and drops the
    // probe callback and the repeating timer, yet leaves the last elapsed text in place.
    seen.acceleration.stopped.at(L"KvMainFrame")(game, tarnvex::AccelError::EngineStopped, L"", 10, AvgNetStats{});
    EXPECT_EQ(Text(L"acc_game_title"), L"");
    EXPECT_EQ(BkImage(L"game_icon"), L"");
    EXPECT_EQ(BkImage(L"right_part"), L"");
    EXPECT_FALSE(Find(L"sync_accel_container")->IsVisible());
    wave->CopySamples(samples);
    EXPECT_TRUE(samples.empty());
    EXPECT_FALSE(seen.probeSet) << "the probe reports to nobody";
    EXPECT_TRUE(timers.repeating.empty());
    EXPECT_EQ(Text(L"acc_elapsed_time"), L"01:01:01") << "kept";
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil(
        [&] { return !Find(L"acc_detail")->IsVisible() && ::IsWindowEnabled(window); }));
    EXPECT_TRUE(Find(L"home_game_grid")->IsVisible());
    EXPECT_TRUE(reports.empty()) << "not a user stop";
}

// Each start cancels the previous game's two downloads (ids 1 and 2) and starts new ones (3 and
// 4). Answers that arrive later for cancelled ids must change nothing, because only the newest id
// of each picture slot is honoured.
TEST_F(MainFrameTest, OnlyTheNewestDownloadOfASlotCounts) {
    tarnvex::test::LogCapture log;
    Create();
    seen.acceleration.started.at(L"KvMainFrame")(MakeGame(5, L"Alpha"));
    seen.acceleration.started.at(L"KvMainFrame")(MakeGame(6, L"Beta"));
    EXPECT_EQ(seen.Count(L"cancel download 1"), 1u);
    EXPECT_EQ(seen.Count(L"cancel download 2"), 1u);
    seen.downloads[1](true, L"C:\\cache\\alpha.png", "");
    seen.downloads[2](true, L"C:\\cache\\alpha-bk.png", "");
    EXPECT_EQ(BkImage(L"game_icon"), L"") << "a replaced download's late answer";
    EXPECT_EQ(BkImage(L"right_part"), L"") << "nothing until the new one";
    // A failed background download falls back to the skin's default background and is logged with
    // its URL and error text.
    seen.downloads[4](false, L"", "timed out");
    EXPECT_EQ(BkImage(L"right_part"), L"img/accel_detail_bk.png");
    EXPECT_TRUE(log.contains(
        L"KvMainFrame::UiUpdateGameInfo - failed to download background http://example.test/Beta-bk.png: timed out"));
    seen.downloads[3](true, L"C:\\cache\\beta.png", "");
    EXPECT_EQ(BkImage(L"game_icon"), L"C:\\cache\\beta.png");

    // A game without picture URLs starts no download: the icon stays empty, the background takes
    // the default, and the URL count stays at four.
    GameInfo plain = MakeGame(7, L"Plain");
    plain.detail.icon.clear();
    plain.detail.pcBackgroundImg.clear();
    seen.acceleration.started.at(L"KvMainFrame")(plain);
    EXPECT_EQ(BkImage(L"game_icon"), L"");
    EXPECT_EQ(BkImage(L"right_part"), L"img/accel_detail_bk.png");
    EXPECT_EQ(seen.downloadUrls.size(), 4u);
}

// Each figure of the page comes bare ("5", "29", "00:00:05"): its caption above it says
// what it is and in which unit.
TEST_F(MainFrameTest, EveryFigureOfTheDetailPageHasItsCaption) {
    seen.acceleration.currentRegion.regionName = L"华东";
    // Shown only for the picture: every frame of the page's animations costs under Wine.
    Create();
    const GameInfo game = MakeGame(5, L"Alpha");
    seen.acceleration.started.at(L"KvMainFrame")(game);
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil(
        [&] { return Find(L"acc_detail")->IsVisible() && ::IsWindowEnabled(window); }));
    // Five elapsed seconds give the "00:00:05" figure checked below.
    seen.acceleration.elapsed = 5;
    timers.repeating.begin()->second.callback();
    // Three samples go into the graph; the latency label keeps the last line delay, 5.
    for (const auto& [loss, delay] : {std::pair{"0.00%", 5}, std::pair{"20.00%", 9}, std::pair{"0.00%", 5}}) {
        seen.lastProbe = Probe(1, 58);
        seen.acceleration.netStats.at(L"KvMainFrame")(game, NetSample::FromEngine(loss, delay));
    }
    // Calls the probe callback off the UI thread. The label changes only after messages are
    // pumped, so the result reaches the UI thread through the message queue; Probe(1, 58) shows as
    // 29.
    std::thread([&] { seen.probe(Probe(1, 58)); }).join();
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return Text(L"local_delay") == L"29"; }));

    const struct {
        const wchar_t* caption;
        const wchar_t* text;
        const wchar_t* figure;
        const wchar_t* shown;
    } cases[] = {
        {L"acc_latency_caption", L"专线延迟 (ms)", L"acc_latency_value", L"5"},
        {L"local_delay_caption", L"网关延迟 (ms)", L"local_delay", L"29"},
        {L"acc_elapsed_caption", L"加速时长", L"acc_elapsed_time", L"00:00:05"},
        {L"delay_wave_caption", L"延迟 (ms，左轴) 与丢包率 (%，右轴)", L"delay_wave", nullptr},
    };
    // The window is shown and repainted at once, so positions come from a finished layout before
    // they are compared.
    frame->ShowWindow(true, false);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Each caption must start in its figure's column, end above the figure, and leave a gap of at
    // most eight scaled pixels.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        CControlUI* caption = Find(c.caption);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(Text(caption), c.text);
        if (c.shown != nullptr) {
            EXPECT_EQ(Text(c.figure), c.shown);
        }
        const RECT above = caption->GetPos();
        const RECT figure = Find(c.figure)->GetPos();
        EXPECT_TRUE(caption->IsVisible());
        EXPECT_EQ(above.left, figure.left) << "in the figure's column";
        EXPECT_LE(above.bottom, figure.top) << "above the figure";
        EXPECT_GE(above.bottom, figure.top - Weft::ScaleValue(8)) << "close to it";
    }
    // Saves the client area at the frame's declared size under the given name, for inspection.
    toolkit_test::CaptureClient(window, KvMainFrame::kWidth, KvMainFrame::kHeight, L"main_frame_detail_captions");
}

// Login, profile change and logout each repaint the account area. None of them may cancel the
// detail page's picture downloads, and the late answers must still land.
TEST_F(MainFrameTest, AccountRedrawsLeaveTheDetailPagesDownloadsAlone) {
    Create();
    UserInfo signedIn;
    signedIn.uid = L"7";
    signedIn.nickname = L"Ann";
    signedIn.portraiturl = L"http://img.test/a.png";
    const struct {
        const wchar_t* what;
        std::function<void()> redraw;
    } cases[] = {
        {L"login",
         [&] {
             seen.user = signedIn;
             seen.loginListeners[L"KvMainFrame"](true);
         }},
        {L"profile change", [&] { seen.userInfoListeners[L"KvMainFrame"](signedIn); }},
        {L"logout",
         [&] {
             seen.user = UserInfo();
             seen.loginListeners[L"KvMainFrame"](false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.acceleration.started.at(L"KvMainFrame")(MakeGame(5, L"Alpha"));
        // FakeServices numbers downloads in sequence, so right after a start the newest id is the
        // background and the one before it is the poster.
        const uint64_t poster = seen.nextDownload - 1, background = seen.nextDownload;
        c.redraw();
        EXPECT_EQ(seen.Count(L"cancel download " + std::to_wstring(poster)), 0u);
        EXPECT_EQ(seen.Count(L"cancel download " + std::to_wstring(background)), 0u);
        seen.downloads[poster](true, L"C:\\cache\\poster.png", "");
        seen.downloads[background](true, L"C:\\cache\\bk.png", "");
        EXPECT_EQ(BkImage(L"game_icon"), L"C:\\cache\\poster.png");
        EXPECT_EQ(BkImage(L"right_part"), L"C:\\cache\\bk.png");
    }
}

// Each start asks for the connection kind again. Kinds 0, 1 and 2 give three different labels, and
// only kind 2 passes true to SetReportNetworkWifi.
TEST_F(MainFrameTest, NetworkKindsNameTheConnection) {
    seen.acceleration.currentRegion.regionName = L"华南";
    Create();
    const struct {
        int kind;
        const wchar_t* text;
    } cases[] = {{0, L"未知 智能匹配 - 华南"}, {1, L"有线 智能匹配 - 华南"}, {2, L"WIFI 智能匹配 - 华南"}};
    for (const auto& c : cases) {
        seen.connectionType = c.kind;
        seen.acceleration.started.at(L"KvMainFrame")(MakeGame(5, L"Alpha"));
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return Text(L"net_and_region") == c.text; })) << c.kind;
    }
    EXPECT_EQ(seen.networkWifi, (std::vector<bool>{false, false, true}));
}

// A report is offered after a user stop at most once per game id per day, as recorded through
// MarkReportOfferedToday; id 0 never enters that record.
TEST_F(MainFrameTest, TheReportIsOfferedOncePerGameAndDay) {
    Create();
    seen.acceleration.currentRegion = {L"12", L"华东", L"east", {}};
    seen.memberState = 2;
    // Stops a game and returns how many reports appeared. Pumping for 50 ms gives a report shown
    // through the message queue time to arrive.
    const auto stop = [&](int32_t id, tarnvex::AccelError reason, AvgNetStats averages = {}) {
        const size_t before = reports.size();
        seen.acceleration.stopped.at(L"KvMainFrame")(MakeGame(id, L"G" + std::to_wstring(id)), reason, L"", 5,
                                                     averages);
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
        return reports.size() - before;
    };
    // AvgNetStats {48, 1.5} become the report's average delay and loss, while the region and
    // member state come from the model and the services.
    EXPECT_EQ(stop(5, tarnvex::AccelError::UserStop, AvgNetStats{48, 1.5}), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].gameName, L"G5");
    EXPECT_EQ(reports[0].avgDelayMs, 48);
    EXPECT_EQ(reports[0].avgLoss, 1.5);
    EXPECT_EQ(reports[0].gameId, 5);
    EXPECT_EQ(reports[0].regionId, L"12");
    EXPECT_EQ(reports[0].regionName, L"华东");
    EXPECT_EQ(reports[0].memberType, 2);
    EXPECT_EQ(reports[0].engineType, "TARNVEX_ENGINE");
    EXPECT_EQ(stop(5, tarnvex::AccelError::UserStop), 0u) << "same game, same day";
    EXPECT_EQ(stop(6, tarnvex::AccelError::EngineStopped), 0u) << "not a user stop";
    EXPECT_EQ(stop(0, tarnvex::AccelError::UserStop), 1u) << "no id: every time";
    EXPECT_EQ(reports.back().avgDelayMs, 0) << "nothing measured";
    EXPECT_EQ(reports.back().avgLoss, 0.0);
    EXPECT_EQ(stop(0, tarnvex::AccelError::UserStop), 1u);
    // Id 0 is never recorded, so only game 5 is in the day's list.
    EXPECT_EQ(seen.offeredToday, std::vector<int32_t>{5});

    // The user confirms leaving while the stop is under way.
    seen.acceleration.busy = true;
    frame->ConfirmExit();
    Answer(1);
    EXPECT_EQ(stop(7, tarnvex::AccelError::UserStop), 0u) << "the user is leaving";
    EXPECT_EQ(seen.offeredToday, (std::vector<int32_t>{5, 7})) << "recorded all the same";
}

// Named events reach the frame through the event bus under its server name. Only exact event names
// act, and the server is gone once the window is destroyed.
TEST_F(MainFrameTest, TheEventServerMovesThePages) {
    Create();
    frame->ShowWindow(true, false);
    EventBus& bus = EventBus::GetInstance();
    bus.CallNamedServer(L"MainFrameEventServer", L"ShowAccelDetailEvent");
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil(
        [&] { return Find(L"acc_detail")->IsVisible() && ::IsWindowEnabled(window); }));
    EXPECT_TRUE(Find(L"backBtn")->IsEnabled());

    // The stop event asks for confirmation through a message box instead of stopping at once.
    bus.CallNamedServer(L"MainFrameEventServer", L"StopAccelEvent");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box.title, L"确认停止");

    bus.CallNamedServer(L"MainFrameEventServer", L"ShowHotGameEvent");
    auto* games = static_cast<Weft::COptionUI*>(Find(L"opt_recommend_game")->QueryInterfaceByName(L"Option"));
    EXPECT_TRUE(games->IsSelected());
    EXPECT_TRUE(Find(L"recommend_game")->IsVisible());
    EXPECT_FALSE(Find(L"acc_detail")->IsVisible());

    bus.CallNamedServer(L"MainFrameEventServer", L"ShowHomeEvent");
    EXPECT_FALSE(games->IsSelected());
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil(
        [&] { return Find(L"home_game_grid")->IsVisible() && ::IsWindowEnabled(window); }));
    EXPECT_FALSE(Find(L"recommend_game")->IsVisible());
    EXPECT_FALSE(Find(L"backBtn")->IsEnabled());

    // An unknown name and an empty name are both ignored: the page does not change and no box is
    // shown.
    bus.CallNamedServer(L"MainFrameEventServer", L"ShowAccelDetailEventX");
    bus.CallNamedServer(L"MainFrameEventServer", L"");
    EXPECT_FALSE(Find(L"acc_detail")->IsVisible());
    EXPECT_EQ(boxes.size(), 1u);

    tarnvex::test::LogCapture log;
    ::DestroyWindow(window);
    bus.CallNamedServer(L"MainFrameEventServer", L"StopAccelEvent");
    EXPECT_EQ(boxes.size(), 1u) << "the server left with the window";
    // The window is already gone, so the fixture's destructor must not try to destroy it again.
    frame = nullptr;
}

// Only one page transition runs at a time. Later requests wait in a single slot, where the newest
// replaces older ones, and EndPageTransition starts the waiting one through the message loop.
TEST_F(MainFrameTest, PageSwitchesRunOneAtATime) {
    Create();
    std::vector<int> ran;
    frame->RunPageTransition([&] { ran.push_back(1); });
    EXPECT_FALSE(::IsWindowEnabled(window)) << "disabled while it runs";
    frame->RunPageTransition([&] { ran.push_back(2); });
    frame->RunPageTransition([&] { ran.push_back(3); });
    EXPECT_EQ(ran, std::vector<int>{1});
    frame->EndPageTransition();
    EXPECT_TRUE(::IsWindowEnabled(window));
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 3})) << "the later waiting switch replaced the earlier";
    EXPECT_FALSE(::IsWindowEnabled(window));
    frame->EndPageTransition();
    EXPECT_TRUE(::IsWindowEnabled(window));
    // Pumping again shows that nothing else was queued behind the second transition.
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(ran.size(), 2u);
}

// With every decorate place taken no fade can attach, so the pages must switch without animation
// and end fully opaque, at alpha 255.
TEST_F(MainFrameTest, APageThatCannotFadeShowsAtOnce) {
    Create();
    frame->ShowWindow(true, false);
    const auto settled = [&] { return ::IsWindowEnabled(window) != FALSE; };
    FillWithDecorates(Find(L"acc_detail"));
    frame->ShowAccelDetailPage();
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return Find(L"acc_detail")->IsVisible() && settled(); }));
    EXPECT_EQ(Find(L"acc_detail")->GetAlpha(), 255);

    FillWithDecorates(Find(L"home_game_grid"));
    FillWithDecorates(Find(L"home_btn_area"));
    // Going back shows the home grid and the button area, both of which were filled as well, so
    // both must also appear at once.
    Click(L"backBtn");
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return !Find(L"acc_detail")->IsVisible() && settled(); }));
    for (const wchar_t* name : {L"home_game_grid", L"home_btn_area"}) {
        EXPECT_TRUE(Find(name)->IsVisible()) << name;
        EXPECT_EQ(Find(name)->GetAlpha(), 255) << name;
    }
}

}  // namespace main_frame_test
