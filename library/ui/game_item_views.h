#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "discovery/game_info.h"

namespace Weft {

class CAccelAnimationUI;
class CButtonUI;
class CContainerUI;
class CControlUI;
class CHorizontalLayoutUI;
class CWindowManagerUI;

// The image of a platform id of a game's startup entries; empty for an unknown id.
std::wstring GetPlatformIconPath(int32_t platform);
// Fills the strip with one icon of `size` per known id, 4 pixels apart; hides it when
// no id is left. The number of icons.
int BuildPlatformIcons(CHorizontalLayoutUI* strip, const std::vector<int32_t>& ids, int size);

// One layer of a game tile, built from its own skin file in a normal or compact
// variant. The tile owns the root once it is added; the view keeps plain pointers.
// UI thread only.
class ViewWrapper {
public:
    virtual ~ViewWrapper() = default;
    virtual bool Create(CWindowManagerUI* manager, bool compact) = 0;
    // Places the root; nothing before Create.
    virtual void SetPos(RECT rect, bool needInvalidate);
    // Shows or hides the root (and what the view animates); nothing before Create.
    virtual void SetVisible(bool visible);
    CControlUI* GetRoot() const { return root_; }

protected:
    // The built file's root; null, nothing kept, when it cannot be built or is not a
    // vertical layout though one is required.
    CControlUI* Build(CWindowManagerUI* manager, const wchar_t* file, bool needVertical, bool customControls);
    CControlUI* Find(const wchar_t* name) const;
    // Null unless the control is a button.
    CButtonUI* FindButton(const wchar_t* name) const;

    CControlUI* root_ = nullptr;
    CWindowManagerUI* manager_ = nullptr;
};

// The bottom layer: cover, name, badges and the platform strip.
class BaseInfoView : public ViewWrapper {
public:
    bool Create(CWindowManagerUI* manager, bool compact) override;

    void SetGameInfo(const GameInfo& game);
    // Shown now, and again on a later Create.
    void SetCover(const std::wstring& path);
    // Ids for the strip once it exists; the number of icons built now (0 without a strip).
    int SetPlatformIds(const std::vector<int32_t>& ids);
    CButtonUI* GetCover() const { return cover_; }
    CHorizontalLayoutUI* GetStrip() const { return strip_; }

private:
    bool compact_ = false;
    CControlUI* name_ = nullptr;
    CControlUI* description_ = nullptr;
    CButtonUI* cover_ = nullptr;
    CControlUI* free_ = nullptr;
    CControlUI* platform_ = nullptr;
    CHorizontalLayoutUI* strip_ = nullptr;
    std::wstring pendingCover_;
    std::vector<int32_t> pendingIds_;
    bool idsPending_ = false;
};

// The hover overlay: "立即加速" with the node, pin and remove buttons.
class AccelToolbarView : public ViewWrapper {
public:
    bool Create(CWindowManagerUI* manager, bool compact) override;

    void HidePinButton();
    void HideToolbarButtons();

    CControlUI* toolbar = nullptr;
    CControlUI* strip = nullptr;
    CButtonUI* accelerate = nullptr;
    CButtonUI* pin = nullptr;
    CButtonUI* remove = nullptr;
    CButtonUI* background = nullptr;

private:
    void SetPartVisible(const wchar_t* name, bool visible) const;

    bool hidePin_ = false;
    bool hideButtons_ = false;
};

// The accelerating overlay: latency, elapsed time, details and stop.
class AccelDetailView : public ViewWrapper {
public:
    bool Create(CWindowManagerUI* manager, bool compact) override;
    void SetVisible(bool visible) override;

    CControlUI* latency = nullptr;
    CControlUI* elapsed = nullptr;
    CButtonUI* detail = nullptr;
    CButtonUI* stop = nullptr;
    int32_t latencyValue = -1;

private:
    // Found once: every change of the tile's state shows or hides it.
    CControlUI* flowingBorder_ = nullptr;
};

// The starting overlay with its turning ring.
class AccelAnimView : public ViewWrapper {
public:
    bool Create(CWindowManagerUI* manager, bool compact) override;
    void SetVisible(bool visible) override;

    CAccelAnimationUI* GetRing() const { return ring_; }

private:
    CAccelAnimationUI* ring_ = nullptr;
};

}  // namespace Weft
