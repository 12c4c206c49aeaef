#include "dialogs/accel_report_dialog.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/feedback/feedback_model.h"
#include "tests/support/fakes/fake_animation_timer.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/animation_scheduler.h"

namespace {

using tarnvex::test::OverlayTestWindow;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::StandinService;
using toolkit_test::PixelSurface;

// Request path whose bodies Submitted() parses as the feedback records.
constexpr char kFeedbackPath[] = "/api/userFeedBack/add";
// One millisecond in the animation clock's units; now_ and FinishAnimations step by multiples of
// it.
constexpr int64_t kMs = 1000000;
// Colour, alpha masked off, at which BarPixels stops counting the painted part of the bar.
constexpr uint32_t kBarBackground = 0x15181D;

// The countdown's ticks and the two pauses, run only when the test says so.
struct SteppedTimers : AccelReportTimers {
    // Set by StartTicks and cleared by CancelTicks; Step stops firing once it is false.
    bool ticking = false;
    std::function<void()> tick;
    // Each RunLater call in order, with its requested delay kept so tests can check it; nothing
    // here runs until RunPauses.
    std::vector<std::pair<uint32_t, std::function<void()>>> later;

    // The interval is ignored: each tick() call made by Step stands for one tick, whatever its
    // length.
    void StartTicks(uint32_t, std::function<void()> callback) override {
        ticking = true;
        tick = std::move(callback);
    }
    void CancelTicks() override { ticking = false; }
    void RunLater(uint32_t delayMs, std::function<void()> task) override {
        later.emplace_back(delayMs, std::move(task));
    }
};

class ReportPopups : public tarnvex::test::StandinServiceTest {
protected:
    ReportPopups() {
        // The fixture keeps a raw pointer before handing ownership to the dialog; the pointer
        // stays valid only while dialog holds a value.
        auto stepped = std::make_unique<SteppedTimers>();
        timers = stepped.get();
        // The callback captures the shared_ptr by value, so the event vector lives as long as the
        // callback does, not only as long as the fixture member.
        dialog.emplace(std::move(stepped), [events = events_](const korvane::ReportEvents::BuiltEvent& event) {
            events->push_back(event);
        });
        auto animation = std::make_unique<toolkit_test::FakeAnimationTimer>();
        animation_ = animation.get();
        // Animation frames then come only from FinishAnimations, and the scheduler reads its time
        // from now_.
        Weft::AnimationScheduler::Instance().SetTimerAndClockForTesting(std::move(animation), [this] { return now_; });
        // Needs the window already built: the popups' controls come from the XML the window was
        // constructed with.
        dialog->Init(&window.GetManager());
        // As the main window's filter: moves reach the popups while one shows.
        window.SetMouseMoveFilter([this](LPARAM lParam) {
            // Coordinates go through short so positions left of or above the window keep their
            // sign.
            if (dialog->IsShowing())
                dialog->OnMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        });
        // Feedback files go to the temporary folder until the destructor clears the override.
        FeedbackModel::SetAppDataDirForTesting(appData_.path());
    }
    ~ReportPopups() override {
        // The dialog ends first, while the app-data override, the window it was initialised with
        // and the event vector still exist.
        dialog.reset();
        FeedbackModel::SetAppDataDirForTesting(std::nullopt);
    }

    // Shared by every test; the id and names reappear in the checks on submitted records and event
    // properties.
    static AccelReportContext Context() {
        AccelReportContext context;
        context.gameName = L"测试游戏";
        context.gameId = 31;
        context.regionId = L"2";
        context.regionName = L"全球服";
        return context;
    }
    Weft::CControlUI* Find(const wchar_t* name) { return window.GetManager().FindSharedName(name); }
    bool Visible(const wchar_t* name) {
        Weft::CControlUI* control = Find(name);
        // A control that cannot be found counts as hidden.
        return control != nullptr && control->IsVisible();
    }
    void Step(int ticks) {
        // Stops early once CancelTicks has run, so asking for more ticks than the countdown uses
        // is harmless.
        for (int i = 0; i < ticks && timers->ticking; ++i)
            timers->tick();
    }
    // The pauses queued so far, in order.
    void RunPauses() {
        // The queue is moved out and emptied first, so a pause queued by a running task waits for
        // the next call instead of being run or lost here.
        auto pending = std::move(timers->later);
        timers->later.clear();
        for (auto& [delay, task] : pending)
            task();
    }
    // Lets the star's press animation end.
    void FinishAnimations() {
        // At most 20 frames of 16 ms each, about 320 ms of clock, stopping as soon as the fake
        // timer is idle.
        for (int i = 0; i < 20 && animation_->running; ++i) {
            now_ += 16 * kMs;
            animation_->callback();
        }
    }
    // The green part of the bar in the window's pixels.
    int BarPixels(const wchar_t* background, const wchar_t* shot) {
        // Repaint first so the capture shows the bar's current width.
        window.Repaint();
        const RECT bar = Find(background)->GetPos();
        PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
        window.Capture(surface, shot);
        int width = 0;
        // Scans the bar's top row from its left edge until a background pixel or the right edge;
        // the count is the painted width in pixels.
        while (bar.left + width < bar.right && (surface.At(bar.left + width, bar.top) & 0xFFFFFF) != kBarBackground)
            ++width;
        return width;
    }
    int BarWidth(const wchar_t* background) {
        window.Repaint();
        // Layout width of the background, i.e. the full bar, used as the reference for BarPixels.
        return Find(background)->GetWidth();
    }
    void Show() {
        dialog->ShowPopup1(Context());
        window.Repaint();
        // Runs whatever pause showing queued, so the popup is fully up before the test goes on.
        RunPauses();
    }
    // The sequence's events once the submission's answer has come.
    std::vector<korvane::ReportEvents::BuiltEvent> WaitForAnswer() {
        EXPECT_TRUE(PumpMessagesUntil([this] {
            for (const auto& event : *events_) {
                // A prefix test, so FeedbackSubmitResult ends the wait as well as FeedbackSubmit.
                if (event.eventKey.rfind("FeedbackSubmit", 0) == 0) return true;
            }
            return false;
        }));
        return *events_;
    }
    static std::vector<std::string> Keys(const std::vector<korvane::ReportEvents::BuiltEvent>& events) {
        std::vector<std::string> keys;
        for (const auto& event : events)
            keys.push_back(event.eventKey);
        return keys;
    }
    static std::vector<nlohmann::json> Submitted() {
        std::vector<nlohmann::json> records;
        for (const auto& request : StandinService::Requests(kFeedbackPath))
            records.push_back(nlohmann::json::parse(request["body"].get<std::string>()));
        return records;
    }
    static std::vector<nlohmann::json> WaitForSubmissions(size_t count) {
        EXPECT_TRUE(PumpMessagesUntil([count] { return Submitted().size() >= count; }));
        return Submitted();
    }
    void ClickStar(int star) {
        // Stars are named arp1_star1 to arp1_star5.
        window.ClickCentre(Find((L"arp1_star" + std::to_wstring(star)).c_str()));
        FinishAnimations();
    }
    POINT Centre(const wchar_t* name) {
        window.Repaint();
        const RECT pos = Find(name)->GetPos();
        return {(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder appData_;
    // Built with both popup layouts included, so Find reaches the controls of either popup.
    OverlayTestWindow window{
        nullptr, true, L"<Include source=\"accel_report_popup1.xml\" /><Include source=\"accel_report_popup2.xml\" />"};
    SteppedTimers* timers = nullptr;
    std::shared_ptr<std::vector<korvane::ReportEvents::BuiltEvent>> events_ =
        std::make_shared<std::vector<korvane::ReportEvents::BuiltEvent>>();
    // Optional so the constructor can build it after the timers exist, and the destructor can end
    // it before the other members go.
    std::optional<AccelReportDialog> dialog;
    toolkit_test::FakeAnimationTimer* animation_ = nullptr;
    int64_t now_ = 5000 * kMs;
};

TEST_F(ReportPopups, TheBarShrinksWithTheTicksAndTheLastTickClosesUnratedWithOneFeedback) {
    Show();
    ASSERT_TRUE(Visible(L"accel_report_popup1"));
    const int full = BarWidth(L"arp1_rating_countdown_bg");
    ASSERT_GT(full, 0);
    // A fresh bar is painted across its whole width.
    EXPECT_EQ(BarPixels(L"arp1_rating_countdown_bg", L"report_bar_full"), full);
    Step(156);
    // After 156 ticks of 16 ms, 2496 ms of a 5000 ms countdown are gone, so the bar keeps
    // (5000-2496)/5000 of its full width, rounded to the nearest pixel.
    const int half = static_cast<int>(std::lround(full * (5000 - 156 * 16) / 5000.0));
    EXPECT_EQ(BarPixels(L"arp1_rating_countdown_bg", L"report_bar_half"), half);
    // After 312 ticks (4992 ms) the popup is still showing and nothing has been submitted.
    Step(156);
    EXPECT_TRUE(dialog->IsShowing());
    EXPECT_TRUE(Submitted().empty());
    // The 313th tick passes 5000 ms and closes the popup unrated, which submits.
    Step(1);
    EXPECT_FALSE(dialog->IsShowing());

    const auto records = WaitForSubmissions(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["feedbackProblemType"], 1);
    EXPECT_EQ(records[0]["questionType"], 0);
    // An empty description goes out as eleven spaces.
    EXPECT_EQ(records[0]["description"], std::string(11, ' '));
    EXPECT_EQ(records[0]["feedbackInlet"], 5);
    EXPECT_EQ(records[0]["gameName"], "测试游戏");
    // Accepts the flag as either JSON true or 1.
    EXPECT_TRUE(records[0]["isUploadLog"] == true || records[0]["isUploadLog"] == 1) << records[0]["isUploadLog"];
    // Only the submission event: without a rating no AccelerationScore event is built.
    EXPECT_EQ(Keys(WaitForAnswer()), std::vector<std::string>{"FeedbackSubmit"}) << "unrated: no score";
}

TEST_F(ReportPopups, APointerOverThePopupHoldsTheCountdownFromTheTimeLeft) {
    // Runs twice in one fixture, and each pass ends with the countdown closing the popup, hence
    // two submissions at the end.
    for (const bool overAtStart : {false, true}) {
        SCOPED_TRACE(overAtStart ? "pointer over the popup when shown" : "pointer enters later");
        // Each pass starts with the pointer outside the popup.
        window.MoveMouse(1000, 600);
        const POINT over = {870, 150};
        int before = 0;
        if (overAtStart) {
            window.MoveMouse(over.x, over.y);
            Show();
        } else {
            Show();
            Step(10);
            window.MoveMouse(over.x, over.y);
            before = 10;
        }
        // The bar's width at the moment the hold begins.
        const int held = Find(L"arp1_rating_countdown_fg")->GetFixedWidth();
        // 400 ticks would be well past the countdown's 313, yet the popup stays and the bar does
        // not move.
        Step(400);
        EXPECT_TRUE(dialog->IsShowing());
        EXPECT_EQ(Find(L"arp1_rating_countdown_fg")->GetFixedWidth(), held);
        window.MoveMouse(1000, 600);
        // The countdown resumes with the ticks it has left: 313 in all, less the 10 run before the
        // hold in the second pass, less one so the test can check it is still showing.
        Step(313 - before - 1);
        EXPECT_TRUE(dialog->IsShowing());
        Step(1);
        EXPECT_FALSE(dialog->IsShowing());
    }
    EXPECT_EQ(WaitForSubmissions(2).size(), 2u);
}

TEST_F(ReportPopups, AGoodRatingThanksAtOnceAndSubmitsOnce) {
    Show();
    ClickStar(4);
    for (int star = 1; star <= 5; ++star) {
        auto* button = static_cast<Weft::CButtonUI*>(Find((L"arp1_star" + std::to_wstring(star)).c_str()));
        // After a rating only the chosen star stays enabled; it shows its emoji image and the
        // others show the gray one.
        EXPECT_EQ(button->IsEnabled(), star == 4) << star;
        const std::wstring image = button->GetNormalImage().GetData();
        EXPECT_EQ(image.find(star == 4 ? L"_emoji.webp" : L"_gray.png") != std::wstring::npos, true) << image;
    }
    // The thanks panel waits for the single queued pause of kAfterRatingMs.
    EXPECT_FALSE(Visible(L"arp1_thanks_panel"));
    ASSERT_EQ(timers->later.size(), 1u);
    EXPECT_EQ(timers->later[0].first, AccelReportDialog::kAfterRatingMs);
    RunPauses();
    EXPECT_TRUE(Visible(L"arp1_thanks_panel"));
    EXPECT_FALSE(Visible(L"arp1_rating_panel"));
    auto records = WaitForSubmissions(1);
    ASSERT_EQ(records.size(), 1u);
    // A rated sequence submits with inlet 2, where the unrated countdown close used 5.
    EXPECT_EQ(records[0]["feedbackInlet"], 2);
    const auto events = WaitForAnswer();
    // The score event comes before the submission event.
    ASSERT_EQ(Keys(events), (std::vector<std::string>{"AccelerationScore", "FeedbackSubmit"}));
    EXPECT_EQ(events[0].properties["accel_score"], 4);
    EXPECT_EQ(events[0].properties["game_id"], 31);
    EXPECT_EQ(events[0].properties["game_name"], "测试游戏");
    EXPECT_EQ(events[0].properties["region_name"], "全球服");
    EXPECT_EQ(events[0].properties["engine_type"], "TARNVEX_ENGINE");

    // The countdown still runs after rating and closes the popup; a later click must not submit a
    // second time.
    Step(313);
    EXPECT_FALSE(dialog->IsShowing());
    window.ClickCentre(Find(L"host_button"));
    EXPECT_EQ(Submitted().size(), 1u);
}

TEST_F(ReportPopups, APoorRatingAsksWhatWentWrongAndSendsTheChoiceAndText) {
    Show();
    ClickStar(2);
    // The pause queued by a rating of 2 replaces popup1 with popup2.
    RunPauses();
    ASSERT_TRUE(Visible(L"accel_report_popup2"));
    EXPECT_FALSE(Visible(L"accel_report_popup1"));
    Weft::CControlUI* submit = Find(L"arp2_submit_btn");
    // Submit stays disabled until an issue is chosen.
    EXPECT_FALSE(submit->IsEnabled());
    window.ClickCentre(Find(L"arp2_issue3"));
    EXPECT_TRUE(submit->IsEnabled());
    window.ClickCentre(Find(L"arp2_desc_edit"));
    ::SendMessageW(window.GetHWND(), WM_CHAR, L'慢', 1);
    EXPECT_EQ(std::wstring(Find(L"arp2_desc_edit")->GetText().GetData()), L"慢");
    window.ClickCentre(submit);
    EXPECT_FALSE(dialog->IsShowing());

    const auto records = WaitForSubmissions(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["questionType"], 3);
    // The typed text is padded with spaces to eleven characters, matching feedback_length.
    EXPECT_EQ(records[0]["description"], "慢" + std::string(10, ' '));
    EXPECT_EQ(records[0]["feedbackInlet"], 2);
    const auto events = WaitForAnswer();
    ASSERT_EQ(Keys(events), (std::vector<std::string>{"AccelerationScore", "FeedbackSubmit"}));
    const nlohmann::json& sent = events[1].properties;
    // The chosen issue's label, followed by a semicolon.
    EXPECT_EQ(sent["accel_issues"], "无法进入游戏;");
    EXPECT_EQ(sent["feedback_length"], 11);
    EXPECT_EQ(sent["feedback_source"], "加速结果");
    EXPECT_EQ(sent["feedback_type"], "加速体验");
    EXPECT_EQ(sent["has_log_files"], "TRUE");
    // A successful answer gives an id other than the string "0".
    EXPECT_NE(sent["feedback_id"], "0");
}

TEST_F(ReportPopups, ARefusedSubmissionIsReportedWithTheSequencesId) {
    StandinService::AddRule({{"path", kFeedbackPath}, {"status", 500}});
    Show();
    // Closing without a rating still submits.
    window.ClickCentre(Find(L"arp1_close_btn"));
    EXPECT_FALSE(dialog->IsShowing());
    const auto events = WaitForAnswer();
    // A refused submission yields only the result event, with no FeedbackSubmit.
    ASSERT_EQ(Keys(events), std::vector<std::string>{"FeedbackSubmitResult"});
    EXPECT_EQ(events[0].properties["feedback_result"], "FAIL");
    // No one is signed in: an empty uid, then the local time.
    EXPECT_EQ(events[0].properties["feedback_id"].get<std::string>().rfind("_20", 0), 0u) << events[0].properties;
    // Some error text comes with the failure.
    EXPECT_FALSE(events[0].properties["error_message"].get<std::string>().empty());
}

TEST_F(ReportPopups, AStarPlaysItsEmojiUnderThePointerAndShowsItsFirstFrameAfter) {
    Show();
    const POINT star = Centre(L"arp1_star1");
    // Colour at the star's centre in a new capture.
    const auto pixel = [&](const wchar_t* shot) {
        PixelSurface surface(OverlayTestWindow::kWidth, OverlayTestWindow::kHeight);
        window.Capture(surface, shot);
        return surface.At(star.x, star.y) & 0xFFFFFF;
    };
    const uint32_t still = pixel(L"report_star_still");
    EXPECT_EQ(still, 0xE04F4Fu);
    window.MoveMouse(star.x, star.y);
    FinishAnimations();
    // With the pointer on the star and its animation run out, the centre pixel changes from the
    // still one.
    EXPECT_EQ(pixel(L"report_star_playing"), 0xF28B8Bu);
    window.MoveMouse(star.x, 300);
    // Leaving the star brings back the still frame's pixel.
    EXPECT_EQ(pixel(L"report_star_left"), still);
}

// The popups always report the logs as sent; that they could not go up shows in the
// submitted record alone.
TEST_F(ReportPopups, FeedbackWhoseLogsCouldNotGoUpIsReportedWithLogFiles) {
    // Every PUT to any path is refused with 403.
    StandinService::AddRule({{"method", "PUT"}, {"path", "/*"}, {"status", 403}});
    Show();
    ClickStar(5);
    RunPauses();
    ASSERT_EQ(WaitForSubmissions(1).size(), 1u);
    const auto events = WaitForAnswer();
    ASSERT_EQ(Keys(events), (std::vector<std::string>{"AccelerationScore", "FeedbackSubmit"}));
    EXPECT_EQ(events[1].properties["has_log_files"], "TRUE");
}

TEST_F(ReportPopups, AStepOfAnEndedSequenceDoesNothing) {
    // Two ways the sequence can end while the pause after a rating of 2 is still queued.
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"page switch", [this] { dialog->HideAll(); }},
        {"new sequence", [this] { dialog->ShowPopup1(Context()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show();
        // This rating queues the pause that would open popup2.
        ClickStar(2);
        c.end();
        // The stale pause runs after its sequence has ended and must not open popup2.
        RunPauses();
        EXPECT_FALSE(Visible(L"accel_report_popup2"));
        // Resets the dialog before the next case.
        dialog->HideAll();
    }
    // Neither sequence was closed by the user or the countdown: nothing was sent.
    window.ClickCentre(Find(L"host_button"));
    EXPECT_TRUE(Submitted().empty());
}

}  // namespace
