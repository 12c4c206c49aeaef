/*
 * Builds one game tile from four view layers made from skin layouts when the tile joins a window,
 * and picks which layer shows from the acceleration state and from whether the mouse is over the
 * cover. RefreshAccelState maps the model's state to a view state. SetViewState runs a one-second
 * timer that refreshes the elapsed time and the latency only while accelerating. Clicks from every
 * layer come to OnItemNotify, which calls the click, detail or toolbar callbacks, or asks before
 * stopping. Callbacks that can outlive the tile check a weak reference, which Delete expires.
 */
#include "library/ui/game_item_ui.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "foundation/files/handle_io.h"
#include "foundation/files/open_to_read.h"
#include "foundation/log/log.h"
#include "library/prompt_handler.h"
#include "library/ui/tile_decorates.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/image/picture_budget.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

constexpr int kNormalWidth = 230, kNormalHeight = 374;
constexpr int kCompactWidth = 168, kCompactHeight = 324;
// The overlays cover the cover image, not the name below it.
constexpr int kNormalOverlayHeight = 340, kCompactOverlayHeight = 254;
constexpr int kPlatformIconSize = 12;
constexpr uint32_t kElapsedIntervalMs = 1000;

// The first bytes of the image formats the cover may be in: anything else in the
// cache is a broken or foreign file and is downloaded again. The cache lies in the data
// folder, so it is read past no link, as every file there is; a cover that its downloader
// is still moving into place is waited for.
bool HasImageSignature(const std::wstring& path) {
    // A missing or unreadable file counts as no image, so the cover is downloaded. Each test below
    // first checks that enough bytes were read.
    const utility::UniqueHandle file = utility::ufile::openToRead(path);
    std::string bytes;
    if (!file || !utility::ufile::readUpTo(file.get(), 16, bytes)) return false;
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t read = bytes.size();
    if (read >= 2 && head[0] == 'B' && head[1] == 'M') return true;
    if (read >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return true;
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (read >= 8 && memcmp(head, kPng, 8) == 0) return true;
    return read >= 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WEBP", 4) == 0;
}

std::wstring Decimal(int64_t value) {
    return std::to_wstring(value);
}

}  // namespace

// Registers the path with the picture budget at the normal tile's cover size of 230 by 340, before
// each cover is set.
void AllowCoverPicture(const std::wstring& path) {
    PictureBudget::Allow(path, kNormalWidth, kNormalOverlayHeight);
}

// For example, a server id of 42 gives game_item_42. With no ids, a game id of "a.b c" gives
// game_item_a_b_c.
std::wstring MakeItemName(const GameInfo& game) {
    if (game.detail.id > 0) return L"game_item_" + Decimal(game.detail.id);
    if (game.internalId > 0) return L"game_item_" + Decimal(game.internalId);
    if (game.gameId.empty()) return L"";
    std::wstring id = game.gameId;
    for (wchar_t& c : id) {
        const bool kept =
            (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L'-';
        if (!kept) c = L'_';
    }
    return L"game_item_" + id;
}

// The tile starts at the normal size of 230 by 374, and SetCompact switches it to 168 by 324.
CGameItemUI::CGameItemUI(GameTileServices& services, GameAcceleration& acceleration)
    : services_(services), acceleration_(acceleration) {
    SetFixedWidthRaw(kNormalWidth);
    SetFixedHeightRaw(kNormalHeight);
    CContainerUI::SetMouseEnabled(true);
    SetEnabled(true);
}

// Stops the elapsed timer and any cover download still running. After Delete the download id is
// already zero, so the download is not cancelled twice.
CGameItemUI::~CGameItemUI() {
    utility::CancelMainThreadTasks(elapsedTimer_);
    if (coverRequestId_ != 0) services_.CancelDownload(coverRequestId_);
}

// Resetting alive_ expires every weak copy held by the timer, the stop prompt and the download, so
// any of them that still fires leaves the tile alone.
void CGameItemUI::Delete() {
    if (coverRequestId_ != 0) {
        services_.CancelDownload(coverRequestId_);
        coverRequestId_ = 0;
    }
    alive_.reset();
    CContainerUI::Delete();
}

const wchar_t* CGameItemUI::GetControlClass() const {
    return L"GameItem";
}

void* CGameItemUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"GameItem") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

void CGameItemUI::SetInfo(const GameInfo& game) {
    game_ = game;
    UpdateControlNames();
}

// For example, with server id 42 the cover is named game_item_42_main and the pin
// game_item_42_pin. Parts not yet built are skipped, and DoInit calls this again once the views
// exist.
void CGameItemUI::UpdateControlNames() {
    const std::wstring name = MakeItemName(game_);
    if (name.empty()) return;
    SetName(name.c_str());
    const std::pair<CControlUI*, const wchar_t*> parts[] = {{baseInfo_.GetCover(), L"_main"},
                                                            {toolbar_.background, L"_accelerate"},
                                                            {toolbar_.accelerate, L"_region_accelerate"},
                                                            {toolbar_.pin, L"_pin"},
                                                            {toolbar_.remove, L"_remove"},
                                                            {detail_.detail, L"_detail"},
                                                            {detail_.stop, L"_stop"}};
    for (const auto& [control, suffix] : parts)
        if (control != nullptr) control->SetName((name + suffix).c_str());
}

// Only the fixed size changes here. The views read compact_ when DoInit creates them and are not
// rebuilt by this call.
void CGameItemUI::SetCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    SetFixedWidthRaw(compact ? kCompactWidth : kNormalWidth);
    SetFixedHeightRaw(compact ? kCompactHeight : kNormalHeight);
}

void CGameItemUI::SetFixedSize(int32_t width, int32_t height) {
    SetFixedWidthRaw(width);
    SetFixedHeightRaw(height);
}

void CGameItemUI::HideToolbarPart(const std::wstring& name) {
    if (name == L"toolbar")
        toolbar_.HideToolbarButtons();
    else if (name == L"pinBtnLayout")
        toolbar_.HidePinButton();
}

void CGameItemUI::SetPos(RECT rect, bool needInvalidate) {
    CContainerUI::SetPos(rect, needInvalidate);
    LayoutViews(needInvalidate);
}

// The base layer spans the tile's full height, while the toolbar, detail and ring layers stop at
// the overlay height. Both heights are in layout units scaled for the DPI.
void CGameItemUI::LayoutViews(bool needInvalidate) {
    const RECT r = GetPos();
    RECT base = r;
    base.bottom = r.top + ScaleValue(compact_ ? kCompactHeight : kNormalHeight);
    RECT overlay = r;
    overlay.bottom = r.top + ScaleValue(compact_ ? kCompactOverlayHeight : kNormalOverlayHeight);
    baseInfo_.SetPos(base, needInvalidate);
    toolbar_.SetPos(overlay, needInvalidate);
    detail_.SetPos(overlay, needInvalidate);
    anim_.SetPos(overlay, needInvalidate);
}

// `&& all` comes after the call so that each Create runs even after one has failed, and a single
// failure discards all four views.
void CGameItemUI::DoInit() {
    CContainerUI::DoInit();
    manager_ = GetManager();
    if (manager_ != nullptr) {
        ViewWrapper* const views[] = {&baseInfo_, &toolbar_, &anim_, &detail_};
        bool all = true;
        for (ViewWrapper* view : views)
            all = view->Create(manager_, compact_) && all;
        if (all) {
            for (ViewWrapper* view : views)
                CContainerUI::Add(view->GetRoot());
            UpdateControlNames();
        } else {
            DiscardViews();
        }
    }
    // The hooks and the tile's own handler are set even with no window. After a discard, only the
    // tile's own handler is left, because the null view controls are skipped.
    HookViewEvents();
    OnNotify += CDelegate<CGameItemUI, CGameItemUI>(this, &CGameItemUI::OnItemNotify);
    baseInfo_.SetGameInfo(game_);
    RefreshAccelState();
    LoadCover();
    // Only startup entries with a nonzero distribution type give platform ids.
    std::vector<int32_t> ids;
    for (const korvane::PcStartupVo& entry : game_.detail.startup)
        if (entry.distributeType != 0) ids.push_back(entry.distributeType);
    if (CHorizontalLayoutUI* strip = baseInfo_.GetStrip()) {
        // For example, with 3 icons the strip sits at (4, 230) and is 52 wide and 20 high.
        const int count = BuildPlatformIcons(strip, ids, kPlatformIconSize);
        // In layout units: the strip scales its place and size with the DPI itself.
        const RECT place = {4, 230, 8 + 16 * count, 250};
        strip->SetFixedXY(SIZE{place.left, place.top});
        strip->SetFixedWidthRaw(place.right - place.left);
        strip->SetFixedHeightRaw(place.bottom - place.top);
    } else {
        baseInfo_.SetPlatformIds(ids);
    }
    const RECT r = GetPos();
    // The views are laid out only when the tile already has a non-empty position; otherwise the
    // next SetPos does it.
    if (r.right > r.left && r.bottom > r.top) LayoutViews(false);
    RefreshAccelState();
}

void CGameItemUI::DiscardViews() {
    ViewWrapper* const views[] = {&baseInfo_, &toolbar_, &anim_, &detail_};
    for (ViewWrapper* view : views)
        if (view->GetRoot() != nullptr) view->GetRoot()->Delete();
    // Every view pointed into the roots just deleted: each starts again with nothing found.
    baseInfo_ = BaseInfoView();
    toolbar_ = AccelToolbarView();
    anim_ = AccelAnimView();
    detail_ = AccelDetailView();
}

void CGameItemUI::HookViewEvents() {
    CControlUI* const controls[] = {toolbar_.GetRoot(),  toolbar_.toolbar, toolbar_.strip,
                                    toolbar_.accelerate, toolbar_.pin,     toolbar_.remove,
                                    toolbar_.background, detail_.detail,   detail_.stop};
    for (CControlUI* control : controls)
        if (control != nullptr)
            control->OnNotify += CDelegate<CGameItemUI, CGameItemUI>(this, &CGameItemUI::OnItemNotify);
}

// Hover shows only over an idle game, so starting and accelerating win over the mouse. Any other
// state shows as idle.
void CGameItemUI::RefreshAccelState() {
    CHECK_ON_MAIN_THREAD();
    switch (acceleration_.GetAccelState(game_)) {
        case AccelState::Starting:
            SetViewState(ViewState::Starting);
            break;
        case AccelState::Accelerating:
            SetViewState(ViewState::Accelerating);
            break;
        case AccelState::Idle:
            SetViewState(hovered_ ? ViewState::Hover : ViewState::Idle);
            break;
        default:
            SetViewState(ViewState::Idle);
            break;
    }
}

// Setting the same state again only applies the layers again, so a running timer keeps going.
// Leaving Accelerating stops the timer. Entering it fills in the text at once instead of after the
// first second.
void CGameItemUI::SetViewState(ViewState state) {
    if (state == viewState_) {
        ApplyLayers(state);
        return;
    }
    if (viewState_ == ViewState::Accelerating) utility::CancelMainThreadTasks(elapsedTimer_);
    if (state == ViewState::Accelerating) {
        std::weak_ptr<bool> alive = alive_;
        utility::StartMainThreadTimer(elapsedTimer_, kElapsedIntervalMs, [this, alive] {
            if (!alive.expired()) UpdateElapsed();
        });
        UpdateElapsed();
    }
    viewState_ = state;
    ApplyLayers(state);
    Invalidate();
}

void CGameItemUI::ApplyLayers(ViewState state) {
    toolbar_.SetVisible(state == ViewState::Hover);
    anim_.SetVisible(state == ViewState::Starting);
    detail_.SetVisible(state == ViewState::Accelerating);
    ApplyHoverZoom(state);
}

void CGameItemUI::ApplyHoverZoom(ViewState state) {
    HoverZoom(baseInfo_.GetCover(), state == ViewState::Hover);
}

// For example, 3725 seconds shows 01:02:05, and a negative count shows 00:00:00. Hours are not
// wrapped at 24.
void CGameItemUI::UpdateElapsed() {
    if (acceleration_.GetAccelState(game_) != AccelState::Accelerating) return;
    const int64_t elapsed = acceleration_.GetElapsedSeconds();
    const uint64_t secs = elapsed > 0 ? static_cast<uint64_t>(elapsed) : 0;
    if (detail_.elapsed != nullptr) {
        wchar_t text[64];
        swprintf(text, 64, L"%02llu:%02llu:%02llu", static_cast<unsigned long long>(secs / 3600),
                 static_cast<unsigned long long>((secs % 3600) / 60), static_cast<unsigned long long>(secs % 60));
        detail_.elapsed->SetText(text);
    }
    // Nothing was measured yet, or the probe failed: no number at all.
    if (detail_.latency != nullptr) detail_.latency->SetText(lastDelay_ < 0 ? L"--" : Decimal(lastDelay_).c_str());
}

// The delay is kept so the timer's refresh shows it again. A negative value shows two dashes, and
// the whole window is repainted.
void CGameItemUI::SetNetDelay(int32_t delayMs) {
    lastDelay_ = delayMs;
    detail_.latencyValue = delayMs;
    if (detail_.latency != nullptr) detail_.latency->SetText(delayMs < 0 ? L"--" : Decimal(delayMs).c_str());
    if (manager_ != nullptr) manager_->InvalidateAll();
}

bool CGameItemUI::OverCover(POINT point) const {
    const CButtonUI* cover = baseInfo_.GetCover();
    if (cover == nullptr) return false;
    const RECT rect = cover->GetPos();
    return ::PtInRect(&rect, point) != FALSE;
}

// Enter counts only when its point is over the cover. Leave keeps the hover while its point is
// still over the cover. Both events are consumed.
void CGameItemUI::DoEvent(ControlEvent& event) {
    if (event.Type == kEventMouseEnter) {
        const bool over = OverCover(event.ptMouse);
        if (over != hovered_) {
            hovered_ = over;
            RefreshAccelState();
        }
        return;
    }
    if (event.Type == kEventMouseLeave) {
        if (!OverCover(event.ptMouse)) {
            hovered_ = false;
            RefreshAccelState();
        }
        return;
    }
    CContainerUI::DoEvent(event);
}

bool CGameItemUI::OnItemNotify(void* param) {
    auto* message = static_cast<NotifyMessage*>(param);
    if (message == nullptr) return false;
    if (message->sType != L"click") return true;
    CControlUI* sender = message->pSender;
    const std::wstring name = sender != nullptr ? sender->GetName().GetData() : L"";
    // Matches the sender by the pointer kept in a view, or by the name the skin gave it.
    auto is = [&](const CControlUI* kept, const wchar_t* skinName) {
        return (kept != nullptr && sender == kept) || name == skinName;
    };
    // Before the click callback runs, the game's details are replaced by the supported-list record
    // when that record has a positive id. With no callback, the click falls through to the checks
    // below, which it does not match.
    if (is(toolbar_.background, L"accelBg") || is(toolbar_.toolbar, L"toolbar") || is(toolbar_.strip, L"accel_strip")) {
        const korvane::GameListPcVo record = acceleration_.FindSupportedGame(game_);
        if (record.id > 0) game_.detail = record;
        if (clickCallback_) {
            clickCallback_(game_);
            RefreshAccelState();
            return true;
        }
    }
    if (is(detail_.detail, L"detailBtn")) {
        if (detailCallback_) detailCallback_(game_);
    } else if (is(detail_.stop, L"stopBtn")) {
        AskStop();
    } else if (is(toolbar_.accelerate, L"accelerateBtn")) {
        if (toolbarCallback_) toolbarCallback_(game_, Tarnvex::kToolbarAccelerate);
    } else if (is(toolbar_.pin, L"pinBtn")) {
        if (toolbarCallback_) toolbarCallback_(game_, Tarnvex::kToolbarPin);
    } else if (is(toolbar_.remove, L"removeBtn")) {
        if (toolbarCallback_) toolbarCallback_(game_, Tarnvex::kToolbarRemove);
    }
    return true;
}

// Does nothing without a prompt handler. Any result other than confirm leaves acceleration
// running.
void CGameItemUI::AskStop() {
    const PromptHandler prompt = GetPromptHandler();
    if (!prompt) return;
    GameTileServices* services = &services_;
    std::weak_ptr<bool> alive = alive_;
    prompt(L"确认停止", L"停止加速可能导致游戏重连，是否停止加速？", kPromptOkCancel,
           [this, services, alive](PromptResult result) {
               if (result != kPromptConfirm) return;
               // The user asked to stop: that holds even when a rebuild took the tile away;
               // only the tile's own refresh needs the tile.
               services->ShowStopOverlay(tarnvex::AccelError::UserStop, tarnvex::kUserStopText, [this, alive] {
                   if (!alive.expired()) RefreshAccelState();
               });
           });
}

// A new load always cancels the one in flight. An empty icon URL leaves the cover as it is.
void CGameItemUI::LoadCover() {
    if (coverRequestId_ != 0) {
        services_.CancelDownload(coverRequestId_);
        coverRequestId_ = 0;
    }
    const std::wstring& url = game_.detail.icon;
    if (url.empty()) return;
    const std::wstring path = services_.CachedCoverPath(url);
    if (HasImageSignature(path)) {
        AllowCoverPicture(path);
        baseInfo_.SetCover(path);
        return;
    }
    // The callback exists before StartDownload returns its id, so the id reaches the callback
    // through this shared cell. A completion for an older request finds a different current id and
    // is ignored.
    auto requestCell = std::make_shared<uint64_t>(0);
    std::weak_ptr<bool> alive = alive_;
    coverRequestId_ = services_.StartDownload(
        url, [this, alive, requestCell](bool ok, const std::wstring& file, const std::string& /*error*/) {
            if (alive.expired() || coverRequestId_ == 0 || coverRequestId_ != *requestCell || !ok) return;
            coverRequestId_ = 0;
            AllowCoverPicture(file);
            baseInfo_.SetCover(file);
        });
    *requestCell = coverRequestId_;
}

}  // namespace Weft
