#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "foundation/task/main_thread.h"
#include "library/game_grid.h"
#include "library/ui/game_item_views.h"
#include "library/ui/game_tile_services.h"
#include "toolkit/controls/container.h"

namespace Weft {

// The name a tile and its parts take: after the server id, else the local id, else
// the game's own id with every character outside [0-9A-Za-z_-] made "_"; empty when
// the game has none of them.
std::wstring MakeItemName(const GameInfo& game);

// One game tile of a grid: the cover with name and badges, and over it the hover
// toolbar, the start ring and the accelerating panel, as the acceleration state and
// the mouse have it. UI thread only.
class CGameItemUI : public CContainerUI, public Tarnvex::IGameItem {
public:
    explicit CGameItemUI(GameTileServices& services);
    ~CGameItemUI() override;

    void Delete() override;
    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void DoInit() override;
    void DoEvent(ControlEvent& event) override;

    const GameInfo& GetInfo() const override { return game_; }
    void SetInfo(const GameInfo& game) override;
    void UpdateControlNames() override;
    bool IsCompact() const override { return compact_; }
    void SetCompact(bool compact) override;
    void SetFixedSize(int32_t width, int32_t height) override;
    void SetClickCallback(GameCallback callback) override { clickCallback_ = std::move(callback); }
    void SetToolbarCallback(ToolbarCallback callback) override { toolbarCallback_ = std::move(callback); }
    void SetDetailCallback(GameCallback callback) override { detailCallback_ = std::move(callback); }
    void HidePinButton() override { toolbar_.HidePinButton(); }
    // "toolbar" hides the whole row, "pinBtnLayout" the pin.
    void HideToolbarPart(const std::wstring& name) override;
    void RefreshAccelState() override;
    void SetNetDelay(int32_t delayMs) override;

    bool IsGame(const GameInfo& game) const { return game.internalId == game_.internalId; }
    void RefreshGameInfo();
    // 0 idle, 1 hover, 2 starting, 3 accelerating.
    int32_t GetViewState() const { return viewState_; }
    const BaseInfoView& GetBaseView() const { return baseInfo_; }
    const AccelToolbarView& GetToolbarView() const { return toolbar_; }
    const AccelDetailView& GetDetailView() const { return detail_; }
    const AccelAnimView& GetAnimView() const { return anim_; }

private:
    void SetViewState(int32_t state);
    void ApplyLayers(int32_t state);
    void ApplyHoverZoom(int32_t state);
    void UpdateElapsed();
    void LayoutViews(bool needInvalidate);
    // A tile missing one layer shows none: the built roots go and the views forget them.
    void DiscardViews();
    void HookViewEvents();
    bool OnItemNotify(void* param);
    void AskStop();
    void LoadCover();
    bool OverCover(POINT point) const;

    GameTileServices& services_;
    CWindowManagerUI* manager_ = nullptr;
    GameInfo game_;
    utility::MainThreadTimerKey elapsedTimer_;
    GameCallback clickCallback_;
    ToolbarCallback toolbarCallback_;
    GameCallback detailCallback_;
    int32_t lastDelay_ = -1;
    int32_t viewState_ = 0;
    bool compact_ = false;
    bool hovered_ = false;
    BaseInfoView baseInfo_;
    AccelToolbarView toolbar_;
    AccelDetailView detail_;
    AccelAnimView anim_;
    uint64_t coverRequestId_ = 0;
    // Callbacks that may come after the tile is gone hold a weak reference.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Weft
