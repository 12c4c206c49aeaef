#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dialogs/accel_report_dialog.h"
#include "tests/app/main_frame/main_frame_fixture.h"
#include "tests/support/shared_pointer.h"

namespace main_frame_test {

namespace {

// The countdown's ticks, run only when the test says so; the short pauses never come.
struct SteppedTimers final : AccelReportTimers {
    bool ticking = false;
    std::function<void()> tick;

    void StartTicks(uint32_t, std::function<void()> callback) override {
        ticking = true;
        tick = std::move(callback);
    }
    void CancelTicks() override { ticking = false; }
    void RunLater(uint32_t, std::function<void()>) override {}
};

// The main window with its animations on a fake timer and clock.
class AnimatedMainFrameTest : public MainFrameTest {
protected:
    AnimatedMainFrameTest() {
        auto animation = std::make_unique<toolkit_test::FakeAnimationTimer>();
        animation_ = animation.get();
        Weft::AnimationScheduler::Instance().SetTimerAndClockForTesting(std::move(animation),
                                                                        [this] { return clock_; });
    }
    ~AnimatedMainFrameTest() override {
        if (frame != nullptr && ::IsWindow(window)) ::DestroyWindow(window);
        frame = nullptr;
        RestoreAnimationTimer();
    }

    // One animation step a second later: a running slide or fade ends, a picture that
    // plays shows its next frame.
    void Step() {
        clock_ += 1'000'000'000;
        if (animation_->running) animation_->callback();
    }
    static GameInfo Game() {
        GameInfo game;
        game.internalId = 5;
        game.detail.id = 5;
        game.detail.gameName = L"G5";
        return game;
    }

    toolkit_test::FakeAnimationTimer* animation_ = nullptr;
    int64_t clock_ = 1'000'000'000;
};

// The main window with report popups of its own skin, wired as the program wires them.
class MainFrameReportTest : public AnimatedMainFrameTest {
protected:
    MainFrameReportTest() {
        auto stepped = std::make_unique<SteppedTimers>();
        ticks = stepped.get();
        popups.emplace(std::move(stepped), [](const korvane::ReportEvents::BuiltEvent&) {});
        MainFrameDialogs& dialogs = MainFrameDialogs::Registered();
        dialogs.initOverlay = [this](Weft::CWindowManagerUI* manager, Weft::IDialogBuilderCallback*) {
            if (manager != nullptr) popups->Init(manager);
        };
        dialogs.showAccelReport = [this](const AccelReportContext& report) { popups->ShowPopup1(report); };
        dialogs.hideAccelReports = [this] { popups->HideAll(); };
        dialogs.moveOverAccelReports = [this](int x, int y) {
            if (popups->IsShowing()) popups->OnMouseMove(x, y);
        };
        dialogs.relayoutAccelReports = [this] { popups->OnLayoutChanged(); };
    }
    ~MainFrameReportTest() override {
        // The window first: its controls hold the popups' handlers.
        if (frame != nullptr && ::IsWindow(window)) ::DestroyWindow(window);
        frame = nullptr;
        popups.reset();
    }

    // A stop the user asked for, and the rating popup laid out in the shown window.
    void ShowReport() {
        Create();
        frame->ShowWindow(true, false);
        seen.acceleration.stopped.at(L"KvMainFrame")(Game(), tarnvex::AccelError::UserStop, L"", 5, AvgNetStats{});
        // The way home runs to its end.
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] {
            Step();
            return ::IsWindowEnabled(window) && popups->IsShowing() && Find(L"accel_report_popup1")->GetPos().right > 0;
        }));
    }
    POINT PopupCentre() {
        const RECT pos = Find(L"accel_report_popup1")->GetPos();
        return {(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
    }
    static constexpr POINT kAway = {100, 600};
    // The real pointer, which the popups read when they start and at a relayout: false when
    // it is not at the point after a while (Wine may report an older place for a moment, and
    // another test program may move the shared pointer).
    bool PlaceCursor(POINT at) {
        POINT screen = at;
        ::ClientToScreen(window, &screen);
        if (!tarnvex::test::PlacePointer(screen)) return false;
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(200));
        return tarnvex::test::PointerAt(screen);
    }
    // A pointer move to a client point, handed on as the program's message loop does.
    void MoveMouse(POINT at) {
        MSG msg = {};
        msg.hwnd = window;
        msg.message = WM_MOUSEMOVE;
        msg.lParam = MAKELPARAM(at.x, at.y);
        if (!Weft::CWindowManagerUI::TranslateMessage(&msg)) ::DispatchMessageW(&msg);
    }

    SteppedTimers* ticks = nullptr;
    std::optional<AccelReportDialog> popups;
};

}  // namespace

TEST_F(MainFrameReportTest, ThePointerOverTheRatingPopupHoldsItsCountdown) {
    ShowReport();
    // Wherever the real pointer was when the popup came, it now leaves the popup.
    MoveMouse(kAway);
    EXPECT_TRUE(ticks->ticking);
    MoveMouse(PopupCentre());
    EXPECT_FALSE(ticks->ticking) << "held while the pointer is over it";
    MoveMouse({PopupCentre().x, PopupCentre().y + 1});
    EXPECT_FALSE(ticks->ticking);
    MoveMouse(kAway);
    EXPECT_TRUE(ticks->ticking) << "counting again once the pointer left";
}

TEST_F(MainFrameReportTest, ARelayoutRedrawsTheBarAndMeasuresThePointerAgain) {
    ShowReport();
    MoveMouse(kAway);
    constexpr int kTicks = 100;
    for (int i = 0; i < kTicks && ticks->ticking; ++i)
        ticks->tick();
    CControlUI* background = Find(L"arp1_rating_countdown_bg");
    CControlUI* foreground = Find(L"arp1_rating_countdown_fg");
    // The popup comes to lie under the resting pointer, the last move the window heard being
    // away from it. The pointer is shared with other test programs: the relayout is repeated
    // until it met the pointer where this test put it.
    const POINT centre = PopupCentre();
    size_t relayouts = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!PlaceCursor(centre)) continue;
        MoveMouse(kAway);
        ASSERT_TRUE(ticks->ticking);
        foreground->SetFixedWidthRaw(0);
        frame->ScheduleRelayout();
        timers.Fire(16);
        ++relayouts;
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return seen.Count(L"layout overlay") == relayouts; }));
        if (!ticks->ticking) break;
    }
    EXPECT_FALSE(ticks->ticking) << "the pointer over the popup holds it";
    const double left = AccelReportDialog::kCountdownMs - kTicks * static_cast<int>(AccelReportDialog::kTickMs);
    const int expected = static_cast<int>(std::lround(background->GetWidth() * left / AccelReportDialog::kCountdownMs));
    EXPECT_GT(expected, 0);
    EXPECT_NEAR(foreground->GetFixedWidth(), expected, 1);
}

TEST_F(AnimatedMainFrameTest, TheDetailPagesPicturesPlayWhileItShows) {
    Create();
    frame->ShowWindow(true, false);
    seen.acceleration.started.at(L"KvMainFrame")(Game());
    const wchar_t* const names[] = {L"computer", L"flowing_light", L"router", L"server"};
    const auto picture = [&](const wchar_t* name) { return Find(name)->GetBkImageInfo(0)->image; };
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] {
        Step();
        return Find(L"acc_detail")->IsVisible() && ::IsWindowEnabled(window) &&
               std::all_of(std::begin(names), std::end(names), [&](const wchar_t* name) { return picture(name); });
    }));
    const auto frames = [&] {
        std::vector<int> shown;
        for (const wchar_t* name : names)
            shown.push_back(picture(name)->frameIndex);
        return shown;
    };
    for (const wchar_t* name : names)
        EXPECT_TRUE(picture(name)->animated) << utility::wideToUtf8(name);
    std::vector<int> before = frames();
    Step();
    std::vector<int> after = frames();
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_NE(after[i], before[i]) << utility::wideToUtf8(names[i]) << " plays while the page shows";

    seen.acceleration.stopped.at(L"KvMainFrame")(Game(), tarnvex::AccelError::EngineStopped, L"", 5, AvgNetStats{});
    before = frames();
    Step();
    EXPECT_EQ(frames(), before) << "stopped with the page's content";
}

}  // namespace main_frame_test
