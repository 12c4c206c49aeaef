/*
 * Drives the main frame window through its fixture. Each test calls Create() to build the window
 * over the fake state held in `seen`, then works it with Windows messages, clicks and the listener
 * callbacks that `seen` captured. It then checks the message boxes in `boxes`, the quit that
 * QuitPosted() finds, control state and the order of recorded calls. Looping cases destroy the
 * window and clear `boxes` and `stopOverlay.requests` themselves, because the fixture object lives
 * across cases. The wheel and tile fixtures swap the animation scheduler's timer and clock so that
 * slides can be finished on demand, and the tile fixture writes solid bitmap covers whose colours
 * are checked in captured pixels.
 */
#include "tests/app/main_frame/main_frame_fixture.h"
#include "tests/support/shared_pointer.h"
#include "toolkit/core/image/image_decoder.h"
#include "toolkit/render/animation/movement_decorate.h"

namespace main_frame_test {

// The first case of the program, and its first row, see the exiting flag still clear: it
// is never cleared once set.
TEST_F(MainFrameTest, ConfirmExitQuitsOnceTheModelIsIdle) {
    // The four ways a confirmed exit can end. OverlayStops and StoppedEvent still have a stop
    // pending at the yes, while EndsWhileAsked is idle by then, so it skips the stop. Cancel
    // stays.
    enum class Then { OverlayStops, StoppedEvent, EndsWhileAsked, Cancel };
    const struct {
        const char* what;
        Then then;
        bool quits;
    } cases[] = {
        {"OK while accelerating: quits after the overlay's stop", Then::OverlayStops, true},
        {"a stop already running: quits at the stopped event", Then::StoppedEvent, true},
        {"the acceleration ends while the box is open", Then::EndsWhileAsked, true},
        {"Cancel does nothing", Then::Cancel, false},
    };
    // Each case starts with the acceleration busy, so ConfirmExit has to ask instead of quitting
    // at once.
    for (const auto& c : cases) {
        Create();
        seen.acceleration.busy = true;
        frame->ConfirmExit();
        // ASSERT rather than EXPECT, so that boxes[0] below is only read when it exists.
        ASSERT_EQ(boxes.size(), 1u) << c.what << ": one box";
        EXPECT_EQ(boxes[0].box.title, L"游戏加速中");
        EXPECT_EQ(boxes[0].box.content, L"当前有游戏正在加速，退出加速器可能会影响游戏运行，确实要退出吗。");
        EXPECT_EQ(boxes[0].box.buttons, 3);
        EXPECT_EQ(boxes[0].box.okText, L"确认退出");
        if (c.then == Then::EndsWhileAsked) seen.acceleration.busy = false;
        // Answer 1 is the OK button and 2 is Cancel, the same codes that
        // ThePromptHandlerMapsTheBoxResults maps to kPromptConfirm and kPromptCancel.
        Answer(c.then == Then::Cancel ? 2 : 1);
        // Still busy at the yes: the frame asks the stop overlay to stop with the app-exit reason
        // and waits for that stop to finish before it quits.
        if (c.then == Then::OverlayStops || c.then == Then::StoppedEvent) {
            ASSERT_EQ(stopOverlay.requests.size(), 1u) << c.what;
            EXPECT_EQ(stopOverlay.requests[0].reason, tarnvex::AccelError::AppExit);
            EXPECT_EQ(stopOverlay.requests[0].text, L"应用退出");
            EXPECT_FALSE(QuitPosted()) << c.what << ": not before the stop";
            EXPECT_TRUE(korvane::BizHelper::IsAppExiting()) << c.what << ": set with the user's yes";
            // A second exit request while the stop is pending must not open a new box; the count
            // stays at one.
            frame->ConfirmExit();
            EXPECT_EQ(boxes.size(), 1u) << c.what << ": asked once";
            // The model has to be idle before the stop ends, or the end would find it still busy
            // and not quit.
            seen.acceleration.busy = false;
            if (c.then == Then::OverlayStops) {
                stopOverlay.requests[0].continuation();
            } else {
                // In this case the stop finishes through the model's stopped event instead of the
                // overlay's continuation.
                seen.EndAcceleration();
            }
            // Both ends arrive: the second finds the quit done.
            if (c.then == Then::OverlayStops) {
                seen.EndAcceleration();
            }
        } else {
            // Nothing was busy at the yes (EndsWhileAsked), or the user said no, so no stop is
            // requested.
            EXPECT_TRUE(stopOverlay.requests.empty()) << c.what;
        }
        EXPECT_EQ(QuitPosted(), c.quits) << c.what;
        // The tray icon is removed exactly when the quit is posted, and it stays when the program
        // stays.
        EXPECT_EQ(frame->GetTrayIcon().IsAdded(), !c.quits) << c.what;
        if (c.quits) {
            EXPECT_TRUE(korvane::BizHelper::IsAppExiting()) << c.what;
        }
        // Cancel leaves nothing latched, so the next exit request asks again with a second box.
        if (c.then == Then::Cancel) {
            frame->ConfirmExit();
            EXPECT_EQ(boxes.size(), 2u) << "asked again after Cancel";
        }
        // QuitPosted() takes the quit it finds, so after the true answer above, false here shows
        // that no second quit was posted.
        EXPECT_FALSE(QuitPosted()) << c.what << ": one quit";
        ::DestroyWindow(window);
        // Cleared by hand because the fixture outlives the cases; otherwise the next case's
        // boxes[0] would be this case's box.
        boxes.clear();
        stopOverlay.requests.clear();
    }
}

// The question asked again while the first is open shows too; the first yes leaves, once.
TEST_F(MainFrameTest, ASecondExitQuestionShowsWhileTheFirstIsOpen) {
    // Two open exit questions, the first from ConfirmExit and the second from the system close
    // command, answered through their own callbacks.
    const struct {
        const char* what;
        // {question (0 the first), answer}, in the order given.
        std::vector<std::pair<size_t, int32_t>> answers;
        bool leaves;
    } cases[] = {
        {"yes to the second, then to the first", {{1, 1}, {0, 1}}, true},
        {"yes to the first, then to the second", {{0, 1}, {1, 1}}, true},
        {"no to the first, yes to the second", {{0, 2}, {1, 1}}, true},
        {"no to the second, the first closed", {{1, 2}, {0, 8}}, false},
    };
    // Acceleration is busy in every case, so both requests ask.
    for (const auto& c : cases) {
        Create();
        seen.acceleration.busy = true;
        frame->ConfirmExit();
        ::SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The close command does not wait for the open question: it adds a second box with the
        // same title, text, buttons and OK label.
        ASSERT_EQ(boxes.size(), 2u) << c.what << ": the second question shows";
        EXPECT_EQ(boxes[1].box.title, boxes[0].box.title) << c.what;
        EXPECT_EQ(boxes[1].box.content, boxes[0].box.content) << c.what;
        EXPECT_EQ(boxes[1].box.buttons, boxes[0].box.buttons) << c.what;
        EXPECT_EQ(boxes[1].box.okText, boxes[0].box.okText) << c.what;
        // The callbacks are called directly, in the listed order, so the order of answers is
        // exact. Answer 8 is the box being closed.
        for (const auto& [question, answer] : c.answers)
            boxes[question].callback(answer);
        // However many yes answers there are, only one stop is requested. With no yes at all, none
        // is.
        EXPECT_EQ(stopOverlay.requests.size(), c.leaves ? 1u : 0u) << c.what << ": one stop for the first yes";
        // While the exit is pending no further box opens (still two). After two no answers a third
        // question opens.
        frame->ConfirmExit();
        EXPECT_EQ(boxes.size(), c.leaves ? 2u : 3u) << c.what << ": asked again only while staying";
        if (c.leaves) {
            EXPECT_FALSE(QuitPosted()) << c.what << ": not before the stop";
            // The model goes idle before the stop's continuation runs, so the continuation can
            // post the quit.
            seen.acceleration.busy = false;
            stopOverlay.requests[0].continuation();
            EXPECT_TRUE(QuitPosted()) << c.what;
            EXPECT_FALSE(frame->GetTrayIcon().IsAdded()) << c.what;
        } else {
            EXPECT_FALSE(QuitPosted()) << c.what;
        }
        ::DestroyWindow(window);
        boxes.clear();
        stopOverlay.requests.clear();
    }
}

// Checks that creation builds the whole skin, logs the shortcut count and wires the sections in
// order.
TEST_F(MainFrameTest, TheSkinHoldsTheWindowsControlsAndPages) {
    tarnvex::test::LogCapture log;
    // Set before Create() so that InitWindow logs this count.
    seen.shortcuts = 3;
    Create();
    EXPECT_TRUE(log.contains(L"KvMainFrame::InitWindow - current recorded shortcuts: 3"));
    // Controls that the skin must provide by name. A missing one names itself in the failure
    // message.
    for (const wchar_t* name : {L"closebtn",
                                L"minbtn",
                                L"setupBtn",
                                L"user_logo",
                                L"backBtn",
                                L"opt_home_game",
                                L"opt_recommend_game",
                                L"bottom_flag",
                                L"btn_velto8",
                                L"search_region",
                                L"searchCarouselBtn",
                                L"clearSearchBtn",
                                L"main_area",
                                L"right_part",
                                L"home_btn_area",
                                L"banner_advert_area",
                                L"banner_advert_btn",
                                L"banner_prev_btn",
                                L"banner_next_btn",
                                L"banner_dot_container",
                                L"btn_vip",
                                L"btn_my_game",
                                L"my_game",
                                L"recommend_game",
                                L"categories",
                                L"search_result_page",
                                L"search_result_tell_btn",
                                L"acc_detail",
                                L"acc_latency_value",
                                L"acc_elapsed_time",
                                L"game_icon",
                                L"local_delay",
                                L"net_and_region",
                                L"sync_accel_container",
                                L"sync_accel_icons",
                                L"acc_start_btn",
                                L"acc_stop_btn",
                                L"acc_cfg_btn",
                                L"start_type_btn",
                                L"overlay_root"}) {
        EXPECT_NE(Find(name), nullptr) << name;
    }
    EXPECT_EQ(frame->GetManager().GetRoot()->GetName(), L"rootLayout");
    // The back button starts disabled. It is enabled only while the my-games panel is open, as the
    // wheel tests show.
    EXPECT_FALSE(Find(L"backBtn")->IsEnabled());
    EXPECT_FALSE(Find(L"overlay_root")->IsVisible());
    // The window is created hidden and shown later by ShowWindow or a show message.
    EXPECT_FALSE(Visible()) << "created hidden";
    EXPECT_EQ(seen.Count(L"overlay bound"), 1u);
    EXPECT_EQ(seen.Count(L"message slot"), 1u);
    EXPECT_EQ(seen.Count(L"adverts"), 1u) << "the presenters are made and the model with them";
    // `at` returns the position of the first recording of a call, so the EXPECT_LT checks below
    // compare the order of first appearances in seen.calls.
    const auto at = [&](const wchar_t* call) { return std::find(seen.calls.begin(), seen.calls.end(), call); };
    EXPECT_LT(at(L"adverts"), at(L"message slot"));
    EXPECT_LT(at(L"message slot"), at(L"overlay bound")) << "the overlay stack after the sections";
    EXPECT_TRUE(frame->GetTrayIcon().IsAdded());
    // Creation registers a prompt handler. TeardownRunsOnceInOrder shows that it is removed again.
    ASSERT_TRUE(GetPromptHandler());
}

TEST_F(MainFrameTest, TheSizeIsFixedAtTheDpiFactor) {
    tarnvex::test::LogCapture log;
    Create();
    // `seen.shortcuts` is left unset here, so InitWindow writes no count line.
    EXPECT_FALSE(log.contains(L"current recorded shortcuts")) << "no shortcut manager, no count";
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    // The unscaled client frame is 1080 by 692.
    EXPECT_EQ(rect.right - rect.left, 1080);
    EXPECT_EQ(rect.bottom - rect.top, 692);
    const struct {
        bool scaling;
        float scale;
        int width;
        int height;
    } cases[] = {{false, 1.0f, 1080, 692}, {true, 1.5f, 1620, 1038}, {true, 1.25f, 1350, 865}};
    for (const auto& c : cases) {
        Weft::SetDpiScaling(c.scaling);
        Weft::SetDpiScale(c.scale);
        MINMAXINFO info = {};
        ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        // The maximised size and both tracking limits get the same value, so the user cannot
        // resize the window.
        for (const POINT& size : {info.ptMaxSize, info.ptMinTrackSize, info.ptMaxTrackSize}) {
            EXPECT_EQ(size.x, c.width) << c.scale;
            EXPECT_EQ(size.y, c.height) << c.scale;
        }
    }
    // DPI state is process-wide, so it goes back to the defaults for later tests.
    Weft::SetDpiScaling(false);
    Weft::SetDpiScale(1.0f);
}

TEST_F(MainFrameTest, TheFilterTakesItsMessagesInOrder) {
    Create();
    // Escape, sent or posted, never closes the window and goes to the overlay stack.
    ::SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    // The sent Escape is handled at once, but the posted one needs the queue pumped before the
    // count reaches 2.
    tarnvex::test::PumpMessagesUntil([&] { return seen.Count(L"escape") == 2; });
    EXPECT_EQ(seen.Count(L"escape"), 2u);
    EXPECT_TRUE(::IsWindow(window));

    // Four messages that show a hidden window: the show-instance message, a left click or double
    // click on the tray icon, and the tray menu's show command.
    const struct {
        const char* what;
        UINT message;
        LPARAM lParam;
    } shows[] = {
        {"show-instance", KvMainFrame::GetShowInstanceMessage(), 0},
        {"tray left click", frame->GetTrayIcon().CallbackMessage(), WM_LBUTTONUP},
        {"tray double click", frame->GetTrayIcon().CallbackMessage(), WM_LBUTTONDBLCLK},
        {"menu show", TrayIcon::kShowMainWindowCommand, 0},
    };
    for (const auto& c : shows) {
        frame->ShowWindow(false);
        ASSERT_FALSE(Visible());
        ::PostMessageW(window, c.message, 0, c.lParam);
        // The messages are posted, so the window only shows once the pump dispatches them.
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return Visible(); })) << c.what;
        // Showing never quits. QuitPosted() would also take a stray quit here.
        EXPECT_FALSE(QuitPosted()) << c.what;
    }
    // Another mouse message of the icon does nothing.
    frame->ShowWindow(false);
    ::SendMessageW(window, frame->GetTrayIcon().CallbackMessage(), 0, WM_MOUSEMOVE);
    EXPECT_FALSE(Visible());

    // The menu's items, then its exit: shown first, then the idle program quits.
    std::vector<TrayIcon::MenuItem> items;
    // The tracker stands in for the popup menu: it keeps the items it was given and returns the
    // exit command as if the user chose it.
    frame->GetTrayIcon().SetMenuTracker([&](HWND, const std::vector<TrayIcon::MenuItem>& shown) {
        items = shown;
        return TrayIcon::kExitCommand;
    });
    ::SendMessageW(window, frame->GetTrayIcon().CallbackMessage(), 0, WM_RBUTTONUP);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, TrayIcon::kShowMainWindowCommand);
    EXPECT_EQ(items[0].text, L"显示主窗口");
    EXPECT_EQ(items[1].id, TrayIcon::kExitCommand);
    EXPECT_EQ(items[1].text, L"退出");
    // Only the posted command: a general pump would take the quit message too.
    MSG posted = {};
    // The filter takes just the message whose id is kExitCommand from this window's queue.
    ASSERT_TRUE(::PeekMessageW(&posted, window, TrayIcon::kExitCommand, TrayIcon::kExitCommand, PM_REMOVE));
    ::DispatchMessageW(&posted);
    EXPECT_TRUE(QuitPosted());
    // The exit path shows the window first; it was hidden just before.
    EXPECT_TRUE(Visible());
    EXPECT_FALSE(frame->GetTrayIcon().IsAdded());
}

// Checks what the close button does for each combination of the quitWhenClose setting and the
// acceleration state.
TEST_F(MainFrameTest, IdleExitAndTheCloseButton) {
    const struct {
        const char* what;
        bool quitWhenClose;
        bool accelerating;
        bool quits;
        bool asks;
    } cases[] = {
        {"quitWhenClose off hides to the tray", false, false, false, false},
        {"quitWhenClose off hides even while accelerating", false, true, false, false},
        {"quitWhenClose on quits at once when idle", true, false, true, false},
        {"quitWhenClose on asks while accelerating", true, true, false, true},
    };
    // quitWhenClose off hides to the tray whether or not the acceleration is busy. When it is on,
    // an idle program quits and a busy one asks.
    for (const auto& c : cases) {
        Create();
        frame->ShowWindow(true, false);
        seen.quitWhenClose = c.quitWhenClose;
        seen.acceleration.busy = c.accelerating;
        Click(L"closebtn");
        EXPECT_EQ(QuitPosted(), c.quits) << c.what;
        EXPECT_EQ(boxes.size(), c.asks ? 1u : 0u) << c.what;
        // Only hiding makes the window invisible: a quit or a question leaves it showing.
        EXPECT_EQ(Visible(), c.quitWhenClose) << c.what;
        // Even when quitting, the window is not destroyed here; only a quit message is posted.
        EXPECT_TRUE(::IsWindow(window)) << c.what;
        ::DestroyWindow(window);
        boxes.clear();
    }
    // Clicks without a row of the frame's own reach the base table: "minbtn" minimises.
    Create();
    frame->ShowWindow(true, false);
    Click(L"minbtn");
    EXPECT_TRUE(::IsIconic(window));
    EXPECT_FALSE(QuitPosted());
    ::DestroyWindow(window);

    // The system's close command always asks the same question.
    Create();
    seen.acceleration.busy = true;
    ::SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE | 2, 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(::IsWindow(window));
}

// Destroys a shown, logged-in window and checks that the teardown steps run once and in a fixed
// order.
TEST_F(MainFrameTest, TeardownRunsOnceInOrder) {
    // A logged-in user with a picture address, so creation starts download 1 and teardown has a
    // download to cancel.
    seen.user.uid = L"u1";
    seen.user.portraiturl = L"http://example.test/p.png";
    Create();
    frame->ShowWindow(true, false);
    // Cleared after creation so that seen.calls holds only what destruction does.
    seen.calls.clear();
    // Baseline, so that teardown has to add exactly one search cancel.
    const int searchCancels = seen.search.allCancels;
    ::DestroyWindow(window);
    EXPECT_EQ(seen.calls,
              (std::vector<std::wstring>{L"remove user listeners KvMainFrame", L"remove update listener KvMainFrame",
                                         L"remove stopped KvMainFrame_Idle", L"remove start failed KvMainFrame_Idle",
                                         L"remove net stat KvMainFrame", L"remove started KvMainFrame",
                                         L"remove start failed KvMainFrame", L"remove stopped KvMainFrame",
                                         L"overlay emptied", L"stop probe", L"cancel download 1"}));
    EXPECT_EQ(seen.search.allCancels, searchCancels + 1) << "search replies still on their way are dropped";
    // The prompt handler is unregistered on destruction.
    EXPECT_FALSE(GetPromptHandler());
    // The frame is gone: a listener it left behind finds the gate closed.
    seen.loginListeners[L"KvMainFrame"](true);
    seen.downloads[1](true, L"C:\\p.png", "");
    // Dropped after the window is already destroyed, so this only releases the frame object.
    frame = nullptr;
}

// Checks that the registered prompt handler shows a box with the given title, text and buttons,
// and turns the box's answer into a PromptResult.
TEST_F(MainFrameTest, ThePromptHandlerMapsTheBoxResults) {
    Create();
    const struct {
        int32_t box;
        PromptResult prompt;
    } cases[] = {{1, kPromptConfirm}, {2, kPromptCancel}, {8, kPromptClose}, {5, kPromptCancel}};
    for (const auto& c : cases) {
        std::vector<PromptResult> results;
        // Each call shows a new box, so the checks read boxes.back().
        GetPromptHandler()(L"t", L"c", kPromptOkCancel, [&](PromptResult r) { results.push_back(r); });
        EXPECT_EQ(boxes.back().box.title, L"t");
        EXPECT_EQ(boxes.back().box.content, L"c");
        EXPECT_EQ(boxes.back().box.buttons, kPromptOkCancel);
        Answer(c.box);
        EXPECT_EQ(results, std::vector<PromptResult>{c.prompt}) << c.box;
    }
    // A null callback with OK only: answering the box must not try to call it.
    GetPromptHandler()(L"t", L"c", kPromptOk, nullptr);
    Answer(1);
}

TEST_F(MainFrameTest, TheAccountAreaFollowsTheStore) {
    tarnvex::test::LogCapture log;
    Create();
    // With no user logged in, the logo shows the not-logged-in picture and its tooltip.
    EXPECT_EQ(LogoImage(), L"img/not_login.png");
    EXPECT_EQ(LogoTip(), L"点击登录");

    // Fills in the user and fires the frame's login listener, as the store does on login.
    auto login = [&](const std::wstring& nickname, const std::wstring& portrait) {
        seen.user.uid = L"u1";
        seen.user.nickname = nickname;
        seen.user.portraiturl = portrait;
        seen.loginListeners[L"KvMainFrame"](true);
    };
    // Without a picture address the logo falls back to the default head, and the tooltip shows the
    // nickname.
    login(L"Ann", L"");
    EXPECT_EQ(LogoImage(), L"img/default_head_normal.png");
    EXPECT_EQ(LogoTip(), L"Ann");

    // Logging in with a picture address starts download 1. The default head stays until the
    // download answers.
    login(L"Ann", L"http://img.test/a.png");
    EXPECT_EQ(LogoImage(), L"img/default_head_normal.png") << "the old picture while downloading";
    // A successful download shows the cached file path as the logo.
    seen.downloads[1](true, L"C:\\cache\\a.png", "");
    EXPECT_EQ(LogoImage(), L"C:\\cache\\a.png");

    // Two changes in a row: only the second answer counts.
    UserInfo edited = seen.user;
    edited.portraiturl = L"http://img.test/b.png";
    seen.userInfoListeners[L"KvMainFrame"](edited);
    edited.portraiturl = L"http://img.test/c.png";
    seen.userInfoListeners[L"KvMainFrame"](edited);
    EXPECT_EQ(seen.Count(L"cancel download 1"), 1u);
    EXPECT_EQ(seen.Count(L"cancel download 2"), 1u);
    // The cancelled download for b answers late and is ignored: the logo keeps picture a.
    seen.downloads[2](true, L"C:\\cache\\b.png", "");
    EXPECT_EQ(LogoImage(), L"C:\\cache\\a.png");
    // The failure of c, the current download, falls back to the default head and logs its address
    // with the error text.
    seen.downloads[3](false, L"", "timed out");
    EXPECT_EQ(LogoImage(), L"img/default_head_normal.png");
    EXPECT_TRUE(log.contains(L"failed to download user logo http://img.test/c.png: timed out"));

    // Logout while a picture downloads: cancelled, and its answer changes nothing.
    seen.userInfoListeners[L"KvMainFrame"](seen.user);
    seen.user = UserInfo();
    seen.loginListeners[L"KvMainFrame"](false);
    EXPECT_EQ(seen.Count(L"cancel download 4"), 1u);
    seen.downloads[4](true, L"C:\\cache\\a.png", "");
    EXPECT_EQ(LogoImage(), L"img/not_login.png");

    // An account change only logs.
    korvane::AccountInfoVo account;
    // Account values that are only written to the log. The logo does not change.
    account.memberState = 2;
    account.planType = 30;
    seen.accountListeners[L"KvMainFrame"](account);
    EXPECT_TRUE(log.contains(L"KvMainFrame: AccountInfo updated: memberState=2 planType=30"));
    EXPECT_EQ(LogoImage(), L"img/not_login.png");

    // The login-required listener opens the login dialog once.
    seen.loginRequiredListeners[L"KvMainFrame"]();
    EXPECT_EQ(seen.Count(L"login dialog"), 1u);
}

// Checks the notice that each update result produces.
TEST_F(MainFrameTest, EachUpdateResultHasItsNotice) {
    Create();
    const struct {
        int result;
        const wchar_t* title;
        const wchar_t* content;
        bool dialog;
    } cases[] = {
        {0, L"检查更新", L"已是最新版本", false},
        {1, L"检查更新", L"发现新版本，正在下载更新文件...", false},
        {2, nullptr, nullptr, true},
        {3, L"检查更新", L"检查更新失败，请稍后重试", false},
        {4, L"启动更新失败", L"启动更新程序失败，请稍后重试", false},
        {5, nullptr, nullptr, false},
    };
    // Result 2 opens the update dialog instead of a box, and result 5 shows nothing. The others
    // each show one single-button box.
    for (const auto& c : cases) {
        boxes.clear();
        seen.calls.clear();
        // The manager calls from its own threads.
        std::thread([&] { seen.updateListener(static_cast<UpdateCheckResult>(c.result), UpdateInfo()); }).join();
        // Zero milliseconds still dispatches what is already queued, which is where the notice
        // arrives.
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(0));
        EXPECT_EQ(seen.Count(L"update dialog"), c.dialog ? 1u : 0u) << c.result;
        ASSERT_EQ(boxes.size(), c.title != nullptr ? 1u : 0u) << c.result;
        // Nothing else to check when no box is expected.
        if (c.title == nullptr) continue;
        EXPECT_EQ(boxes[0].box.title, c.title);
        EXPECT_EQ(boxes[0].box.content, c.content);
        EXPECT_EQ(boxes[0].box.buttons, 1);
    }
}

// Every notification of a window, as "type sender".
class NotifyRecorder final : public Weft::INotifyUI {
public:
    // Writes the type and the sender's name with a space between them, and an empty name when
    // there is no sender, e.g. "return gameSearchBox".
    void Notify(Weft::NotifyMessage& msg) override {
        seen.push_back(std::wstring(msg.sType.GetData()) + L" " +
                       (msg.pSender != nullptr ? msg.pSender->GetName().GetData() : L""));
    }
    // Exact match against the recorded strings.
    bool Saw(const std::wstring& what) const { return std::find(seen.begin(), seen.end(), what) != seen.end(); }
    std::vector<std::wstring> seen;
};

// Checks that the search box is a windowless edit inside the search region that gets keys through
// the main window.
TEST_F(MainFrameTest, TheSearchBoxIsAWindowLessEditThatTellsTheWindow) {
    Create();
    frame->ShowWindow(true, true);
    // The edit is a control of the frame's manager, not a child window. Keys reach it through the
    // manager's focus.
    CControlUI* box = Find(L"gameSearchBox");
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetControlClass(), L"CSimpleEdit");
    EXPECT_EQ(box->GetParent(), Find(L"search_region"));

    NotifyRecorder recorder;
    // Registered before the focus change so that setfocus is recorded. Removed before the checks
    // so that the local recorder is not left registered.
    frame->GetManager().AddNotifier(&recorder);
    // WM_CHAR and WM_KEYDOWN sent to the main window go to whichever control has the manager's
    // focus.
    frame->GetManager().SetFocus(box, true);
    ::SendMessageW(window, WM_CHAR, L'a', 0);
    ::SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    // Taking the focus away produces the killfocus notice that the list expects.
    frame->GetManager().SetFocus(nullptr, true);
    frame->GetManager().RemoveNotifier(&recorder);
    EXPECT_EQ(box->GetText(), L"a");
    for (const wchar_t* what : {L"setfocus gameSearchBox", L"textchanged gameSearchBox", L"return gameSearchBox",
                                L"killfocus gameSearchBox"}) {
        EXPECT_TRUE(recorder.Saw(what)) << utility::wideToUtf8(what);
    }
    EXPECT_TRUE(::IsWindowVisible(window)) << "Return in the box leaves the window alone";
}

// The width and height a PNG's header gives; nothing when the bytes are no PNG.
std::optional<SIZE> PngSize(const unsigned char* bytes, size_t size) {
    // The eight-byte PNG signature that starts every PNG file.
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover the signature (8), the first chunk's length and type (8), and the IHDR width
    // and height (4 each). Anything shorter or unsigned gives no size.
    if (size < 24 || memcmp(bytes, kSignature, sizeof(kSignature)) != 0) return std::nullopt;
    // Reads a big-endian 32-bit value. Bytes 00 00 04 38 give 1080.
    auto word = [&](size_t at) {
        return static_cast<LONG>((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]);
    };
    // The width is at offset 16 and the height at 20, in the IHDR chunk that the PNG standard puts
    // first.
    return SIZE{word(16), word(20)};
}

// Checks the size of each picture the skin uses, without drawing it.
TEST_F(MainFrameTest, ThePicturesOfTheTitleBarAccountAreaAndDetailPageAreInTheSkin) {
    Create();
    const struct {
        std::wstring name;
        LONG width;
        LONG height;
        bool animated;
    } pictures[] = {
        {L"img/back_normal.png", 32, 32, false},
        {L"img/back_hover.png", 32, 32, false},
        {L"img/back_disabled.png", 32, 32, false},
        {L"img/clear_search.png", 24, 24, false},
        {L"img/menu_normal.png", 20, 20, false},
        {L"img/menu_hover.png", 20, 20, false},
        {L"img/min_normal.png", 20, 20, false},
        {L"img/min_hover.png", 20, 20, false},
        {L"img/close_normal.png", 20, 20, false},
        {L"img/close_hover.png", 20, 20, false},
        {L"img/not_login.png", 32, 32, false},
        {L"img/default_head_normal.png", 32, 32, false},
        {L"img/accel_detail_bk.png", 1080, 636, false},
        // The detail page's way to the server, each picture the size of its control.
        {BkImage(L"computer"), 48, 48, true},
        {BkImage(L"flowing_light"), 60, 12, true},
        {BkImage(L"router"), 48, 48, true},
        {BkImage(L"server"), 48, 48, true},
    };
    // Animated pictures are decoded and must have at least two frames. Static ones are only
    // measured from the PNG header.
    for (const auto& picture : pictures) {
        const std::string what = utility::wideToUtf8(picture.name);
        if (picture.animated) {
            // The custom deleter frees the decoded data through the library's own FreeImageData,
            // passing the same `true` used at load.
            std::unique_ptr<Weft::ImageData, void (*)(Weft::ImageData*)> image(
                Weft::CImageDecoder::LoadImageData(picture.name.c_str(), nullptr, 0, true, 0),
                [](Weft::ImageData* data) { Weft::FreeImageData(data, true); });
            ASSERT_NE(image, nullptr) << what;
            EXPECT_TRUE(image->animated) << what;
            EXPECT_GE(image->frames.GetSize(), 2) << what;
            EXPECT_EQ(image->width, picture.width) << what;
            EXPECT_EQ(image->height, picture.height) << what;
            continue;
        }
        size_t size = 0;
        // Raw resource bytes are released with free(), so a deleter of that type is attached.
        std::unique_ptr<void, decltype(&free)> bytes(Weft::ReadResourceFile(picture.name.c_str(), &size), &free);
        ASSERT_NE(bytes, nullptr) << what;
        const std::optional<SIZE> drawn = PngSize(static_cast<const unsigned char*>(bytes.get()), size);
        ASSERT_TRUE(drawn.has_value()) << what;
        EXPECT_EQ(drawn->cx, picture.width) << what;
        EXPECT_EQ(drawn->cy, picture.height) << what;
    }
}

// Checks that a MainFrameDialogs with no slots set gives one log line per call and never calls the
// message box's callback.
TEST(MainFrameDialogsTest, AnEmptySlotLogsOneLine) {
    tarnvex::test::LogCapture log;
    const MainFrameDialogs none;
    none.ShowLogin();
    none.ShowMessageBox({L"t", L"the text", 1, L""}, [](int32_t) { FAIL() << "no box, no answer"; });
    none.ShowUpdate(UpdateInfo());
    none.Escape();
    none.InitOverlay(nullptr, nullptr);
    // Five calls, five lines. The message box line carries its text.
    EXPECT_EQ(log.messages().size(), 5u);
    EXPECT_TRUE(log.contains(L"no message box registered: the text"));
}

}  // namespace main_frame_test

namespace main_frame_test {

// Checks that the four grids are bound to their models, that the my-games count follows its model,
// and that the bindings go away with the window.
TEST_F(MainFrameTest, TheGridsAreBoundAndTheMyGamesCountFollowsItsModel) {
    // Set before Create() so that the first count text already reads 3.
    seen.home.myGames = 3;
    Create();
    for (const auto& [name, grid] : {std::pair{L"home_game_grid", Grid::Home},
                                     {L"my_game_grid", Grid::MyGames},
                                     {L"recommend_game_grid", Grid::Recommend},
                                     {L"search_result_grid", Grid::Search}}) {
        ASSERT_NE(Find(name), nullptr) << name;
        // Each grid control must be the very object handed to the model for its slot.
        EXPECT_EQ(seen.home.bound[grid], dynamic_cast<Tarnvex::IGameGrid*>(Find(name))) << name;
    }
    // The footer follows the recommended games only.
    CControlUI* footer = Find(L"gamegrid_bottom");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(Text(footer), L"- 已经到底部啦 -");
    // Walks up from the footer. Reaching null would mean the footer sits outside the recommended
    // grid.
    CControlUI* owner = footer;
    while (owner != nullptr && owner != Find(L"recommend_game_grid"))
        owner = owner->GetParent();
    EXPECT_NE(owner, nullptr);

    EXPECT_EQ(Text(Find(L"btn_my_game")), L"共3款游戏");
    // A count notice from the my-games model rewrites the button text with the new number.
    seen.home.Notify(Grid::MyGames, 12);
    EXPECT_EQ(Text(Find(L"btn_my_game")), L"共12款游戏");

    ::DestroyWindow(window);
    frame = nullptr;
    // The frame unbinds every grid and removes its listeners for the my-games and recommended
    // models, under the frame's name.
    EXPECT_TRUE(seen.home.bound.empty()) << "no model feeds a grid of the destroyed window";
    EXPECT_EQ(seen.home.removed, (std::vector<std::pair<Grid, std::wstring>>{{Grid::MyGames, L"KvMainFrame"},
                                                                             {Grid::Recommend, L"KvMainFrame"}}));
    // A notification already on its way finds the frame gone.
    seen.home.Notify(Grid::MyGames, 13);
    seen.home.Notify(Grid::Recommend, 2);
}

// Checks that eight categories fit the games tab at their fixed width and gap.
TEST_F(MainFrameTest, EightCategoriesFitTheGamesTab) {
    seen.home.categories = {{1, L"热门"}, {2, L"射击"}, {3, L"竞技"}, {4, L"角色扮演"},
                            {5, L"动作"}, {6, L"策略"}, {7, L"休闲"}, {8, L"独立游戏"}};
    seen.home.selected = 1;
    Create();
    frame->ShowWindow(true, false);
    auto* tab = dynamic_cast<Weft::COptionUI*>(Find(L"opt_recommend_game"));
    ASSERT_NE(tab, nullptr);
    // Selecting the tab with notification switches the page the way a click does.
    tab->Selected(true, true);
    // Waits until the recommended page shows and the window is enabled again before measuring.
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil(
        [&] { return Find(L"recommend_game")->IsVisible() && ::IsWindowEnabled(window); }));
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    auto* bar = dynamic_cast<Weft::CContainerUI*>(Find(L"categories"));
    ASSERT_NE(bar, nullptr);
    // 8 options + 7 gaps + 1 filler = 16 items. The options sit at the even indices 0, 2, …, 14.
    ASSERT_EQ(bar->GetCount(), 16) << "eight options, seven gaps, the filler";
    const RECT area = bar->GetPos();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const RECT option = bar->GetItemAtIndex(2 * i)->GetPos();
        // Each option keeps the scaled width of 80, and none reaches past the bar's right edge.
        EXPECT_EQ(option.right - option.left, Weft::ScaleValue(80)) << "clipped";
        EXPECT_LE(option.right, area.right);
        if (i > 0) {
            // The option at 2i is separated from the one at 2i−2 by just the gap at 2i−1.
            EXPECT_EQ(option.left - bar->GetItemAtIndex(2 * i - 2)->GetPos().right, Weft::ScaleValue(24))
                << "one gap between two categories";
        }
    }
    // Saves the drawn client area under this name.
    toolkit_test::CaptureClient(window, KvMainFrame::kWidth, KvMainFrame::kHeight, L"main_frame_games_tab");
}

// Checks that the category bar is rebuilt from the model's categories and passes selections back.
TEST_F(MainFrameTest, TheCategoryBarFollowsTheCategories) {
    seen.home.categories = {{11, L"动作"}, {12, L"射击"}};
    seen.home.selected = 12;
    Create();
    auto* bar = dynamic_cast<Weft::CContainerUI*>(Find(L"categories"));
    ASSERT_NE(bar, nullptr);
    // 2 options + 1 gap + 1 filler = 4 items.
    ASSERT_EQ(bar->GetCount(), 4) << "option, gap, option, filler";
    auto* first = dynamic_cast<Weft::COptionUI*>(bar->GetItemAtIndex(0));
    auto* second = dynamic_cast<Weft::COptionUI*>(bar->GetItemAtIndex(2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetName(), L"category_item_0");
    EXPECT_EQ(second->GetName(), L"category_item_1");
    EXPECT_EQ(Text(first), L"动作");
    // Each option's tag holds its category id, and the model's selected id (12) picks the option
    // to select.
    EXPECT_EQ(first->GetTag(), 11u);
    EXPECT_EQ(second->GetTag(), 12u);
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    // The gap item has a fixed width of 24, and the filler has no fixed width.
    EXPECT_EQ(bar->GetItemAtIndex(1)->GetFixedWidth(), 24);
    EXPECT_EQ(bar->GetItemAtIndex(3)->GetFixedWidth(), 0);

    // The first notice takes the frame's copy; later unchanged ones rebuild nothing.
    seen.home.Notify(Grid::Recommend, 0);
    CControlUI* kept = bar->GetItemAtIndex(0);
    seen.home.Notify(Grid::Recommend, 0);
    // The same control pointer shows that an unchanged list was not rebuilt.
    EXPECT_EQ(bar->GetItemAtIndex(0), kept);
    seen.home.categories[1].categoryName = L"射击游戏";
    // A changed name is a real change, so the bar is rebuilt and shows the new text.
    seen.home.Notify(Grid::Recommend, 0);
    EXPECT_EQ(Text(bar->GetItemAtIndex(2)), L"射击游戏");

    // A selection the list lacks shows the first category, and changes nothing in the model.
    seen.home.selected = 99;
    seen.home.categories.push_back({13, L"独立"});
    seen.home.Notify(Grid::Recommend, 0);
    // 3 options + 2 gaps + 1 filler = 6 items.
    ASSERT_EQ(bar->GetCount(), 6);
    EXPECT_TRUE(dynamic_cast<Weft::COptionUI*>(bar->GetItemAtIndex(0))->IsSelected());
    EXPECT_TRUE(seen.home.selections.empty());

    // A selectchanged from the option at index 2 passes its tag, 12, to the model.
    frame->GetManager().SendNotify(bar->GetItemAtIndex(2), L"selectchanged");
    EXPECT_EQ(seen.home.selections, (std::vector<int32_t>{12}));
    // As an int32_t, tag 0xFFFFFFF0 is −16. Neither 0 nor a negative id reaches the model.
    for (UINT_PTR ignored : {UINT_PTR{0}, UINT_PTR{0xFFFFFFF0u}}) {
        bar->GetItemAtIndex(4)->SetTag(ignored);
        frame->GetManager().SendNotify(bar->GetItemAtIndex(4), L"selectchanged");
    }
    EXPECT_EQ(seen.home.selections, (std::vector<int32_t>{12})) << "0 and negative ids are ignored";
}

TEST_F(MainFrameTest, PopAdvertIndicatorsPassTheirIndex) {
    tarnvex::test::LogCapture log;
    Create();
    // The window's pop-up handler holds no advert here, so it names each index it is handed.
    const struct {
        const wchar_t* name;
        const wchar_t* userData;
        const wchar_t* handed;
    } cases[] = {
        {L"pop_indicator_0", L"3", L"3"},    {L"pop_indicator_1", L" 12x", L"12"},
        {L"pop_indicator_2", L"x", nullptr}, {L"pop_indicator_3", L"99999999999999999999999", nullptr},
        {L"other_option", L"4", nullptr},
    };
    // The start of the line that the pop-up handler writes for each index it is handed.
    const std::wstring kHanded = L"PopAdvertHandler::OnIndicatorClicked: Invalid index ";
    for (const auto& c : cases) {
        const size_t before = log.count(kHanded);
        // A loose control, outside the window's tree, is enough for SendNotify to route by name.
        CControlUI indicator;
        indicator.SetName(c.name);
        indicator.SetUserData(c.userData);
        frame->GetManager().SendNotify(&indicator, L"selectchanged");
        // Exactly one new "handed" line when an index is expected, and none otherwise.
        EXPECT_EQ(log.count(kHanded), before + (c.handed != nullptr ? 1 : 0)) << std::wstring(c.name);
        if (c.handed != nullptr) {
            EXPECT_TRUE(log.contains(kHanded + c.handed)) << std::wstring(c.name);
        }
    }
    EXPECT_TRUE(log.contains(L"OnPopAdvertIndicator: Failed to parse index from x"));
    EXPECT_TRUE(log.contains(L"OnPopAdvertIndicator: Indicator clicked for index 12"));
}

// The wheel over the home page, with the animations on a fake timer and clock.
class MainFrameWheelTest : public MainFrameTest {
protected:
    // Installs the fake timer and a clock that reads clock_, so that slides only move when
    // FinishMovements() says so.
    MainFrameWheelTest() {
        auto timer = std::make_unique<toolkit_test::FakeAnimationTimer>();
        timer_ = timer.get();
        Weft::AnimationScheduler::Instance().SetTimerAndClockForTesting(std::move(timer), [this] { return clock_; });
    }
    // The window goes while the fake timer is still installed. Only then is the real timer
    // restored for later tests.
    ~MainFrameWheelTest() override {
        if (frame != nullptr && ::IsWindow(window)) ::DestroyWindow(window);
        frame = nullptr;
        RestoreAnimationTimer();
    }

    // Fixes the root at 1080 by 692 so that positions are known, and remembers the middle of
    // main_area as the default wheel point.
    void Open() {
        Create();
        frame->GetManager().GetRoot()->SetPos({0, 0, 1080, 692}, false);
        const RECT area = Find(L"main_area")->GetPos();
        inside_ = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    }
    // One step at a client point: towards the user for a negative delta.
    void Wheel(int delta, POINT at = {-1, -1}) {
        // A negative x means no point was given, so the middle of main_area is used.
        POINT screen = at.x < 0 ? inside_ : at;
        ::ClientToScreen(window, &screen);
        ::SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(delta))),
                       MAKELPARAM(screen.x, screen.y));
    }
    // Lets every movement run to its end.
    void FinishMovements() {
        // Moves the clock on by a second. The clock counts nanoseconds, as kMs = 1'000'000 shows.
        // One tick then lets each running movement reach its end.
        clock_ += 1'000'000'000;
        if (timer_->running) timer_->callback();
    }
    // The top relative to the parent is what the slides change.
    int Top(const wchar_t* name) { return Find(name)->GetRelativePos().top; }

    toolkit_test::FakeAnimationTimer* timer_ = nullptr;
    // The clock starts at one second.
    int64_t clock_ = 1'000'000'000;
    POINT inside_ = {};
};

TEST_F(MainFrameWheelTest, StepsTowardsTheUserOpenTheMyGamesPanel) {
    Open();
    // With no games in the my-games model, a step towards the user opens nothing.
    Wheel(-120);
    EXPECT_FALSE(frame->IsMyGamesExpanded()) << "no game, nothing moves";
    EXPECT_FALSE(Find(L"my_game")->IsVisible());

    // From here the panel has games to show. The blocked cases below must still keep it closed.
    seen.home.myGames = 2;
    const struct {
        const char* what;
        std::function<void()> before;
        std::function<void()> after;
    } blocked[] = {
        {"a dialog is open", [this] { overlayOpen = true; }, [this] { overlayOpen = false; }},
        {"the recommended page shows", [this] { Find(L"recommend_game")->SetVisible(true); },
         [this] { Find(L"recommend_game")->SetVisible(false); }},
        {"the window is disabled", [this] { ::EnableWindow(window, FALSE); }, [this] { ::EnableWindow(window, TRUE); }},
    };
    // Each blocking state is set for exactly one step and undone before the check.
    for (const auto& c : blocked) {
        c.before();
        Wheel(-120);
        c.after();
        EXPECT_FALSE(frame->IsMyGamesExpanded()) << c.what;
    }
    // A step at client point (10, 10) falls outside main_area, over the title bar.
    Wheel(-120, {10, 10});
    EXPECT_FALSE(frame->IsMyGamesExpanded()) << "over the title bar";

    // The panel opens at once, with the back button enabled. The slide itself still needs
    // FinishMovements().
    Wheel(-120);
    ASSERT_TRUE(frame->IsMyGamesExpanded());
    EXPECT_TRUE(Find(L"my_game")->IsVisible());
    EXPECT_TRUE(Find(L"backBtn")->IsEnabled());
    FinishMovements();
    // Open positions once the slides end: the grid at −404, the button area at 718 and the panel
    // at 6. They are 0, 418 and 594 when closed.
    EXPECT_EQ(Top(L"home_game_grid"), -404);
    EXPECT_EQ(Top(L"home_btn_area"), 718);
    EXPECT_EQ(Top(L"my_game"), 6);
    Wheel(-120);
    EXPECT_TRUE(frame->IsMyGamesExpanded()) << "further steps scroll the grid";
}

TEST_F(MainFrameWheelTest, OnlyAQuickSecondStepAwayClosesThePanel) {
    seen.home.myGames = 2;
    Open();
    Wheel(-120);
    FinishMovements();
    // Nanoseconds per millisecond, for seen.home.now.
    constexpr int64_t kMs = 1'000'000;
    // Single steps more than 31 ms apart are swallowed.
    for (int64_t at : {1000, 1100, 1131, 1200}) {
        seen.home.now = at * kMs;
        Wheel(120);
        EXPECT_TRUE(frame->IsMyGamesExpanded()) << at;
    }
    // 30 ms after the step at 1200, the second step is quick enough, so the panel closes and the
    // back button is disabled.
    seen.home.now = 1230 * kMs;
    Wheel(120);
    EXPECT_FALSE(frame->IsMyGamesExpanded());
    EXPECT_FALSE(Find(L"backBtn")->IsEnabled());
    FinishMovements();
    EXPECT_EQ(Top(L"home_game_grid"), 0);
    EXPECT_EQ(Top(L"home_btn_area"), 418);
    EXPECT_EQ(Top(L"my_game"), 594);

    // A step away from the user with the panel closed does nothing.
    seen.home.now = 1240 * kMs;
    Wheel(120);
    EXPECT_FALSE(frame->IsMyGamesExpanded());
}

TEST_F(MainFrameWheelTest, AQuickStepThatCannotCloseTheSlidingPanelStartsANewGesture) {
    seen.home.myGames = 2;
    Open();
    // The slide has not been finished, so the panel is open but still moving.
    Wheel(-120);
    ASSERT_TRUE(frame->IsMyGamesExpanded());
    constexpr int64_t kMs = 1'000'000;
    // The panel still slides open: a quick second step away cannot close it.
    seen.home.now = 1000 * kMs;
    Wheel(120);
    seen.home.now = 1010 * kMs;
    Wheel(120);
    EXPECT_TRUE(frame->IsMyGamesExpanded());
    FinishMovements();
    // That step was weighed again and swallowed: a quick step after it closes the panel.
    seen.home.now = 1020 * kMs;
    Wheel(120);
    EXPECT_FALSE(frame->IsMyGamesExpanded());
}

TEST_F(MainFrameWheelTest, ARelayoutPutsTheOpenPanelBackAndForgetsAHalfGesture) {
    seen.home.myGames = 2;
    Open();
    Wheel(-120);
    FinishMovements();
    constexpr int64_t kMs = 1'000'000;
    // One step away at 1000 leaves half a gesture open.
    seen.home.now = 1000 * kMs;
    Wheel(120);
    ASSERT_TRUE(frame->IsMyGamesExpanded()) << "one step away: a quick second one would close the panel";
    // The views are left astray, sliding and faded, as a DPI change may leave them.
    const wchar_t* const views[] = {L"home_game_grid", L"home_btn_area", L"my_game"};
    for (const wchar_t* name : views) {
        CControlUI* view = Find(name);
        view->SetAlpha(0);
        view->SetVisible(false);
        Weft::MovementDecorate* movement = Weft::MovementDecorate::Find(view);
        ASSERT_NE(movement, nullptr) << utility::wideToUtf8(name);
        movement->SetOffset(0, 50);
        movement->UpdatePosition();
    }
    Find(L"backBtn")->SetEnabled(false);

    // Re-laying out the page puts the open panel back at its positions, fully opaque and visible,
    // with the back button enabled. It also forgets the step at 1000.
    frame->ReapplyPageLayout();
    FinishMovements();
    EXPECT_EQ(Top(L"home_game_grid"), -404);
    EXPECT_EQ(Top(L"home_btn_area"), 718);
    EXPECT_EQ(Top(L"my_game"), 6);
    for (const wchar_t* name : views) {
        EXPECT_EQ(Find(name)->GetAlpha(), 255) << utility::wideToUtf8(name);
        EXPECT_TRUE(Find(name)->IsVisible()) << utility::wideToUtf8(name);
    }
    EXPECT_TRUE(Find(L"backBtn")->IsEnabled());
    // 10 ms after the forgotten step, this one only starts a gesture. The step at 1020 then closes
    // the panel.
    seen.home.now = 1010 * kMs;
    Wheel(120);
    EXPECT_TRUE(frame->IsMyGamesExpanded()) << "the step before the relayout no longer counts";
    seen.home.now = 1020 * kMs;
    Wheel(120);
    EXPECT_FALSE(frame->IsMyGamesExpanded());
}

}  // namespace main_frame_test

namespace main_frame_test {

// Idle tiles whose covers are solid-colour bitmaps in a test folder, one colour per game.
class CoverTiles final : public Tarnvex::IGameGridAdapter, public Weft::GameTileServices {
public:
    // Writes one cover file per colour at construction, so that the tiles find their covers
    // already cached.
    CoverTiles(std::wstring folder, std::vector<uint32_t> colors, bool compact)
        : folder_(std::move(folder)), colors_(std::move(colors)), compact_(compact), prefix_(compact ? L"min" : L"") {
        for (size_t i = 0; i < colors_.size(); ++i)
            EXPECT_TRUE(WriteBitmap(CachedCoverPath(Url(i)), colors_[i]));
    }

    // Compact tiles are 168 by 324 and normal ones 230 by 374.
    ItemSize GetItemSize() override { return compact_ ? ItemSize{168, 324} : ItemSize{230, 374}; }
    int32_t GetItemCount() override { return static_cast<int32_t>(colors_.size()); }
    // Game ids are one-based, and the icon address is the cover's file name, which CachedCoverPath
    // turns into a path in the folder.
    std::unique_ptr<Tarnvex::GameGridCell> CreateItemControl(int32_t index, Tarnvex::IGameGrid*) override {
        auto tile = std::make_unique<Weft::CGameItemUI>(*this, acceleration_);
        tile->SetCompact(compact_);
        GameInfo game;
        game.internalId = index + 1;
        game.detail.id = index + 1;
        game.detail.gameName = L"Game " + std::to_wstring(index + 1);
        game.detail.icon = Url(index);
        tile->SetInfo(game);
        return tile;
    }

    // Resolves a cover's address to its file in the test folder.
    std::wstring CachedCoverPath(const std::wstring& url) override { return folder_ + L"\\" + url; }
    // Id 0 is returned and the callback is never kept. The covers are expected to come from
    // CachedCoverPath.
    uint64_t StartDownload(const std::wstring&, CachedDownloader::Callback) override { return 0; }
    void CancelDownload(uint64_t) override {}
    void ShowStopOverlay(tarnvex::AccelError, const std::wstring&, std::function<void()>) override {}

private:
    // Index 2 gives "cover2.bmp", or "mincover2.bmp" for compact tiles.
    std::wstring Url(size_t index) const { return prefix_ + L"cover" + std::to_wstring(index) + L".bmp"; }
    // A 4 x 4 bottom-up 24-bit bitmap of one colour.
    static bool WriteBitmap(const std::wstring& path, uint32_t rgb) {
        // 4 × 4 pixels × 3 bytes = 48 bytes. Each row is 12 bytes, already a multiple of 4, so the
        // rows need no padding.
        constexpr int kSide = 4;
        constexpr uint32_t kPixelBytes = kSide * kSide * 3;
        std::string bytes = "BM";
        // BMP fields are little-endian, so put32 and put16 write the low byte first.
        auto put32 = [&bytes](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        auto put16 = [&bytes](uint16_t v) {
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>(v >> 8));
        };
        // The file size: the 14-byte file header plus the 40-byte info header is 54, plus 48 pixel
        // bytes makes 102.
        put32(54 + kPixelBytes);
        put32(0);
        // Pixel data starts right after the two headers, at 54.
        put32(54);
        put32(40);
        put32(kSide);
        // A positive height marks the rows as stored bottom-up.
        put32(kSide);
        put16(1);
        put16(24);
        // 0 means uncompressed. Then come the pixel byte count, the horizontal and vertical
        // resolution in pixels per metre, and zero palette counts.
        put32(0);
        put32(kPixelBytes);
        put32(2835);
        put32(2835);
        put32(0);
        put32(0);
        for (int i = 0; i < kSide * kSide; ++i) {
            // BMP stores each pixel as blue, green, red, so 0xD03030 is written as 30 30 D0.
            bytes.push_back(static_cast<char>(rgb & 0xFF));
            bytes.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            bytes.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        }
        return utility::ufile::writeAll(path, bytes);
    }

    std::wstring folder_;
    std::vector<uint32_t> colors_;
    bool compact_;
    // Compact and normal tiles share the folder.
    std::wstring prefix_;
    tarnvex::test::FakeGameAcceleration acceleration_;
};

// Compares the three colour bytes and ignores alpha. 0xFFD23130 is near 0xD03030, because each
// channel differs by at most 8 (2, 1 and 0).
bool Near(uint32_t argb, uint32_t rgb) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((argb >> shift) & 0xFF);
        const int b = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(a - b) > 8) return false;
    }
    return true;
}

// The shown window with covered tiles on the home row and in the my-games panel.
class MainFrameTilesTest : public MainFrameWheelTest {
protected:
    // The home row's covers, one colour per tile, in order.
    static constexpr uint32_t kHomeColors[4] = {0xD03030, 0x30A040, 0x3050D0, 0xC0A020};

    // The adapters are set before Open() so the grids are built on these tiles. Seven games gives
    // the panel a second row.
    void OpenWithTiles() {
        seen.home.myGames = 7;
        seen.home.adapters[Grid::Home] =
            std::make_shared<CoverTiles>(covers_.path(), std::vector<uint32_t>(kHomeColors, kHomeColors + 4), false);
        seen.home.adapters[Grid::MyGames] = std::make_shared<CoverTiles>(
            covers_.path(), std::vector<uint32_t>{0x20C0C0, 0xC020C0, 0x808020, 0x2080F0, 0xF08020, 0x60F060, 0xF06060},
            true);
        Open();
        // The pointer stays off the tiles, whose hover views would cover the covers.
        tarnvex::test::ParkPointer();
        frame->ShowWindow(true, false);
    }
    Weft::CGameGridUI* GridNamed(const wchar_t* name) { return dynamic_cast<Weft::CGameGridUI*>(Find(name)); }
    // The tiles of a grid, in order.
    std::vector<CControlUI*> Tiles(const wchar_t* grid) {
        std::vector<CControlUI*> tiles;
        Weft::CGameGridUI* control = GridNamed(grid);
        // Stops at once when the grid is missing, giving an empty list.
        for (int i = 0; control != nullptr && i < control->GetTileLayout()->GetCount(); ++i)
            tiles.push_back(control->GetTileLayout()->GetItemAtIndex(i));
        return tiles;
    }
    // The centre of a tile's cover, in client coordinates.
    POINT CoverCentre(CControlUI* tile) {
        // A tile's cover is its sub-control named after the tile with "_main" added.
        const RECT cover = frame->GetManager()
                               .FindSubControlByName(tile, (std::wstring(tile->GetName().GetData()) + L"_main").c_str())
                               ->GetPos();
        return {(cover.left + cover.right) / 2, (cover.top + cover.bottom) / 2};
    }
    // What the window shows once every listed cover shows its colour.
    std::unique_ptr<toolkit_test::PixelSurface> CaptureWhenCovered(const std::vector<CControlUI*>& tiles,
                                                                   const std::vector<uint32_t>& colors,
                                                                   const wchar_t* name) {
        // Redraws and captures on each poll until each checked tile shows its colour at the
        // cover's centre. Only the first colors.size() tiles are checked, and the last capture is
        // returned.
        std::unique_ptr<toolkit_test::PixelSurface> shot;
        auto covered = [&] {
            ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            shot = toolkit_test::CaptureClient(window, 1080, 692, name);
            for (size_t i = 0; i < colors.size(); ++i) {
                const POINT at = CoverCentre(tiles[i]);
                if (!Near(shot->At(at.x, at.y), colors[i])) return false;
            }
            return true;
        };
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil(covered)) << std::wstring(name);
        return shot;
    }

    tarnvex::test::TempFolder covers_;
};

TEST_F(MainFrameTilesTest, TheHomeRowAndTheMyGamesPanelShowTheirCovers) {
    OpenWithTiles();
    const std::vector<CControlUI*> home = Tiles(L"home_game_grid");
    ASSERT_EQ(home.size(), 4u);
    // Waits until all four home covers are drawn, then checks that the row lines up.
    CaptureWhenCovered(home, std::vector<uint32_t>(kHomeColors, kHomeColors + 4), L"main_frame_home_row");
    for (size_t i = 1; i < home.size(); ++i) {
        EXPECT_EQ(home[i]->GetPos().top, home[0]->GetPos().top) << "one row";
        // One row, with 4 pixels between neighbouring tiles.
        EXPECT_EQ(home[i]->GetPos().left - home[i - 1]->GetPos().right, 4) << "the home row's gap";
    }

    // Opens the panel and finishes the slide so the my-games grid is in place.
    Wheel(-120);
    FinishMovements();
    const std::vector<CControlUI*> mine = Tiles(L"my_game_grid");
    ASSERT_EQ(mine.size(), 7u);
    EXPECT_EQ(Find(L"my_game_grid")->GetWidth(), 928);
    // Only the first five covers, the first row, are checked for colour.
    CaptureWhenCovered(mine, {0x20C0C0, 0xC020C0, 0x808020, 0x2080F0, 0xF08020}, L"main_frame_my_games");
    for (size_t i = 0; i < mine.size(); ++i) {
        const RECT tile = mine[i]->GetPos();
        EXPECT_EQ(tile.right - tile.left, 168) << i;
        // Five columns: tiles 0 to 4 share tile 0's top, and tiles 5 and 6 share tile 5's top.
        EXPECT_EQ(tile.top, mine[i < 5 ? 0 : 5]->GetPos().top) << i << ": five columns";
        if (i % 5 != 0) {
            // 20 pixels between neighbours within a row.
            EXPECT_EQ(tile.left - mine[i - 1]->GetPos().right, 20) << i;
        }
    }
    // The second row starts below the first, which is why the grid can scroll.
    EXPECT_GT(mine[5]->GetPos().top, mine[0]->GetPos().bottom);
}

TEST_F(MainFrameTilesTest, AStepAwayWhileTheGridIsScrolledDownResetsTheTiming) {
    OpenWithTiles();
    Wheel(-120);
    FinishMovements();
    Weft::CTileLayoutUI* tiles = GridNamed(L"my_game_grid")->GetTileLayout();
    ASSERT_GT(tiles->GetScrollRange().cy, 0) << "two rows overflow the panel";
    constexpr int64_t kMs = 1'000'000;
    // A step away at 1000 starts a gesture. The grid is then scrolled 40 down.
    seen.home.now = 1000 * kMs;
    Wheel(120);
    tiles->SetScrollPos({0, 40});
    seen.home.now = 1010 * kMs;
    // Only 10 ms later, but with the grid scrolled down the step scrolls the grid instead of
    // closing the panel.
    Wheel(120);
    EXPECT_TRUE(frame->IsMyGamesExpanded()) << "the grid scrolls instead";
    tiles->SetScrollPos({0, 0});
    seen.home.now = 1020 * kMs;
    // Back at the top, 10 ms after the scrolled step. The timing restarted there, so this step
    // only starts a gesture.
    Wheel(120);
    EXPECT_TRUE(frame->IsMyGamesExpanded()) << "the scrolled step started the timing again";
    seen.home.now = 1030 * kMs;
    // A quick second step, 10 ms later with the grid at the top, closes the panel.
    Wheel(120);
    EXPECT_FALSE(frame->IsMyGamesExpanded());
}

}  // namespace main_frame_test
