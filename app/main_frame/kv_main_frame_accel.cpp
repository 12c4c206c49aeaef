// The commands of the acceleration detail page: launching the accelerated game, stopping,
// switching region, the start type, and the gateway delay display.
#include <cwctype>
#include <memory>
#include <set>
#include <string>

#include "accel/engine/start_mode.h"
#include "app/main_frame/accel_detail_text.h"
#include "app/main_frame/kv_main_frame.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "dialogs/platform_selection_dialog.h"
#include "discovery/platforms/game_platform_launcher.h"
#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "library/library_services.h"
#include "toolkit/controls/basic/label.h"
#include "toolkit/core/control/control.h"

namespace {

constexpr int32_t kSteam = 1;
constexpr int32_t kStartThroughPlatform = 2;
constexpr int32_t kSupported = 1;
constexpr wchar_t kSteamRun[] = L"steam://run/";

// Mode values compared with StartModeDecision::mode; OnAccStartClick launches directly only for
// the last two, and any other mode opens the selection dialog.
constexpr int kAsk = 0;
constexpr int kThroughPlatform = 1;
constexpr int kThroughPath = 2;

// Indexed by platform code minus one, so codes 1 to 8 map in order, for example 1 to "Steam" and 8
// to "RockStar".
constexpr const wchar_t* kPlatformNames[] = {L"Steam", L"WeGame",  L"Epic",   L"Battlenet",
                                             L"EA",    L"UbiSoft", L"Purple", L"RockStar"};

const wchar_t* PlatformName(int32_t platform) {
    // The range check keeps the index inside the array: code 0 or 9 yields "Unknown" instead of
    // reading past either end.
    return platform >= 1 && platform <= 8 ? kPlatformNames[platform - 1] : L"Unknown";
}

bool AllDigits(const std::wstring& text) {
    if (text.empty()) return false;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
    }
    return true;
}

// A URL of the platform's own protocol, handed to the shell as one token.
bool IsPlatformUrl(int32_t platform, const std::wstring& url) {
    const wchar_t* protocol = GamePlatformLauncher::ProtocolName(platform);
    if (protocol == nullptr) return false;
    const std::wstring scheme = std::wstring(protocol) + L":";
    // Requiring the url to be longer than the scheme rejects a target that is only the scheme; the
    // prefix match ignores case, so "STEAM:" would match a protocol named "steam".
    if (url.size() <= scheme.size() || _wcsnicmp(url.c_str(), scheme.c_str(), scheme.size()) != 0) return false;
    for (wchar_t c : url) {
        // Every character is checked, not just the tail: a space, a control character or a quote
        // anywhere would split or end the single token.
        if (std::iswspace(c) || std::iswcntrl(c) || c == L'"' || c == L'\'') return false;
    }
    return true;
}

}  // namespace

// Keeps only entries that launch through a platform, name a nonzero platform, are marked
// supported, carry a game id and whose platform is installed; output follows the order of
// info.detail.startup.
std::vector<KvMainFrame::LaunchPlatform> KvMainFrame::BuildLaunchPlatforms(const GameInfo& info,
                                                                           MainFrameServices& services) {
    std::vector<LaunchPlatform> platforms;
    std::set<int32_t> seen;
    for (const korvane::PcStartupVo& entry : info.detail.startup) {
        if (entry.startupType != kStartThroughPlatform || entry.distributeType == 0 ||
            entry.supportedStart != kSupported || entry.distributeGameId.empty())
            continue;
        if (!services.IsPlatformInstalled(entry.distributeType)) continue;
        // A second entry for the same platform is dropped, so the first qualifying entry per
        // platform wins.
        if (!seen.insert(entry.distributeType).second) continue;
        platforms.push_back({entry.distributeType, PlatformName(entry.distributeType)});
    }
    return platforms;
}

bool KvMainFrame::IsValidLaunchPath(const std::wstring& path) {
    // Any file the user can reach, a share's included: opening it is the point.
    if (!PlatformSelectionDialog::HasLaunchExtension(path)) return false;
    // A missing path gives INVALID_FILE_ATTRIBUTES; a directory whose name ends in a launch
    // extension is still refused.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool KvMainFrame::IsAllowedLaunchTarget(const std::wstring& target, int32_t platform) {
    if (platform == 0) return IsValidLaunchPath(target);
    if (platform == kSteam) {
        const size_t prefix = std::char_traits<wchar_t>::length(kSteamRun);
        return target.compare(0, prefix, kSteamRun) == 0 && AllDigits(target.substr(prefix));
    }
    return IsPlatformUrl(platform, target);
}

// Every launch goes through here: an empty target and any target that fails the platform check are
// refused before ShellOpen, and the result is ShellOpen's own.
bool KvMainFrame::OpenLaunchTarget(const std::wstring& target, int32_t platform) {
    if (target.empty()) return false;
    if (!IsAllowedLaunchTarget(target, platform)) {
        ULOG(L"KvMainFrame::OpenLaunchTarget - refused launch target for platform %d: %s", platform, target.c_str());
        return false;
    }
    return services_->ShellOpen(target);
}

bool KvMainFrame::LaunchTarget(const std::wstring& path, int32_t platform, const GameInfo& info) {
    // The launch dialog answers a platform's own target, or under platform 0 a file picked by
    // hand: each is checked as the kind its platform names.
    if (!path.empty()) return OpenLaunchTarget(path, platform);
    // An empty path falls back to the game's stored platform data.
    return LaunchByPlatform(info, platform);
}

bool KvMainFrame::LaunchByPlatform(const GameInfo& info, int32_t platform) {
    // Platform 0 launches the game's own targetPath as a file.
    if (platform == 0) return OpenLaunchTarget(info.targetPath, 0);
    std::wstring id;
    for (const korvane::PcStartupVo& entry : info.detail.startup) {
        if (entry.distributeType == platform) {
            id = entry.distributeGameId;
            break;
        }
    }
    if (platform == kSteam) return OpenLaunchTarget(kSteamRun + id, kSteam);
    if (id.empty()) {
        ULOG(L"GameAccelerationModel::StartPlatformGameInternal: No gameId found for platform, platform=%d", platform);
        return false;
    }
    // For other platforms the stored game id is itself the launch URL and must pass IsPlatformUrl.
    return OpenLaunchTarget(id, platform);
}

void KvMainFrame::OnAccStartClick(Weft::NotifyMessage&) {
    // Launching proceeds only while IsBusy reports true.
    if (!acceleration_.IsBusy()) return;
    const GameInfo info = acceleration_.GetCurrentGame();
    // The callback lives in a shared_ptr and captures only a weak_ptr to itself, so it does not
    // keep itself alive. If lock() yields null, OnLaunchResult's retry prompt skips the selection
    // dialog.
    auto callback = std::make_shared<LaunchCallback>();
    std::weak_ptr<LaunchCallback> self = callback;
    *callback = [this, gate = lifetimeGate_, info, self](bool ok) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside) OnLaunchResult(ok, info, self.lock());
    };
    const std::vector<LaunchPlatform> platforms = BuildLaunchPlatforms(info, *services_);
    StartModeRequest request;
    GameStartType stored;
    // When no start type is stored, hasCached is false and both flags below stay false whatever
    // stored holds.
    request.hasCached = services_->GetStartType(info.detail.id, stored);
    request.cachedPlatform = stored.platform;
    request.cachedLink = stored.link;
    for (const LaunchPlatform& platform : platforms)
        request.availablePlatforms.push_back(platform.platform);
    const bool listed = std::find(request.availablePlatforms.begin(), request.availablePlatforms.end(),
                                  stored.platform) != request.availablePlatforms.end();
    // A cached platform is reused only if it is nonzero and still in the installed list. A cached
    // link is reused only under platform 0 and only if it still names an existing launch file.
    request.cachedPlatformAvailable = request.hasCached && stored.platform != 0 && listed;
    request.cachedLinkUsable = request.hasCached && stored.platform == 0 && IsValidLaunchPath(stored.link);
    const StartModeDecision choice = ResolveStartMode(request);
    if (choice.mode == kThroughPlatform) {
        (*callback)(LaunchByPlatform(info, choice.platform));
    } else if (choice.mode == kThroughPath) {
        (*callback)(LaunchTarget(choice.link, 0, info));
    } else {
        AskLaunchChoice(info, callback);
    }
}

// A cancelled dialog, or one answered after the window is gone, never calls the callback. A
// confirmed result calls it only if the shared function is non-empty.
void KvMainFrame::AskLaunchChoice(const GameInfo& info, const std::shared_ptr<LaunchCallback>& callback) {
    MainFrameDialogs::Registered().ShowPlatformSelection(
        info.detail, [this, gate = lifetimeGate_, info, callback](const PlatformSelectionResult& result) {
            const CallbackLifetimeGate::Guard inside = gate.TryEnter();
            if (!inside || !result.confirmed) return;
            const bool ok = LaunchTarget(result.launchPath, result.platformId, info);
            if (callback && *callback) (*callback)(ok);
        });
}

// On failure the prompt's OK reopens the selection dialog with the same callback, so a retry
// reports its own result again through here.
void KvMainFrame::OnLaunchResult(bool ok, const GameInfo& info, const std::shared_ptr<LaunchCallback>& callback) {
    if (!ok) {
        MainFrameDialogs::Registered().ShowMessageBox(
            {L"未找到游戏的启动路径", L"可直接从加速器外启动游戏，不影响加速效果，你也可以手动设置启动路径。",
             kPromptOkCancel, L"手动设置"},
            [this, gate = lifetimeGate_, info, callback](int32_t result) {
                const CallbackLifetimeGate::Guard inside = gate.TryEnter();
                if (inside && result == MainFrameDialogs::kOk && callback && *callback) AskLaunchChoice(info, callback);
            });
    }
    // The start is reported at once for both outcomes, before the failure prompt is answered.
    services_->ReportGameStart(info.detail, ok);
}

void KvMainFrame::OnAccStopClick(Weft::NotifyMessage&) {
    ConfirmStopAcceleration();
}

// Two steps: the confirmation, then the overlay. GoBack runs as the overlay's continuation and
// checks the gate again, since the overlay may close after the window is gone.
void KvMainFrame::ConfirmStopAcceleration() {
    MainFrameDialogs::Registered().ShowMessageBox(
        {L"确认停止", L"停止加速可能导致游戏重连，是否停止加速？", kPromptOkCancel, L""},
        [this, gate = lifetimeGate_](int32_t result) {
            const CallbackLifetimeGate::Guard inside = gate.TryEnter();
            if (!inside || result != MainFrameDialogs::kOk) return;
            ShowStopOverlay(tarnvex::AccelError::UserStop, tarnvex::kUserStopText, [this, gate] {
                const CallbackLifetimeGate::Guard again = gate.TryEnter();
                if (again) GoBack();
            });
        });
}

void KvMainFrame::ShowStopOverlay(tarnvex::AccelError reason,
                                  const std::wstring& text,
                                  std::function<void()> continuation) {
    Tarnvex::ActivationDialogs* dialogs = Tarnvex::LibraryServices::Registered().dialogs;
    // Without a registered dialog service the continuation is dropped, so neither GoBack nor a
    // region restart follows.
    if (dialogs == nullptr) {
        ULOG(L"no stop overlay registered: %s", text.c_str());
        return;
    }
    dialogs->ShowStopAccelOverlay(reason, text, std::move(continuation));
}

void KvMainFrame::OnAccCfgClick(Weft::NotifyMessage&) {
    // The region is captured before the dialog opens, so OnNodeSelected compares against the
    // region at that moment.
    const RegionEntry current = acceleration_.GetCurrentRegion();
    const GameInfo info = acceleration_.GetCurrentGame();
    Tarnvex::ActivationDialogs* dialogs = Tarnvex::LibraryServices::Registered().dialogs;
    if (dialogs == nullptr) {
        ULOG(L"no region dialog registered");
        return;
    }
    dialogs->ShowNodeSelection(info, current,
                               [this, gate = lifetimeGate_, current, info](bool ok, const RegionEntry& chosen) {
                                   const CallbackLifetimeGate::Guard inside = gate.TryEnter();
                                   if (inside) OnNodeSelected(ok, chosen, current, info);
                               });
}

void KvMainFrame::OnNodeSelected(bool ok, const RegionEntry& chosen, const RegionEntry& current, const GameInfo& info) {
    if (!ok) return;
    // The choice is saved even when nothing is accelerating or the region is unchanged.
    services_->SetGameRegion(info.detail.id, chosen);
    if (!acceleration_.IsBusy() || chosen.regionId == current.regionId) return;
    MainFrameDialogs::Registered().ShowMessageBox(
        {L"确认切换", L"更换区服将会中断现有加速，可能导致游戏重连，是否确认切换？", kPromptOkCancel, L""},
        [this, gate = lifetimeGate_, chosen, info](int32_t result) {
            const CallbackLifetimeGate::Guard inside = gate.TryEnter();
            if (!inside || result != MainFrameDialogs::kOk) return;
            ShowStopOverlay(tarnvex::AccelError::SwitchRegion, tarnvex::kSwitchNodeText, [this, gate, chosen, info] {
                const CallbackLifetimeGate::Guard again = gate.TryEnter();
                // The restart passes empty values for the remaining four arguments.
                if (again) acceleration_.StartAcceleration(info.gameId, info, chosen, {}, {}, {}, {});
            });
        });
}

void KvMainFrame::OnStartTypeClick(Weft::NotifyMessage&) {
    // A null callback means the selection is not acted on here.
    MainFrameDialogs::Registered().ShowPlatformSelection(acceleration_.GetCurrentGame().detail, nullptr);
}

void KvMainFrame::StartGatewayProbe() {
    // Clearing first leaves exactly one probe callback from this window. Results are posted to the
    // main thread, and the gate is checked both before posting and when the post runs.
    services_->SetGatewayProbeCallback(nullptr);
    services_->SetGatewayProbeCallback([this, gate = lifetimeGate_](const tarnvex::ProbeResult& result) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (!inside) return;
        utility::postToMainThread([this, gate, result] {
            const CallbackLifetimeGate::Guard again = gate.TryEnter();
            if (again) ShowGatewayDelay(result);
        });
    });
}

void KvMainFrame::DetachGatewayProbe() {
    services_->SetGatewayProbeCallback(nullptr);
}

void KvMainFrame::ShowGatewayDelay(const tarnvex::ProbeResult& result) {
    // The text is set even if the control lacks a Label interface; only the colour needs that
    // interface.
    if (localDelay_ == nullptr) return;
    const accel_detail::GatewayDelay shown = accel_detail::FormatGatewayDelay(result);
    localDelay_->SetText(shown.text.c_str());
    if (auto* label = static_cast<Weft::CLabelUI*>(localDelay_->QueryInterfaceByName(L"Label"))) {
        label->SetTextColor(shown.argb);
    }
}
