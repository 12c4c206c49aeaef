// The acceleration detail page: how the window follows the acceleration model, fills and
// clears the page, and offers the report after a stop the user asked for.
#include <algorithm>
#include <memory>
#include <string>

#include "app/main_frame/accel_detail_text.h"
#include "app/main_frame/kv_main_frame.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "app/main_frame/net_delay_wavform.h"
#include "app/main_frame/option_access.h"
#include "foundation/log/log.h"
#include "foundation/task/event_bus.h"
#include "foundation/task/main_thread.h"
#include "library/library_services.h"
#include "library/ui/game_item_views.h"
#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/image/picture_budget.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/animated_image_decorate.h"

namespace {

// Used when the game has no background URL or its download fails.
constexpr wchar_t kDefaultDetailBackground[] = L"img/accel_detail_bk.png";
// Payloads that OnMainFrameEvent matches exactly; any other payload is ignored.
constexpr wchar_t kShowAccelDetailEvent[] = L"ShowAccelDetailEvent";
constexpr wchar_t kStopAccelEvent[] = L"StopAccelEvent";
constexpr wchar_t kShowHotGameEvent[] = L"ShowHotGameEvent";
constexpr wchar_t kShowHomeEvent[] = L"ShowHomeEvent";
// The elapsed-time label is refreshed once per second while accelerating.
constexpr uint32_t kElapsedIntervalMs = 1000;
constexpr int kSyncIconSize = 16;
constexpr char kEngineTag[] = "TARNVEX_ENGINE";

void SetLabelText(Weft::CControlUI* control, const std::wstring& text) {
    // Text is written only to an existing control that exposes the Label interface; anything else
    // is skipped silently.
    if (control == nullptr || control->QueryInterfaceByName(L"Label") == nullptr) return;
    control->SetText(text.c_str());
}

}  // namespace

Weft::CControlUI* KvMainFrame::Find(const wchar_t* name) {
    return m_pm.FindSharedName(name);
}

// Caches the page's controls. Any of them may be null when absent or lacking the queried
// interface, and every user checks. InitAccelerationListeners calls this before registering, so
// handlers see the cached pointers.
void KvMainFrame::BindDetailControls() {
    Weft::CControlUI* wave = Find(L"delay_wave");
    delayWave_ = wave != nullptr ? static_cast<NetDelayWavformCtrl*>(wave->QueryInterfaceByName(L"NetDelayWavformCtrl"))
                                 : nullptr;
    latencyValue_ = Find(L"acc_latency_value");
    elapsedTime_ = Find(L"acc_elapsed_time");
    gameIcon_ = Find(L"game_icon");
    rightPart_ = Find(L"right_part");
    netAndRegion_ = Find(L"net_and_region");
    syncAccelContainer_ = Find(L"sync_accel_container");
    Weft::CControlUI* icons = Find(L"sync_accel_icons");
    syncAccelIcons_ = icons != nullptr
                          ? static_cast<Weft::CHorizontalLayoutUI*>(icons->QueryInterfaceByName(L"HorizontalLayout"))
                          : nullptr;
    localDelay_ = Find(L"local_delay");
}

void KvMainFrame::InitAccelerationListeners() {
    BindDetailControls();
    const CallbackLifetimeGate gate = lifetimeGate_;
    // Every listener is registered under kListenerName and enters the gate before touching the
    // window.
    acceleration_.AddNetStatListener(kListenerName, [this, gate](const GameInfo&, const NetSample& sample) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) OnNetStat(sample);
    });
    acceleration_.AddStartedListener(kListenerName, [this, gate](const GameInfo& game) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) OnAccelerationStarted(game);
    });
    acceleration_.AddStartFailedListener(kListenerName,
                                         [this, gate](const GameInfo& game, tarnvex::AccelError, const std::wstring&) {
                                             const CallbackLifetimeGate::Guard inside = gate.TryEnter();
                                             if (inside) OnAccelerationStartFailed(game);
                                         });
    acceleration_.AddStoppedListener(
        kListenerName, [this, gate](const GameInfo& game, tarnvex::AccelError reason, const std::wstring&, uint64_t,
                                    const AvgNetStats& averages) {
            const CallbackLifetimeGate::Guard inside = gate.TryEnter();
            if (inside) OnAccelerationStopped(game, reason, averages);
        });
    // The event bus delivers string payloads under kEventServerName; they are dispatched by
    // OnMainFrameEvent.
    EventBus::GetInstance().RegisterServer(kEventServerName, [this, gate](std::wstring payload) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) OnMainFrameEvent(std::move(payload));
    });
}

void KvMainFrame::OnAccelerationStarted(const GameInfo& game) {
    // Fills the page, restarts the gateway probe and shows the page before the elapsed timer
    // starts.
    UiUpdateGameInfo(game);
    StartGatewayProbe();
    ShowAccelDetailPage();
    Tarnvex::LibraryTimers& timers = services_->Timers();
    // The timer is stopped before it is started, so each start restarts it.
    timers.StopRepeating(detailTimer_);
    timers.StartRepeating(detailTimer_, kElapsedIntervalMs, [this, gate = lifetimeGate_] {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) UpdateElapsedTime();
    });
}

void KvMainFrame::OnAccelerationStartFailed(const GameInfo&) {
    // Also serves the stop path: it clears the page, detaches the probe, stops the timer and goes
    // back.
    ClearGameInfo();
    DetachGatewayProbe();
    services_->Timers().StopRepeating(detailTimer_);
    GoBack();
}

void KvMainFrame::OnAccelerationStopped(const GameInfo& game, tarnvex::AccelError reason, const AvgNetStats& averages) {
    OnAccelerationStartFailed(game);
    // Only a stop the user asked for offers the report; a region switch or any other reason does
    // not.
    if (reason == tarnvex::AccelError::UserStop) OfferAccelReport(game, averages);
}

void KvMainFrame::OfferAccelReport(const GameInfo& game, const AvgNetStats& averages) {
    const int32_t id = game.internalId;
    // Games with a positive id are offered the report at most once a day.
    if (id > 0 && services_->WasReportOfferedToday(id)) return;
    AccelReportContext report;
    report.gameName = game.detail.gameName;
    // With no samples, the average delay and loss are reported as 0.
    report.avgDelayMs = static_cast<int32_t>(averages.avgLatencyMs.value_or(0));
    report.avgLoss = averages.avgPacketLoss.value_or(0.0);
    report.gameId = game.detail.id;
    const RegionEntry region = acceleration_.GetCurrentRegion();
    report.regionId = region.regionId;
    report.regionName = region.regionName;
    report.memberType = services_->GetMemberState();
    report.engineType = kEngineTag;
    // A game without a server id is asked about every time.
    if (id > 0) services_->MarkReportOfferedToday(id);
    utility::postToMainThread([this, gate = lifetimeGate_, report] {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        // The dialog is skipped if exiting_ is set by the time the post runs.
        if (!inside || exiting_) return;
        MainFrameDialogs::Registered().ShowAccelReport(report);
    });
}

void KvMainFrame::UiUpdateGameInfo(const GameInfo& game) {
    const korvane::GameListPcVo& record = game.detail;
    SetLabelText(Find(L"acc_game_title"), record.gameName);
    SetLabelText(Find(L"acc_game_subtitle"), record.englishName);
    if (netAndRegion_ != nullptr) {
        const RegionEntry region = acceleration_.GetCurrentRegion();
        // This placeholder stays until the connection type is known, then ShowNetworkKind replaces
        // it.
        netAndRegion_->SetText((L"网络 智能匹配 - " + region.regionName).c_str());
        // An adapter enumeration: never on the UI thread.
        services_->Timers().Post([this, gate = lifetimeGate_, regionName = region.regionName] {
            int kind = 0;
            {
                // The guard covers only the GetConnectionType call and is released before posting
                // back.
                const CallbackLifetimeGate::Guard inside = gate.TryEnter();
                if (!inside) return;
                kind = services_->GetConnectionType();
            }
            utility::postToMainThread([this, gate, kind, regionName] {
                const CallbackLifetimeGate::Guard again = gate.TryEnter();
                if (again) ShowNetworkKind(kind, regionName);
            });
        });
    }
    if (syncAccelContainer_ != nullptr && syncAccelIcons_ != nullptr) {
        // The container width grows by 20 per icon, so 3 icons give 20 * 3 + 55 = 115. With no
        // icons the container is hidden and its width is left as it was.
        const int placed = Weft::BuildPlatformIcons(syncAccelIcons_, record.syncAcceleration, kSyncIconSize);
        syncAccelContainer_->SetVisible(placed > 0);
        if (placed > 0) syncAccelContainer_->SetFixedWidthRaw(20 * placed + 55);
    }
    if (gameIcon_ != nullptr) {
        if (record.icon.empty()) {
            gameIcon_->SetBkImage(L"");
        } else {
            // The true flag routes the answer to gameIcon_ and posterDownload_.
            StartDetailDownload(posterDownload_, record.icon, true);
        }
    }
    if (rightPart_ != nullptr) {
        if (record.pcBackgroundImg.empty()) {
            // With a URL, detailBackground_ keeps its current value until the download answers;
            // after ClearGameInfo that value is empty, so nothing is set yet.
            detailBackground_ = kDefaultDetailBackground;
        } else {
            StartDetailDownload(backgroundDownload_, record.pcBackgroundImg, false);
        }
        if (!detailBackground_.empty()) SetRightPartImage(detailBackground_);
    }
}

void KvMainFrame::ShowNetworkKind(int kind, const std::wstring& regionName) {
    // Kind 2 is reported as Wi-Fi; the label text comes from accel_detail.
    services_->SetReportNetworkWifi(kind == 2);
    if (netAndRegion_ != nullptr) netAndRegion_->SetText(accel_detail::NetworkAndRegion(kind, regionName).c_str());
}

void KvMainFrame::StartDetailDownload(uint64_t& slot, const std::wstring& url, bool poster) {
    // Any download already in this slot is cancelled first.
    if (slot != 0) services_->CancelDownload(slot);
    slot = 0;
    // The id is known only after the start returns; a cached answer may come first.
    auto cell = std::make_shared<uint64_t>(0);
    const uint64_t id = services_->StartDownload(url, [this, gate = lifetimeGate_, cell, url, poster](
                                                          bool ok, const std::wstring& path, const std::string& error) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (!inside) return;
        // The slot is read when the answer arrives, so a newer start for the same slot makes this
        // answer stale.
        OnDetailDownload(poster ? posterDownload_ : backgroundDownload_, *cell, poster, ok, path, url, error);
    });
    *cell = id;
    slot = id;
}

void KvMainFrame::OnDetailDownload(uint64_t& slot,
                                   uint64_t id,
                                   bool poster,
                                   bool ok,
                                   const std::wstring& path,
                                   const std::wstring& url,
                                   const std::string& error) {
    // Answers for a cleared or replaced slot are ignored.
    if (slot == 0 || slot != id) return;
    if (poster) {
        if (!ok) ULOG(L"KvMainFrame::UiUpdateGameInfo - failed to download poster %s: %S", url.c_str(), error.c_str());
        // "game_icon" is 120 x 160.
        if (ok) Weft::PictureBudget::Allow(path, 120, 160);
        if (gameIcon_ != nullptr) gameIcon_->SetBkImage(ok ? path.c_str() : L"");
        return;
    }
    if (!ok) {
        ULOG(L"KvMainFrame::UiUpdateGameInfo - failed to download background %s: %S", url.c_str(), error.c_str());
    }
    // A failed background download falls back to the default image.
    detailBackground_ = ok ? path : kDefaultDetailBackground;
    if (!detailBackground_.empty()) SetRightPartImage(detailBackground_);
}

void KvMainFrame::SetRightPartImage(const std::wstring& image) {
    if (rightPart_ != nullptr) rightPart_->SetBkImage(image.c_str());
}

void KvMainFrame::UpdateElapsedTime() {
    if (elapsedTime_ == nullptr) return;
    const int64_t seconds = acceleration_.GetElapsedSeconds();
    // A zero or negative count shows as 0 seconds.
    elapsedTime_->SetText(accel_detail::FormatElapsed(seconds > 0 ? static_cast<uint64_t>(seconds) : 0).c_str());
}

void KvMainFrame::OnNetStat(const NetSample& sample) {
    if (latencyValue_ != nullptr) latencyValue_->SetText(accel_detail::FormatLatency(sample.delayMs).c_str());
    // Each wave sample combines the engine sample with the last gateway probe result.
    if (delayWave_ != nullptr)
        delayWave_->AddSample(accel_detail::MakeDelaySample(sample, services_->GetLastProbeResult()));
}

// Resets what UiUpdateGameInfo filled in and stops the page's animations. Pending downloads are
// not cancelled here.
void KvMainFrame::ClearGameInfo() {
    SetLabelText(Find(L"acc_game_title"), L"");
    SetLabelText(Find(L"acc_game_subtitle"), L"");
    if (delayWave_ != nullptr) delayWave_->Clear();
    if (gameIcon_ != nullptr) gameIcon_->SetBkImage(L"");
    if (syncAccelIcons_ != nullptr) syncAccelIcons_->RemoveAll();
    if (syncAccelContainer_ != nullptr) syncAccelContainer_->SetVisible(false);
    detailBackground_.clear();
    SetRightPartImage(L"");
    for (const wchar_t* name : kDetailAnimations)
        Weft::CAnimatedImageDecorate::StopOnControl(Find(name));
}

void KvMainFrame::OnMainFrameEvent(std::wstring payload) {
    if (payload == kShowAccelDetailEvent) {
        ShowAccelDetailPage();
    } else if (payload == kStopAccelEvent) {
        ConfirmStopAcceleration();
    } else if (payload == kShowHotGameEvent) {
        // The hot-game event selects the recommended-games option.
        option_access::Select(Find(L"opt_recommend_game"));
    } else if (payload == kShowHomeEvent) {
        GoBack();
    }
}
