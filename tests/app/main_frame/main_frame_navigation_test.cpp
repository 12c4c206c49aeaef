/*
 * Exercises the main frame's navigation through the shared fixture. It covers where the settings
 * menu is placed, menu actions that run later, logout waiting on the acceleration stop overlay,
 * the user picture, tabs and the back button, the my-games panel, coalesced relayout and the
 * partner portal address. Tests set fake state on `seen` and call Create(), then drive the frame
 * with clicks, Notify messages or fake timers. They pump the message loop so that posted steps
 * run, and read results from the `seen.calls` log, the `boxes` of shown message boxes and control
 * visibility. Tests that loop over cases destroy the window at the end of each pass.
 */
#include "app/main_frame/kv_menu_wnd.h"
#include "foundation/files/program_settings.h"
#include "tests/app/main_frame/main_frame_fixture.h"
#include "toolkit/controls/basic/option.h"

namespace main_frame_test {

namespace {

// Finds the menu by its top-level window class, so the test needs no handle from the frame; the
// result is null once the menu is destroyed.
HWND FindMenuWindow() {
    return ::FindWindowW(L"KvMenuWnd", nullptr);
}

}  // namespace

// Runs twice. With the skin's setup button present, the anchor is the button's bottom-left
// converted to screen coordinates; with the button renamed away, the anchor is the cursor. Either
// anchor is shifted and passed to KvMenuWnd::PlaceRect with the work area of the nearest monitor,
// so a menu near a screen edge is expected wherever PlaceRect moves it.
TEST_F(MainFrameTest, TheMenuOpensUnderTheSetupButtonOrAtTheCursor) {
    seen.user.uid = L"u1";
    Create();
    frame->ShowWindow(true, false);
    // Until layout runs, the button's rectangle is all zeros and the expected anchor would be
    // wrong.
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return Find(L"setupBtn")->GetPos().right > 0; }));
    CControlUI* setup = Find(L"setupBtn");
    // Once the skin's button is gone, the click comes from a control of that name the
    // window does not hold.
    CControlUI stray;
    stray.SetName(L"setupBtn");
    for (const bool present : {true, false}) {
        if (!present) {
            // Renaming rather than removing keeps `setup` alive, so its pointer stays valid while
            // Find no longer reaches it.
            ASSERT_TRUE(frame->GetManager().RenameControl(setup, L"setupBtnGone"));
        }
        ASSERT_EQ(Find(L"setupBtn") != nullptr, present);
        const auto click = [&] {
            Weft::NotifyMessage msg;
            msg.sType = L"click";
            msg.pSender = present ? setup : &stray;
            frame->Notify(msg);
        };
        const auto expectedAt = [&](const RECT& placed, POINT cursor) {
            POINT at = cursor;
            if (present) {
                at = {setup->GetPos().left, setup->GetPos().bottom};
                ::ClientToScreen(window, &at);
            }
            // Where ScaleValue(60) is 60 and ScaleValue(10) is 10, a button whose bottom-left lies
            // at screen (500, 300) gives the anchor (440, 310).
            at = {at.x - Weft::ScaleValue(60), at.y + Weft::ScaleValue(10)};
            MONITORINFO monitor = {};
            monitor.cbSize = sizeof(monitor);
            ::GetMonitorInfoW(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor);
            // The menu's measured size is reused, so only its position is checked against
            // PlaceRect.
            const RECT rect =
                KvMenuWnd::PlaceRect(at, SIZE{placed.right - placed.left, placed.bottom - placed.top}, monitor.rcWork);
            return POINT{rect.left, rect.top};
        };
        // The menu closes when it loses the focus, which another test program's window may take
        // at any time, and another program may move the cursor, even away and back while the
        // click reads it: the click is repeated until the menu is seen at its place for a cursor
        // that stayed where it was; a menu placed wrongly never is.
        HWND menu = nullptr;
        RECT placed = {};
        POINT cursor = {};
        POINT expected = {};
        const auto shown = [&] { return (menu = FindMenuWindow()) != nullptr && ::GetWindowRect(menu, &placed); };
        // The cursor is read before the click and again after the wait. If it moved, the attempt
        // is discarded even when the placement matched.
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] {
            ::GetCursorPos(&cursor);
            click();
            const bool seenOpen = tarnvex::test::PumpMessagesUntil(shown, std::chrono::milliseconds(1000));
            POINT now = {};
            ::GetCursorPos(&now);
            if (!seenOpen) return false;
            expected = expectedAt(placed, cursor);
            if (now.x == cursor.x && now.y == cursor.y && placed.left == expected.x && placed.top == expected.y)
                return true;
            ::DestroyWindow(menu);
            return false;
        })) << present
            << ": last placed at " << placed.left << "," << placed.top << ", expected " << expected.x << ","
            << expected.y;
        ::DestroyWindow(menu);
        // Waiting for the destruction keeps the second pass from finding the first pass's menu.
        tarnvex::test::PumpMessagesUntil([] { return FindMenuWindow() == nullptr; });
    }
}

// Every item's action must be posted: nothing is logged during OnMainMenuItem, and exactly the
// listed call appears after 50 ms of pumping. An unknown item logs nothing.
TEST_F(MainFrameTest, MenuActionsRunAfterTheMenuIsGone) {
    Create();
    const struct {
        const wchar_t* item;
        const wchar_t* seenCall;
    } cases[] = {{L"menu_setting", L"settings 0"},
                 {L"menu_help_feedback", L"help 0 "},
                 {L"menu_messages", L"messages"},
                 {L"menu_other", nullptr}};
    for (const auto& c : cases) {
        seen.calls.clear();
        frame->OnMainMenuItem(c.item, 0);
        EXPECT_TRUE(seen.calls.empty()) << "posted, not run inside the menu's click";
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
        EXPECT_EQ(seen.calls, c.seenCall ? std::vector<std::wstring>{c.seenCall} : std::vector<std::wstring>{});
    }
    // The logout confirmation box is posted the same way, so no box exists right after the call.
    frame->OnMainMenuItem(L"menu_logout", 3);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].box.title, L"退出登录");
    EXPECT_EQ(boxes[0].box.content, L"确定要退出吗?");
    EXPECT_EQ(boxes[0].box.buttons, 3);
}

// Each case builds a fresh frame with a logged-in user. While the fake model is busy, a confirmed
// logout must send one Logout stop request to the overlay and clear nothing until the overlay runs
// its continuation. The model's stopped event alone must never log anyone out. Answer 2 cancels
// the box and answer 1 confirms it.
TEST_F(MainFrameTest, LogoutFollowsOnlyTheOverlaysOwnStop) {
    enum class Model { Idle, Accelerating, StopRunning, Cancel };
    const struct {
        const char* what;
        Model model;
    } cases[] = {{"idle: at once", Model::Idle},
                 {"accelerating: after the overlay's stop", Model::Accelerating},
                 {"a stop already running: dropped, and a retry logs out", Model::StopRunning},
                 {"cancelled", Model::Cancel}};
    for (const auto& c : cases) {
        seen.user.uid = L"u1";
        Create();
        // StopRunning is busy like Accelerating, but its continuation is never run, matching an
        // overlay that dropped the request.
        seen.acceleration.busy = c.model == Model::Accelerating || c.model == Model::StopRunning;
        seen.calls.clear();
        frame->ConfirmLogout();
        Answer(c.model == Model::Cancel ? 2 : 1);
        if (seen.acceleration.busy) {
            ASSERT_EQ(stopOverlay.requests.size(), 1u) << c.what;
            EXPECT_EQ(stopOverlay.requests[0].reason, tarnvex::AccelError::Logout);
            EXPECT_EQ(stopOverlay.requests[0].text, L"退出登录");
            EXPECT_EQ(seen.Count(L"clear user"), 0u) << c.what << ": not before the stop";
            // Cleared before the listeners fire, so the end of the stop finds an idle model.
            seen.acceleration.busy = false;
            // The overlay drops its continuation when a stop already runs.
            if (c.model == Model::Accelerating) stopOverlay.requests[0].continuation();
            // The model's stopped event, to whoever listens.
            const auto listeners = seen.acceleration.stopped;
            for (const auto& [name, stopped] : listeners)
                if (stopped) stopped(seen.acceleration.currentGame, tarnvex::AccelError::EngineStopped, L"", 0, {});
        }
        if (c.model == Model::StopRunning) {
            EXPECT_EQ(seen.Count(L"clear user"), 0u) << c.what << ": the stop's end logs nobody out";
            // The retry finds the model idle, so it logs out at once and the counts below are
            // still one.
            frame->ConfirmLogout();
            Answer(1);
        }
        const size_t expected = c.model == Model::Cancel ? 0u : 1u;
        EXPECT_EQ(seen.Count(L"clear user"), expected) << c.what;
        EXPECT_EQ(seen.Count(L"report logout"), expected) << c.what;
        ::DestroyWindow(window);
        boxes.clear();
        stopOverlay.requests.clear();
    }
}

// Without a uid, the picture reports the login page and opens the login dialog, checked as the
// last two calls. With uid "u1", it opens settings with argument 1.
TEST_F(MainFrameTest, TheUserPictureOpensLoginOrAccount) {
    Create();
    Click(L"user_logo");
    // The size guard stops the slice from starting before begin() when fewer than two calls were
    // logged.
    EXPECT_EQ(seen.calls.size() >= 2 ? std::vector<std::wstring>(seen.calls.end() - 2, seen.calls.end()) : seen.calls,
              (std::vector<std::wstring>{L"report login page", L"login dialog"}));
    seen.user.uid = L"u1";
    Click(L"user_logo");
    EXPECT_EQ(seen.calls.back(), L"settings 1");
}

TEST_F(MainFrameTest, TabsAndBackMoveBetweenPages) {
    Create();
    frame->ShowWindow(true, false);
    // Selecting with notification switches pages the way a user's click on the tab would.
    auto* games = static_cast<Weft::COptionUI*>(Find(L"opt_recommend_game")->QueryInterfaceByName(L"Option"));
    games->Selected(true, true);
    EXPECT_TRUE(Find(L"recommend_game")->IsVisible());
    EXPECT_FALSE(Find(L"home_game_grid")->IsVisible());
    EXPECT_TRUE(Find(L"backBtn")->IsEnabled());
    EXPECT_EQ(seen.Count(L"hide reports"), 1u);

    // Back from the games page: home at once, then the detail page's closing, which
    // finds the detail page hidden and ends.
    Click(L"backBtn");
    EXPECT_FALSE(games->IsSelected());
    EXPECT_FALSE(Find(L"recommend_game")->IsVisible());
    EXPECT_TRUE(Find(L"home_game_grid")->IsVisible());
    EXPECT_FALSE(Find(L"backBtn")->IsEnabled());
    // The window is disabled while the detail page's closing runs, so waiting for it to be enabled
    // waits out that transition.
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return ::IsWindowEnabled(window) != FALSE; }));

    // Back from the result page: straight home, no transition.
    frame->ShowSearchResultPage();
    EXPECT_TRUE(Find(L"search_result_page")->IsVisible());
    EXPECT_TRUE(Find(L"backBtn")->IsEnabled());
    Click(L"backBtn");
    // This path has no transition, so the window is still enabled right after the click.
    EXPECT_TRUE(::IsWindowEnabled(window));
    EXPECT_FALSE(Find(L"search_result_page")->IsVisible());
    EXPECT_TRUE(Find(L"home_game_grid")->IsVisible());

    // Back from the detail page: it slides out, then home fades in.
    frame->ShowAccelDetailPage();
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil(
        [&] { return Find(L"acc_detail")->IsVisible() && ::IsWindowEnabled(window); }));
    Click(L"backBtn");
    EXPECT_FALSE(::IsWindowEnabled(window)) << "the closing runs";
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil(
        [&] { return !Find(L"acc_detail")->IsVisible() && ::IsWindowEnabled(window); }));
    EXPECT_TRUE(Find(L"home_game_grid")->IsVisible());
    // Full alpha shows that the fade-in has finished.
    EXPECT_EQ(Find(L"home_game_grid")->GetAlpha(), 255);
}

TEST_F(MainFrameTest, MyGamesOpensThePanelOrTheGamesTab) {
    Create();
    frame->ShowWindow(true, false);
    Click(L"btn_my_game");
    EXPECT_FALSE(frame->IsMyGamesExpanded());
    EXPECT_TRUE(Find(L"recommend_game")->IsVisible()) << "no games of one's own: the games tab";

    frame->GoBack();
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return ::IsWindowEnabled(window) != FALSE; }));
    // With two games of one's own, the same button expands the panel instead of switching tabs.
    seen.home.myGames = 2;
    Click(L"btn_my_game");
    EXPECT_TRUE(frame->IsMyGamesExpanded());
    EXPECT_TRUE(Find(L"backBtn")->IsEnabled());
    // Back closes the panel once it has finished opening, and nothing else.
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] {
        Click(L"backBtn");
        return !frame->IsMyGamesExpanded();
    }));
    EXPECT_TRUE(::IsWindowEnabled(window)) << "no page transition";
    EXPECT_FALSE(Find(L"backBtn")->IsEnabled());
    EXPECT_TRUE(Find(L"home_game_grid")->IsVisible());
}

// Two requests leave two 16 ms timers pending, yet firing them yields one overlay layout, so
// requests close together collapse into one. A timer that fires after the window is destroyed and
// the frame pointer is dropped must record nothing.
TEST_F(MainFrameTest, DpiChangesWithin16MsRelayOutOnce) {
    Create();
    frame->ScheduleRelayout();
    frame->ScheduleRelayout();
    EXPECT_EQ(timers.Pending(16), 2u);
    timers.Fire(16);
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(seen.Count(L"layout overlay"), 1u);
    frame->ScheduleRelayout();
    ::DestroyWindow(window);
    frame = nullptr;
    timers.Fire(16);
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(seen.Count(L"layout overlay"), 1u) << "dropped after the window closed";
}

// Letters, digits and -._~ pass unchanged, while +, /, =, & and the space become %XX. The CJK
// character becomes its three UTF-8 bytes, each written as %XX.
TEST_F(MainFrameTest, ThePartnerPortalGetsTheEncodedToken) {
    EXPECT_EQ(KvMainFrame::PercentEncode(L"a+b/c=d&e f"), L"a%2Bb%2Fc%3Dd%26e%20f");
    EXPECT_EQ(KvMainFrame::PercentEncode(L"Az09-._~中"), L"Az09-._~%E4%B8%AD");
    UserInfo user;
    // A user with no uid gets the literal token value "clear" in the address.
    EXPECT_EQ(KvMainFrame::BuildPartnerUrl(L"https://p.test", user),
              L"https://p.test/?platformToken=clear&platformChannel=tarnvex");
    user.uid = L"u1";
    user.token = L"a+b/c=d&e f";
    EXPECT_EQ(KvMainFrame::BuildPartnerUrl(L"https://p.test", user),
              L"https://p.test/?platformToken=a%2Bb%2Fc%3Dd%26e%20f&platformChannel=tarnvex");

    tarnvex::test::LogCapture log;
    utility::ProgramSettings settings = utility::ProgramSettings::Current();
    settings.partnerPortalBase = "https://portal.test";
    settings.vipInviteLink = "http://group.test/join";
    // The override holds for the rest of the scope, so the frame created below reads these two
    // addresses.
    const utility::ProgramSettings::ScopedOverride scoped(settings);
    seen.user = user;
    Create();
    Click(L"btn_velto8");
    EXPECT_EQ(seen.urls, std::vector<std::wstring>{
                             L"https://portal.test/?platformToken=a%2Bb%2Fc%3Dd%26e%20f&platformChannel=tarnvex"});
    // The log capture shows that the encoded token never reaches the log.
    EXPECT_FALSE(log.contains(L"a%2Bb")) << "the address is never logged";
    Click(L"btn_vip");
    // The invitation link is http, so it is refused: nothing more is opened and a log line says
    // why.
    EXPECT_EQ(seen.urls.size(), 1u) << "an address that is not https opens nothing";
    EXPECT_TRUE(log.contains(L"the invitation link setting is not an https address"));
}

}  // namespace main_frame_test
