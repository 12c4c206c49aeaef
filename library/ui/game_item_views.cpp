/*
 * Builds the layers of a game tile from skin files and keeps plain pointers to their named
 * controls. ViewWrapper::Build loads a template and records the root and window manager, and every
 * later Find goes through that pair, so lookups return null until a Create succeeds. BaseInfoView
 * and AccelToolbarView store covers, platform ids and hide requests made before Create and apply
 * them once the controls exist. The detail and animation views tie their visibility to an animated
 * border and a turning ring. BuildPlatformIcons rebuilds a horizontal strip from scratch on each
 * call.
 */
#include "library/ui/game_item_views.h"

#include "foundation/log/log.h"
#include "library/ui/accel_animation.h"
#include "library/ui/tile_decorates.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/core/skin/custom_control_factory.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Width in pixels of the spacer control put between neighbouring icons, never before the first
// one.
constexpr int kIconGap = 4;

// Lets callers show or hide controls that a skin may lack without a null check at each call site.
void SetVisibleIf(CControlUI* control, bool visible) {
    if (control != nullptr) control->SetVisible(visible);
}

}  // namespace

// Unknown ids map to an empty path, which BuildPlatformIcons takes as a reason to skip the id
// instead of adding a blank icon.
std::wstring GetPlatformIconPath(int32_t platform) {
    switch (platform) {
        case 1:
            return L"img/icon_steam.png";
        case 2:
            return L"img/icon_wegame.png";
        case 3:
            return L"img/icon_epic.png";
        case 4:
            return L"img/icon_battlenet.png";
        case 5:
            return L"img/icon_ea.png";
        case 6:
            return L"img/icon_ubisoft.png";
        case 7:
            return L"img/icon_purple.png";
        case 8:
            return L"img/icon_rockstar.png";
        case 9:
            return L"img/icon_xbox.png";
        case 100:
            return L"img/icon_twitch.png";
        case 101:
            return L"img/icon_discord.png";
        case 104:
            return L"img/icon_browser.png";
        default:
            return L"";
    }
}

// Works in two passes: zero ids are dropped first, so the strip's visibility depends only on
// nonzero ids, and then each id with a known image gets an icon. Example: ids {0, 1, 50, 2} keep
// {1, 50, 2} and the strip is shown; 50 has no image, so two icons with one gap between them are
// added and 2 is returned. A kept list of only unknown ids leaves the strip visible but empty and
// returns 0.
int BuildPlatformIcons(CHorizontalLayoutUI* strip, const std::vector<int32_t>& ids, int size) {
    if (strip == nullptr) return 0;
    std::vector<int32_t> kept;
    for (int32_t id : ids)
        if (id != 0) kept.push_back(id);
    // Old children are removed before either branch, so every call replaces whatever an earlier
    // call built.
    strip->RemoveAll();
    if (kept.empty()) {
        strip->SetVisible(false);
        return 0;
    }
    strip->SetVisible(true);
    int count = 0;
    for (int32_t id : kept) {
        const std::wstring image = GetPlatformIconPath(id);
        if (image.empty()) continue;
        // The gap is keyed on icons actually added, not on the loop position, so skipped ids never
        // leave doubled or leading gaps.
        if (count > 0) {
            auto* gap = new CControlUI();
            gap->SetFixedWidthRaw(kIconGap);
            strip->Add(gap);
        }
        auto* icon = new CControlUI();
        icon->SetBkImage(image.c_str());
        icon->SetFixedWidthRaw(size);
        icon->SetFixedHeightRaw(size);
        strip->Add(icon);
        ++count;
    }
    return count;
}

// The helper is passed only when customControls is set. The root and manager are stored only after
// every check passes, so a failed Build leaves any earlier root and manager as they were.
CControlUI* ViewWrapper::Build(CWindowManagerUI* manager, const wchar_t* file, bool needVertical, bool customControls) {
    if (manager == nullptr) return nullptr;
    CreateControlHelper helper;
    CLayoutBuilder builder;
    CControlUI* root = builder.CreateFromTemplate(file, customControls ? &helper : nullptr, manager);
    if (root == nullptr) {
        ULOG(L"Cannot build %s", file);
        return nullptr;
    }
    if (needVertical && root->QueryInterfaceByName(L"VerticalLayout") == nullptr) {
        ULOG(L"The root of %s is no vertical layout", file);
        // A root of the wrong type is deleted here, since nothing else holds it yet.
        root->Delete();
        return nullptr;
    }
    manager_ = manager;
    root_ = root;
    return root;
}

void ViewWrapper::SetPos(RECT rect, bool needInvalidate) {
    if (root_ != nullptr) root_->SetPos(rect, needInvalidate);
}

void ViewWrapper::SetVisible(bool visible) {
    SetVisibleIf(root_, visible);
}

// Searches below this view's root through the manager; before a successful Build either pointer is
// null and the result is null.
CControlUI* ViewWrapper::Find(const wchar_t* name) const {
    return root_ != nullptr && manager_ != nullptr ? manager_->FindSubControlByName(root_, name) : nullptr;
}

CButtonUI* ViewWrapper::FindButton(const wchar_t* name) const {
    CControlUI* control = Find(name);
    // Null both for a missing name and for a control whose interface query for "Button" returns
    // null.
    return control != nullptr ? static_cast<CButtonUI*>(control->QueryInterfaceByName(L"Button")) : nullptr;
}

// The compact flag picks the skin file and also which optional parts are looked up: the
// description and the platform strip exist only in the compact variant. A cover or platform ids
// set before Create are applied after the lookups, so callers may set them in either order.
bool BaseInfoView::Create(CWindowManagerUI* manager, bool compact) {
    compact_ = compact;
    if (Build(manager, compact ? L"gameitem_bk_min.xml" : L"gameitem_bk.xml", true, false) == nullptr) return false;
    name_ = Find(L"lblgamename");
    description_ = compact ? Find(L"lblgamedesc") : nullptr;
    cover_ = FindButton(L"bkImage");
    free_ = Find(L"free_status");
    platform_ = Find(L"platform_icon");
    if (compact) {
        CControlUI* strip = Find(L"sync_accel_area");
        strip_ = strip != nullptr ? static_cast<CHorizontalLayoutUI*>(strip->QueryInterfaceByName(L"HorizontalLayout"))
                                  : nullptr;
    }
    // Unlike the three overlay views, which start hidden, the base layer starts visible.
    root_->SetVisible(true);
    if (!pendingCover_.empty() && cover_ != nullptr) cover_->SetBkImage(pendingCover_.c_str());
    // Pending ids are applied once and then cleared; a non-compact view has no strip, so its ids
    // stay pending.
    if (idsPending_ && strip_ != nullptr) {
        BuildPlatformIcons(strip_, pendingIds_, 12);
        idsPending_ = false;
    }
    return true;
}

void BaseInfoView::SetGameInfo(const GameInfo& game) {
    // A game known only on this machine has no server record to name it.
    const bool localOnly = game.detail.id < 1;
    // Example: a detail id of 0 shows the link name and the target display name; an id of 5 shows
    // the server's game name and English name.
    const std::wstring& name = localOnly ? game.linkName : game.detail.gameName;
    const std::wstring& description = localOnly ? game.targetDisplayName : game.detail.englishName;
    if (name_ != nullptr) name_->SetText(name.c_str());
    if (description_ != nullptr) description_->SetText(description.c_str());
    // Only statuses 3 and 2 set an image, the compact variant using the smaller file; any other
    // value leaves the badge's background as it is.
    if (free_ != nullptr) {
        if (game.detail.freeStatus == 3)
            free_->SetBkImage(compact_ ? L"img/limited_free_min.png" : L"img/limited_free.png");
        else if (game.detail.freeStatus == 2)
            free_->SetBkImage(compact_ ? L"img/free_min.png" : L"img/free.png");
    }
    // The corner image is set only when both distribution fields match; otherwise the control
    // keeps its current background.
    if (platform_ != nullptr && game.detail.digitalDistribution == 2 && game.detail.distributionType == 1)
        platform_->SetBkImage(L"img/steam_left_top.png");
}

// The path is stored even when the cover already exists, so a later Create shows it again.
void BaseInfoView::SetCover(const std::wstring& path) {
    pendingCover_ = path;
    if (cover_ != nullptr) cover_->SetBkImage(path.c_str());
}

// Before Create, or on a non-compact view, the ids are stored and 0 is returned; each such call
// overwrites earlier pending ids.
int BaseInfoView::SetPlatformIds(const std::vector<int32_t>& ids) {
    if (strip_ == nullptr) {
        pendingIds_ = ids;
        idsPending_ = true;
        return 0;
    }
    return BuildPlatformIcons(strip_, ids, 12);
}

// Hide requests made before Create are replayed after the lookups, and the root starts hidden
// until SetVisible shows it.
bool AccelToolbarView::Create(CWindowManagerUI* manager, bool compact) {
    if (Build(manager, compact ? L"float_go_accel_min.xml" : L"float_go_accel.xml", true, false) == nullptr)
        return false;
    toolbar = Find(L"toolbar");
    strip = Find(L"accel_strip");
    accelerate = FindButton(L"accelerateBtn");
    pin = FindButton(L"pinBtn");
    remove = FindButton(L"removeBtn");
    background = FindButton(L"accelBg");
    // Mouse input is enabled on the background button and on the strip.
    if (background != nullptr) {
        background->SetMouseEnabled(true);
        background->SetAttachedFlag(true);
    }
    root_->SetVisible(false);
    if (strip != nullptr) strip->SetMouseEnabled(true);
    // Hiding all buttons also hides the pin's layout and hides accelerate and remove one by one;
    // the toolbar control itself stays visible on this path.
    if (hidePin_ || hideButtons_) SetPartVisible(L"pinBtnLayout", false);
    if (hideButtons_) {
        SetVisibleIf(accelerate, false);
        SetVisibleIf(remove, false);
    }
    return true;
}

void AccelToolbarView::SetPartVisible(const wchar_t* name, bool visible) const {
    SetVisibleIf(Find(name), visible);
}

// The flag is kept so that a later Create repeats the request; it is applied now only if the root
// exists.
void AccelToolbarView::HidePinButton() {
    hidePin_ = true;
    if (root_ != nullptr) SetPartVisible(L"pinBtnLayout", false);
}

// After Create this hides the whole toolbar control, while a Create that follows this call hides
// the pin layout and the two buttons instead.
void AccelToolbarView::HideToolbarButtons() {
    hideButtons_ = true;
    if (root_ != nullptr) SetVisibleIf(toolbar, false);
}

// Passes needVertical as false, so this skin's root may be any control type.
bool AccelDetailView::Create(CWindowManagerUI* manager, bool compact) {
    if (Build(manager, compact ? L"float_accel_detail_min.xml" : L"float_accel_detail.xml", false, false) == nullptr)
        return false;
    latency = Find(L"latency");
    elapsed = Find(L"elapsed");
    detail = FindButton(L"detailBtn");
    stop = FindButton(L"stopBtn");
    flowingBorder_ = Find(L"flowing_border");
    root_->SetVisible(false);
    return true;
}

// The root check keeps the border animation from starting before Create; the border plays only
// while the panel is shown.
void AccelDetailView::SetVisible(bool visible) {
    if (root_ == nullptr) return;
    ViewWrapper::SetVisible(visible);
    PlayAnimatedBackground(flowingBorder_, visible);
}

// The template needs custom controls; the ring stays null if the found control does not answer to
// "AccelAnimation", and SetVisible then only toggles the root.
bool AccelAnimView::Create(CWindowManagerUI* manager, bool compact) {
    if (Build(manager, compact ? L"accel_animation_min.xml" : L"accel_animation.xml", true, true) == nullptr)
        return false;
    CControlUI* ring = Find(L"accel_anim");
    ring_ = ring != nullptr ? static_cast<CAccelAnimationUI*>(ring->QueryInterfaceByName(L"AccelAnimation")) : nullptr;
    root_->SetVisible(false);
    return true;
}

// The ring starts on show and stops on hide, so it does not keep running while the overlay is
// hidden.
void AccelAnimView::SetVisible(bool visible) {
    if (root_ == nullptr) return;
    ViewWrapper::SetVisible(visible);
    if (ring_ == nullptr) return;
    if (visible)
        ring_->Start();
    else
        ring_->Stop();
}

}  // namespace Weft
