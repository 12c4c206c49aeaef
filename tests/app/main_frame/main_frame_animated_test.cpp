#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "adverts/ui/banner_advert_handler.h"
#include "dialogs/accel_report_dialog.h"
#include "foundation/files/app_paths.h"
#include "tests/app/main_frame/main_frame_fixture.h"
#include "tests/support/shared_pointer.h"
#include "toolkit/core/image/image_data.h"
#include "toolkit/render/animation/animated_image_decorate.h"
#include "window_base/overlay_dialog_manager.h"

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

// Adverts whose pictures already lie in the window's picture cache.
constexpr wchar_t kPictureHost[] = L"https://pictures.test/";

korvane::Advert AdvertOf(int32_t id, const std::wstring& picture) {
    korvane::Advert advert;
    advert.id = id;
    advert.cover = kPictureHost + picture;
    advert.jumpType = korvane::Advert::kJumpInternalPage;
    advert.popNum = 1;
    return advert;
}

// Whatever ends a case, its window goes before the picture cache and the data folder it uses.
struct WindowCloser {
    HWND& window;
    ~WindowCloser() {
        if (::IsWindow(window)) ::DestroyWindow(window);
    }
};

}  // namespace

// Two banners and two bubbles, each pair led by an animated picture, an animated pop-up and
// the search box's placeholder, while the user has put the window in the tray or minimised it.
TEST_F(AnimatedMainFrameTest, TheCarouselsAndPicturesGoOnInTheTrayAndMinimised) {
    // The pop-up is a layer of the window's own overlay stack.
    MainFrameDialogs::Registered().initOverlay = [](Weft::CWindowManagerUI* manager,
                                                    Weft::IDialogBuilderCallback* builder) {
        OverlayDialogManager::GetInstance().Init(manager, builder);
    };
    seen.search.names = {{7, L"七"}, {8, L"八"}};
    const struct {
        const char* what;
        // Its click puts the window out of sight.
        const wchar_t* button;
        bool listsWhileAway;
    } cases[] = {
        {"in the tray", L"closebtn", false},
        {"in the tray before the lists came", L"closebtn", true},
        {"minimised", L"minbtn", false},
        {"minimised before the lists came", L"minbtn", true},
    };
    const wchar_t* const animated[] = {L"banner_advert_btn", L"bubble_advert_image_btn", L"pop_advert_image_btn"};
    const auto frameOf = [this](const wchar_t* name) {
        const Weft::ImageData* picture =
            Weft::CAnimatedImageDecorate::PictureOf(Find(name), static_cast<int>(Weft::ImageKind::BkImage));
        return picture != nullptr && picture->animated ? picture->frameIndex : -1;
    };
    // The expiries of the window's repeating timers of that interval; how many ran.
    const auto expire = [this](uint32_t intervalMs) {
        std::vector<std::function<void()>> due;
        for (const auto& [id, timer] : timers.repeating) {
            if (timer.delayMs == intervalMs) due.push_back(timer.callback);
        }
        for (const std::function<void()>& run : due)
            run();
        return due.size();
    };
    const auto outOfSight = [this] { return !Visible() || ::IsIconic(window); };
    for (const auto& c : cases) {
        ASSERT_TRUE(timers.repeating.empty()) << c.what;
        // A run of its own: the pop-up shows once per data folder.
        tarnvex::test::TempFolder data;
        AppPaths::ScopedOverride dataFolder(data.path());
        CachedDownloader pictures(data.file(L"imgCache\\"), CachedDownloader::kDefaultSizeLimit,
                                  [](std::function<void()>) { ADD_FAILURE() << "a picture was fetched"; });
        ASSERT_TRUE(::CreateDirectoryW(pictures.CacheFolder().c_str(), nullptr));
        const auto cached = [&](const std::wstring& name) { return pictures.CachedPath(kPictureHost + name); };
        for (const wchar_t* name : {L"banner_anim.webp", L"banner_red.png", L"501.webp", L"bubble_200x120.png"}) {
            ASSERT_TRUE(
                ::CopyFileW((std::wstring(TARNVEX_ADVERT_PICTURES) + L"/" + name).c_str(), cached(name).c_str(), TRUE))
                << utility::wideToUtf8(name);
        }
        seen.advertPictures = &pictures;
        const WindowCloser closer{window};
        seen.advertLists = {
            {Tarnvex::AdvertKind::Pop, {AdvertOf(11, L"501.webp")}},
            {Tarnvex::AdvertKind::Bubble, {AdvertOf(21, L"501.webp"), AdvertOf(22, L"bubble_200x120.png")}},
            {Tarnvex::AdvertKind::Banner, {AdvertOf(1, L"banner_anim.webp"), AdvertOf(2, L"banner_red.png")}},
        };
        Create();
        frame->ShowWindow(true, false);
        seen.search.carousel = {7, 8};
        ASSERT_TRUE(seen.search.Reply(L"trending", true)) << c.what;

        if (c.listsWhileAway) Click(c.button);
        ASSERT_TRUE(seen.advertFetch) << c.what;
        seen.advertFetch();
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] {
            return Find(L"pop_advert_root") != nullptr && Find(L"bubble_advert_root") != nullptr &&
                   BkImage(L"banner_advert_btn") == cached(L"banner_anim.webp");
        })) << c.what;
        if (!c.listsWhileAway) Click(c.button);
        ASSERT_TRUE(outOfSight()) << c.what;

        std::vector<int> frames;
        for (const wchar_t* name : animated)
            frames.push_back(frameOf(name));
        Step();
        for (size_t i = 0; i < std::size(animated); ++i) {
            EXPECT_GE(frames[i], 0) << c.what << ", " << utility::wideToUtf8(animated[i]) << " is animated";
            EXPECT_NE(frameOf(animated[i]), frames[i])
                << c.what << ", " << utility::wideToUtf8(animated[i]) << " plays";
        }
        EXPECT_EQ(expire(Tarnvex::BannerAdvertHandler::kStepMs), 2u) << c.what << ": the banner's and the bubble's";
        EXPECT_EQ(expire(5000), 1u) << c.what << ": the placeholder's";
        // The banner's slide runs to its end.
        Step();
        EXPECT_EQ(BkImage(L"banner_advert_btn"), cached(L"banner_red.png")) << c.what;
        EXPECT_EQ(BkImage(L"bubble_advert_image_btn"), cached(L"bubble_200x120.png")) << c.what;
        EXPECT_EQ(Text(L"searchCarouselBtn"), L"八") << c.what;
        EXPECT_TRUE(outOfSight()) << c.what;

        // Back through the tray icon, the same timers go on: none is started again.
        const uint32_t started = timers.nextKey;
        ::SendMessageW(window, frame->GetTrayIcon().CallbackMessage(), 0, WM_LBUTTONUP);
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return !outOfSight(); })) << c.what;
        EXPECT_EQ(timers.nextKey, started) << c.what;
        EXPECT_EQ(timers.repeating.size(), 3u) << c.what;
    }
    seen.advertPictures = nullptr;
}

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
