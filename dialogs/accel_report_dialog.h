#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/task/main_thread.h"
#include "services/telemetry/report_events.h"

namespace Weft {
class CControlUI;
class CWindowManagerUI;
}  // namespace Weft

// One finished acceleration, as the main window's stop listener fills it.
struct AccelReportContext {
    std::wstring gameName;
    // The acceleration's averages: 0 when none was measured; the loss in percent.
    int32_t avgDelayMs = 0;
    double avgLoss = 0.0;
    int gameId = 0;
    std::wstring regionId;
    std::wstring regionName;
    int memberType = 0;
    std::string engineType = "TARNVEX_ENGINE";
};

// The countdown's 16 ms timer and the two short pauses of a sequence; tests step them.
class AccelReportTimers {
public:
    virtual ~AccelReportTimers() = default;
    // Repeating ticks on the UI thread until CancelTicks; a new start replaces the old.
    virtual void StartTicks(uint32_t intervalMs, std::function<void()> tick) = 0;
    virtual void CancelTicks() = 0;
    // Runs the task once on the UI thread after the delay.
    virtual void RunLater(uint32_t delayMs, std::function<void()> task) = 0;

    // The foundation's UI-thread timer and the thread pool's delayed calls.
    static std::unique_ptr<AccelReportTimers> CreateDefault();
};

// The rating popup shown after a stop the user asked for, and the problem popup after a
// poor rating: two floating layers of the main window's own skin ("accel_report_popup1",
// "accel_report_popup2"), each closing by itself after five seconds of unhovered time.
// Every sequence ends in exactly one feedback submission. UI thread only.
class AccelReportDialog {
public:
    static constexpr int kCountdownMs = 5000;
    static constexpr uint32_t kTickMs = 16;
    // From a rating to the thanks panel or the problem popup.
    static constexpr uint32_t kAfterRatingMs = 100;

    // Where the telemetry events of a sequence go; any thread.
    using ReportSink = std::function<void(const korvane::ReportEvents::BuiltEvent& event)>;

    // The program's popups. They live until the process ends by design: the main window's
    // posted stop listener reaches them at any time.
    static AccelReportDialog& GetInstance();

    // Without a sink the events are queued with the program's report helper.
    explicit AccelReportDialog(std::unique_ptr<AccelReportTimers> timers = AccelReportTimers::CreateDefault(),
                               ReportSink reports = nullptr);
    AccelReportDialog(const AccelReportDialog&) = delete;
    AccelReportDialog& operator=(const AccelReportDialog&) = delete;

    // Binds the popups' controls in the main window; only the first call has an effect.
    void Init(Weft::CWindowManagerUI* manager);
    // Starts a sequence, ending one that runs without submitting it.
    void ShowPopup1(const AccelReportContext& context);
    // Hides both popups and ends the sequence without submitting; page switches call it.
    void HideAll();
    bool IsShowing() const;
    // Client coordinates of the main window.
    void OnMouseMove(int x, int y);
    void OnLayoutChanged();

private:
    struct Bar {
        Weft::CControlUI* background = nullptr;
        Weft::CControlUI* foreground = nullptr;
    };

    Weft::CControlUI* Find(const wchar_t* name) const;
    Weft::CControlUI* PopupOf(int kind) const;
    bool IsPopupVisible(Weft::CControlUI* popup) const;
    bool IsOver(Weft::CControlUI* popup, int x, int y) const;
    Bar BarOf(int kind) const;

    void StartCountdown(int kind);
    void StopCountdown();
    void ResumeTicks();
    void UpdateCountdownBar();
    void OnCountdownTick();
    void OnStarClicked(int star);
    void ContinueAfterRating(int star);
    void UpdateSubmitEnabled();
    void SubmitProblems(int inlet);
    // Posted steps of an ended sequence do nothing.
    void RunInSequence(uint32_t delayMs, std::function<void()> step);
    void GiveStarImages(int keptStar);

    // The stars' pictures (accel_report_dialog_stars.cpp): the emoji from its first frame,
    // its first frame held, and the press pulse with what follows it.
    static void PlayEmoji(Weft::CControlUI* star);
    static void HoldEmoji(Weft::CControlUI* star);
    static void PressStar(Weft::CControlUI* star, std::function<void()> then);

    bool OnCloseNotify(void* param);
    bool OnSubmitNotify(void* param);
    bool OnStarNotify(void* param);
    bool OnIssueNotify(void* param);
    bool OnDescriptionNotify(void* param);

    std::unique_ptr<AccelReportTimers> timers_;
    ReportSink reports_;
    Weft::CWindowManagerUI* manager_ = nullptr;
    bool initialised_ = false;
    AccelReportContext context_;
    int rating_ = 0;
    int questionType_ = 0;
    bool submitted_ = false;
    std::wstring reportId_;
    bool hovered1_ = false;
    bool hovered2_ = false;
    bool ticking_ = false;
    int remainingMs_ = 0;
    int activeCountdown_ = 0;
    Bar bar_;
    uint64_t sequence_ = 0;
};
