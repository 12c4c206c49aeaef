/*
 * Runs the two-step feedback popups shown after an acceleration: a star rating in popup1, then
 * either a thanks panel (3 stars or more) or a problem form in popup2 (1 or 2 stars). ShowPopup1
 * resets the per-sequence state and starts a five-second countdown whose 16 ms ticks shrink a bar;
 * when the time runs out the sequence is submitted as closed and both popups are hidden. Hovering
 * the popup that owns the running countdown pauses the ticks, and leaving it resumes them. Each
 * sequence has a sequence_ number, so delayed steps posted by an earlier sequence do nothing.
 * SubmitProblems sends a score event and a feedback record at most once per sequence, and the
 * outcome goes to the report sink.
 */
#include "dialogs/accel_report_dialog.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "account/user_info_model.h"
#include "foundation/strings/strings.h"
#include "foundation/task/thread_pool.h"
#include "services/feedback/feedback_model.h"
#include "services/telemetry/report_helper.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/core/base/delegate.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/animation_scheduler.h"

namespace {

constexpr int kStarCount = 5;
constexpr int kIssueCount = 5;
// In SubmitProblems, descriptions shorter than this are padded with spaces up to this length.
constexpr size_t kMinDescriptionLength = 11;
constexpr int kFeedbackProblemType = 1;
// feedbackInlet value used for the submit button and for a rating of 3 stars or more.
constexpr int kInletSubmitted = 2;
// feedbackInlet value used for the close buttons and for a countdown that runs out.
constexpr int kInletClosed = 5;

// Links each issue option to the question type the record carries; the types skip 4, so
// arp2_issue4 gives type 5.
struct Issue {
    int questionType;
    const char* text;
};
// By option "arp2_issue1".."arp2_issue5".
constexpr Issue kIssues[kIssueCount] = {{1, "游戏卡顿;"},
                                        {2, "加速不稳定;"},
                                        {3, "无法进入游戏;"},
                                        {5, "游戏延迟高;"},
                                        {6, "其他问题;"}};

// Linear lookup by type; 0 and unknown types give an empty string, so a report sent with no issue
// chosen carries empty issues.
std::string questionText(int questionType) {
    for (const Issue& issue : kIssues) {
        if (issue.questionType == questionType) return issue.text;
    }
    return {};
}

// For example numbered(L"img/star", 3, L"_gray.png") gives "img/star3_gray.png".
std::wstring numbered(const wchar_t* prefix, int number, const wchar_t* suffix = L"") {
    return prefix + std::to_wstring(number) + suffix;
}

// The number after a name's prefix, 0 when the name is not one of the row.
int numberOf(const Weft::CWeftString& name, const std::wstring& prefix, int count) {
    // Tries prefix1..prefixcount in turn: "arp1_star3" gives 3, and "arp1_star6" with count 5
    // gives 0.
    for (int number = 1; number <= count; ++number) {
        if (name == numbered(prefix.c_str(), number).c_str()) return number;
    }
    return 0;
}

// Assumes param points at the NotifyMessage that the toolkit's notify delegates pass.
const Weft::NotifyMessage& messageOf(void* param) {
    return *static_cast<Weft::NotifyMessage*>(param);
}

// The current user's uid, an underscore, then 14 digits of local time; made once per sequence and
// sent only in failure events.
std::wstring makeReportId() {
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_s(&local, &now);
    wchar_t stamp[32] = {};
    std::wcsftime(stamp, 32, L"%Y%m%d%H%M%S", &local);
    return Tarnvex::UserInfoModel::GetInstance().GetCurrentUser().uid + L"_" + stamp;
}

// Both callbacks land on the UI thread: ticks come from a main-thread animation timer, and delayed
// tasks wait on the thread pool and are then posted to the main thread.
class DefaultTimers : public AccelReportTimers {
public:
    // Cancels on destruction so that no tick runs against a destroyed dialog.
    ~DefaultTimers() override { ticks_->Cancel(); }
    void StartTicks(uint32_t intervalMs, std::function<void()> tick) override {
        // Cancelling first makes a new start replace the running ticks, as the interface requires.
        ticks_->Cancel();
        ticks_->Start(intervalMs, std::move(tick));
    }
    void CancelTicks() override { ticks_->Cancel(); }
    void RunLater(uint32_t delayMs, std::function<void()> task) override {
        ThreadPool::Shared().AsyncCall(
            delayMs, false, [task = std::move(task)]() mutable { utility::postToMainThread(std::move(task)); });
    }

private:
    std::unique_ptr<Weft::AnimationScheduler::Timer> ticks_ = Weft::AnimationScheduler::CreateMainThreadTimer();
};

}  // namespace

std::unique_ptr<AccelReportTimers> AccelReportTimers::CreateDefault() {
    return std::make_unique<DefaultTimers>();
}

// A function-local static built on first use with the default timers and sink.
AccelReportDialog& AccelReportDialog::GetInstance() {
    static AccelReportDialog dialog;
    return dialog;
}

AccelReportDialog::AccelReportDialog(std::unique_ptr<AccelReportTimers> timers, ReportSink reports)
    : timers_(std::move(timers)), reports_(std::move(reports)) {
    // The sink is copied into asynchronous feedback callbacks, so the default goes straight to the
    // report helper.
    if (!reports_) {
        reports_ = [](const korvane::ReportEvents::BuiltEvent& event) {
            korvane::ReportHelper::GetInstance().QueueEventAndCheckFlush(event.eventKey, event.properties);
        };
    }
}

// Returns null before Init; every caller checks the result, so a control missing from the skin
// only skips that step.
Weft::CControlUI* AccelReportDialog::Find(const wchar_t* name) const {
    return manager_ == nullptr ? nullptr : manager_->FindSharedName(name);
}

void AccelReportDialog::Init(Weft::CWindowManagerUI* manager) {
    CHECK_ON_MAIN_THREAD();
    // The flag is set before binding, so a second call (even one with another manager) adds no
    // duplicate delegates.
    if (initialised_) return;
    initialised_ = true;
    manager_ = manager;
    using Delegate = Weft::CDelegate<AccelReportDialog, AccelReportDialog>;
    for (const wchar_t* name : {L"arp1_close_btn", L"arp2_close_btn"}) {
        if (Weft::CControlUI* close = Find(name))
            close->OnNotify.Add(Delegate(this, &AccelReportDialog::OnCloseNotify));
    }
    if (Weft::CControlUI* submit = Find(L"arp2_submit_btn"))
        submit->OnNotify.Add(Delegate(this, &AccelReportDialog::OnSubmitNotify));
    for (int star = 1; star <= kStarCount; ++star) {
        auto* button = static_cast<Weft::CButtonUI*>(Find(numbered(L"arp1_star", star).c_str()));
        // The interface check guards the static_cast: only controls that really are buttons get
        // the flag and the handler.
        if (button == nullptr || button->QueryInterfaceByName(L"Button") == nullptr) continue;
        button->SetAttachedFlag(true);
        button->OnNotify.Add(Delegate(this, &AccelReportDialog::OnStarNotify));
    }
    for (int issue = 1; issue <= kIssueCount; ++issue) {
        if (Weft::CControlUI* option = Find(numbered(L"arp2_issue", issue).c_str()))
            option->OnNotify.Add(Delegate(this, &AccelReportDialog::OnIssueNotify));
    }
    if (Weft::CControlUI* edit = Find(L"arp2_desc_edit"))
        edit->OnNotify.Add(Delegate(this, &AccelReportDialog::OnDescriptionNotify));
}

void AccelReportDialog::ShowPopup1(const AccelReportContext& context) {
    CHECK_ON_MAIN_THREAD();
    // Bumping the sequence first drops any pending steps of the previous sequence; an earlier
    // sequence that was never submitted is abandoned, since submitted_ is reset below.
    ++sequence_;
    context_ = context;
    rating_ = 0;
    questionType_ = 0;
    submitted_ = false;
    reportId_ = makeReportId();
    if (Weft::CControlUI* edit = Find(L"arp2_desc_edit")) edit->SetText(L"");
    for (int issue = 1; issue <= kIssueCount; ++issue) {
        auto* option = static_cast<Weft::COptionUI*>(Find(numbered(L"arp2_issue", issue).c_str()));
        if (option != nullptr && option->QueryInterfaceByName(L"Option") != nullptr) option->Selected(false, false);
    }
    // With the text cleared and every option deselected, this normally leaves submit disabled
    // until the user picks or types.
    UpdateSubmitEnabled();
    if (Weft::CControlUI* panel = Find(L"arp1_rating_panel")) panel->SetVisible(true);
    if (Weft::CControlUI* panel = Find(L"arp1_thanks_panel")) panel->SetVisible(false);
    // Passing 0 gives every star its emoji back and re-enables it after a previous rating.
    GiveStarImages(0);
    if (Weft::CControlUI* popup = Find(L"accel_report_popup1")) popup->SetVisible(true);
    // Kind 1 is the rating panel's countdown.
    StartCountdown(1);
}

// With keptStar 4, stars 1, 2, 3 and 5 get img/starN_gray.png and are disabled, so no second
// rating is possible, while star 4 keeps its pressed picture.
void AccelReportDialog::GiveStarImages(int keptStar) {
    for (int star = 1; star <= kStarCount; ++star) {
        if (star == keptStar) continue;
        auto* button = static_cast<Weft::CButtonUI*>(Find(numbered(L"arp1_star", star).c_str()));
        if (button == nullptr || button->QueryInterfaceByName(L"Button") == nullptr) continue;
        // A rating greys the others; a new sequence gives every star its emoji back.
        const bool emoji = keptStar == 0;
        // The animation is reset to its first frame before the image is swapped.
        HoldEmoji(button);
        button->SetNormalImage(numbered(L"img/star", star, emoji ? L"_emoji.webp" : L"_gray.png").c_str());
        button->SetEnabled(emoji);
    }
}

// Ends the sequence without submitting; clearing both hover flags stops a stale hover from pausing
// the next countdown.
void AccelReportDialog::HideAll() {
    CHECK_ON_MAIN_THREAD();
    ++sequence_;
    StopCountdown();
    for (const wchar_t* name : {L"accel_report_popup1", L"accel_report_popup2"}) {
        if (Weft::CControlUI* popup = Find(name)) popup->SetVisible(false);
    }
    hovered1_ = false;
    hovered2_ = false;
}

bool AccelReportDialog::IsPopupVisible(Weft::CControlUI* popup) const {
    return popup != nullptr && popup->IsVisible();
}

bool AccelReportDialog::IsShowing() const {
    return IsPopupVisible(Find(L"accel_report_popup1")) || IsPopupVisible(Find(L"accel_report_popup2"));
}

// Kind 3 lives in popup2; kinds 1 and 2 (and any other value) map to popup1.
Weft::CControlUI* AccelReportDialog::PopupOf(int kind) const {
    return Find(kind == 3 ? L"accel_report_popup2" : L"accel_report_popup1");
}

// Kind 1 is the rating bar, 2 the thanks bar and 3 the problem bar; any other kind, 0 included,
// gives two nulls, which UpdateCountdownBar skips.
AccelReportDialog::Bar AccelReportDialog::BarOf(int kind) const {
    static constexpr const wchar_t* kBars[3][2] = {{L"arp1_rating_countdown_bg", L"arp1_rating_countdown_fg"},
                                                   {L"arp1_thanks_countdown_bg", L"arp1_thanks_countdown_fg"},
                                                   {L"arp2_countdown_bg", L"arp2_countdown_fg"}};
    if (kind < 1 || kind > 3) return {};
    return Bar{Find(kBars[kind - 1][0]), Find(kBars[kind - 1][1])};
}

// A hidden popup never counts as hovered; x and y are client coordinates of the paint window, the
// same space as GetPos.
bool AccelReportDialog::IsOver(Weft::CControlUI* popup, int x, int y) const {
    if (!IsPopupVisible(popup)) return false;
    const RECT rect = popup->GetPos();
    const POINT point = {x, y};
    return ::PtInRect(&rect, point) != FALSE;
}

// Captures the sequence number at posting time, so a ShowPopup1 or HideAll that happens before the
// delay ends makes the step a no-op.
void AccelReportDialog::RunInSequence(uint32_t delayMs, std::function<void()> step) {
    timers_->RunLater(delayMs, [this, sequence = sequence_, step = std::move(step)] {
        if (sequence == sequence_) step();
    });
}

void AccelReportDialog::StartCountdown(int kind) {
    // Only one countdown runs at a time; the new one starts at the full 5000 ms.
    StopCountdown();
    activeCountdown_ = kind;
    remainingMs_ = kCountdownMs;
    bar_ = BarOf(kind);
    UpdateCountdownBar();
    ResumeTicks();
    Weft::CControlUI* popup = PopupOf(kind);
    // Selects the hover flag of the popup this kind is shown in.
    bool& hovered = kind == 3 ? hovered2_ : hovered1_;
    POINT cursor = {};
    // The cursor is checked now because a pointer that stays still sends no mouse move.
    if (IsPopupVisible(popup) && manager_ != nullptr && ::GetCursorPos(&cursor) &&
        ::ScreenToClient(manager_->GetPaintWindow(), &cursor)) {
        hovered = IsOver(popup, cursor.x, cursor.y);
        if (hovered) {
            // A pointer already over the popup holds the countdown from the start.
            timers_->CancelTicks();
            // remainingMs_ stays at its full value while the countdown is held.
            ticking_ = false;
        }
    }
    // The bar's width is known only once the popup has been laid out.
    RunInSequence(kTickMs, [this, kind] {
        // The step is skipped if another countdown has started in the meantime.
        if (activeCountdown_ != kind) return;
        bar_ = BarOf(kind);
        UpdateCountdownBar();
    });
}

void AccelReportDialog::ResumeTicks() {
    ticking_ = true;
    // StartTicks replaces any running timer, so resuming never doubles the tick rate.
    timers_->StartTicks(kTickMs, [this] { OnCountdownTick(); });
}

void AccelReportDialog::StopCountdown() {
    timers_->CancelTicks();
    ticking_ = false;
    // Empties the old bar so that a popup shown again does not display the previous width.
    if (bar_.foreground != nullptr) {
        bar_.foreground->SetFixedWidthRaw(0);
        bar_.foreground->Invalidate();
    }
    bar_ = {};
    remainingMs_ = 0;
    activeCountdown_ = 0;
}

// Example: a 300 px background with 2500 ms left gives lround(300 * 2500 / 5000) = 150. That width
// is unscaled because it is set as a raw fixed width.
void AccelReportDialog::UpdateCountdownBar() {
    if (bar_.foreground == nullptr || bar_.background == nullptr) return;
    const int background = std::max(0, bar_.background->GetWidth());
    const int width = static_cast<int>(
        std::lround(static_cast<double>(background) * remainingMs_ / static_cast<double>(kCountdownMs)));
    bar_.foreground->SetFixedWidthRaw(Weft::UnscaleValue(width));
    bar_.foreground->Invalidate();
}

void AccelReportDialog::OnCountdownTick() {
    // A tick that arrives after the countdown was stopped just cancels the timer.
    if (activeCountdown_ == 0 || remainingMs_ <= 0) {
        timers_->CancelTicks();
        ticking_ = false;
        return;
    }
    // Unpaused, 5000 ms runs out on the 313th tick: 312 ticks leave 8 ms, and the next one clamps
    // to 0.
    remainingMs_ = std::max(0, remainingMs_ - static_cast<int>(kTickMs));
    UpdateCountdownBar();
    if (remainingMs_ > 0) return;
    const int kind = activeCountdown_;
    // Stopping first clears the bar and the active kind before the popups are submitted and
    // hidden.
    StopCountdown();
    // A hovered popup is left showing instead of being closed.
    if (kind == 3 ? hovered2_ : hovered1_) return;
    // Running out counts as closing, unless a rating of 3 stars or more has already submitted.
    if (!submitted_) SubmitProblems(kInletClosed);
    HideAll();
}

void AccelReportDialog::OnMouseMove(int x, int y) {
    CHECK_ON_MAIN_THREAD();
    struct Row {
        Weft::CControlUI* popup;
        bool& hovered;
        bool counts;
    };
    // counts is true only for the popup that owns the running countdown: popup1 for kinds 1 and 2,
    // popup2 for kind 3.
    const Row rows[] = {{Find(L"accel_report_popup1"), hovered1_, activeCountdown_ == 1 || activeCountdown_ == 2},
                        {Find(L"accel_report_popup2"), hovered2_, activeCountdown_ == 3}};
    for (const Row& row : rows) {
        const bool over = IsOver(row.popup, x, y);
        // Only a change in hover state acts, so repeated moves inside a popup do nothing.
        if (over == row.hovered) continue;
        row.hovered = over;
        if (!IsPopupVisible(row.popup) || !row.counts) continue;
        // Entering pauses the ticks; leaving resumes them only if time remains.
        if (over) {
            timers_->CancelTicks();
            ticking_ = false;
        } else if (remainingMs_ > 0) {
            ResumeTicks();
        }
    }
}

void AccelReportDialog::OnLayoutChanged() {
    CHECK_ON_MAIN_THREAD();
    if (!IsShowing()) return;
    // The bar is fetched again and resized from the remaining time, because the layout may have
    // changed its width.
    bar_ = BarOf(activeCountdown_);
    UpdateCountdownBar();
    POINT cursor = {};
    // A layout change can move a popup under, or away from, a pointer that is not moving, so the
    // cursor is replayed as a mouse move.
    if (manager_ != nullptr && ::GetCursorPos(&cursor) && ::ScreenToClient(manager_->GetPaintWindow(), &cursor))
        OnMouseMove(cursor.x, cursor.y);
    if (manager_ != nullptr) manager_->NeedUpdate();
}

// Stopping the countdown keeps it from running out during the press animation.
void AccelReportDialog::OnStarClicked(int star) {
    rating_ = star;
    StopCountdown();
    auto* button = Find(numbered(L"arp1_star", star).c_str());
    if (button == nullptr) return;
    HoldEmoji(button);
    // The animation's callback does not go through RunInSequence, so it checks the sequence
    // captured at the click itself.
    PressStar(button, [this, star, sequence = sequence_] {
        if (sequence != sequence_) return;
        GiveStarImages(star);
        RunInSequence(kAfterRatingMs, [this, star] { ContinueAfterRating(star); });
    });
}

// 3 stars or more switches popup1 to the thanks panel with its own countdown and submits at once
// with inlet 2; 1 or 2 stars opens popup2 with the problem countdown.
void AccelReportDialog::ContinueAfterRating(int star) {
    StopCountdown();
    if (star >= 3) {
        if (Weft::CControlUI* panel = Find(L"arp1_rating_panel")) panel->SetVisible(false);
        if (Weft::CControlUI* panel = Find(L"arp1_thanks_panel")) panel->SetVisible(true);
        StartCountdown(2);
        SubmitProblems(kInletSubmitted);
        return;
    }
    if (Weft::CControlUI* popup = Find(L"accel_report_popup1")) popup->SetVisible(false);
    // popup1 is now hidden, so its hover flag is cleared to keep it from counting later.
    hovered1_ = false;
    if (Weft::CControlUI* popup = Find(L"accel_report_popup2")) popup->SetVisible(true);
    StartCountdown(3);
}

void AccelReportDialog::UpdateSubmitEnabled() {
    Weft::CControlUI* submit = Find(L"arp2_submit_btn");
    if (submit == nullptr) return;
    const Weft::CControlUI* edit = Find(L"arp2_desc_edit");
    // Enabled once an issue is chosen or any text is present; a description of only spaces counts
    // as text.
    submit->SetEnabled(questionType_ != 0 || (edit != nullptr && !edit->GetText().IsEmpty()));
}

void AccelReportDialog::SubmitProblems(int inlet) {
    // submitted_ is reset only by ShowPopup1, so closes, expiries and submits after the first send
    // nothing more.
    if (submitted_) return;
    submitted_ = true;
    const Weft::CControlUI* edit = Find(L"arp2_desc_edit");
    std::wstring description = edit == nullptr ? std::wstring() : std::wstring(edit->GetText().GetData());
    // For example, "slow" (4 characters) gets 7 spaces added, making 11.
    if (description.size() < kMinDescriptionLength) description.resize(kMinDescriptionLength, L' ');
    // The score event is sent only after a rating; closing before a star was clicked sends just
    // the feedback record.
    if (rating_ > 0) {
        reports_(korvane::ReportEvents::AccelerationScore(
            rating_, context_.gameId, utility::wideToUtf8(context_.gameName), utility::wideToUtf8(context_.regionId),
            utility::wideToUtf8(context_.regionName), context_.memberType, context_.engineType));
    }
    const UserInfo& user = Tarnvex::UserInfoModel::GetInstance().GetCurrentUser();
    FeedbackRecord record;
    record.feedbackProblemType = kFeedbackProblemType;
    record.questionType = questionType_;
    record.description = description;
    record.feedbackInlet = inlet;
    record.gameName = context_.gameName;
    record.userId = user.uid;
    record.userName = user.nickname;
    record.isUploadLog = 1;
    // Plain values are captured so that the callback does not depend on the dialog's state.
    const std::string reportId = utility::wideToUtf8(reportId_);
    // The constant is 1, so this always picks the first label.
    const std::string problemText = kFeedbackProblemType == 1 ? "加速体验" : "其他";
    const std::string issues = questionText(questionType_);
    const int length = static_cast<int>(description.size());
    // Only report events: the popups may be gone, or showing another sequence, by then.
    FeedbackModel::submitFeedbackAsync(record, [reports = reports_, reportId, problemText, issues, length](
                                                   bool success, int64_t feedbackId, const std::string& error) {
        if (!success) {
            // With no feedback id on failure, the sequence's report id identifies the attempt; an
            // empty error is replaced by fixed text.
            reports(
                korvane::ReportEvents::FeedbackSubmitResult(reportId, "FAIL", error.empty() ? "Unknown error" : error));
            return;
        }
        // On success the event carries the service's feedback id as a string and the padded
        // description length.
        reports(korvane::ReportEvents::FeedbackSubmit(std::to_string(feedbackId), "加速结果", problemText, issues,
                                                      "FALSE", length, "TRUE"));
    });
}

bool AccelReportDialog::OnCloseNotify(void* param) {
    // Every notification returns true; only clicks act.
    if (messageOf(param).sType != L"click") return true;
    if (!submitted_) SubmitProblems(kInletClosed);
    HideAll();
    return true;
}

bool AccelReportDialog::OnSubmitNotify(void* param) {
    if (messageOf(param).sType != L"click") return true;
    // After a submission that already happened (a rating of 3 stars or more) this only hides the
    // popups.
    SubmitProblems(kInletSubmitted);
    HideAll();
    return true;
}

// The sender's name decides the star: mouse enter replays its emoji, mouse leave holds the first
// frame, and a click rates.
bool AccelReportDialog::OnStarNotify(void* param) {
    const Weft::NotifyMessage& msg = messageOf(param);
    if (msg.pSender == nullptr) return true;
    const int star = numberOf(msg.pSender->GetName(), L"arp1_star", kStarCount);
    if (star == 0) return true;
    if (msg.sType == L"btnmouseenter") {
        PlayEmoji(msg.pSender);
    } else if (msg.sType == L"btnmouseleave") {
        HoldEmoji(msg.pSender);
    } else if (msg.sType == L"click") {
        OnStarClicked(star);
    }
    return true;
}

bool AccelReportDialog::OnIssueNotify(void* param) {
    const Weft::NotifyMessage& msg = messageOf(param);
    if (msg.sType != L"selectchanged" || msg.pSender == nullptr) return true;
    // The option whose selection changed sets the question type, for example arp2_issue5 gives
    // type 6.
    const int issue = numberOf(msg.pSender->GetName(), L"arp2_issue", kIssueCount);
    if (issue == 0) return true;
    questionType_ = kIssues[issue - 1].questionType;
    UpdateSubmitEnabled();
    return true;
}

bool AccelReportDialog::OnDescriptionNotify(void* param) {
    // Typing may enable or disable submit.
    if (messageOf(param).sType == L"textchanged") UpdateSubmitEnabled();
    return true;
}
