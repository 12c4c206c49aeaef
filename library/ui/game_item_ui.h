#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "accel/game_acceleration.h"
#include "foundation/task/main_thread.h"
#include "library/game_grid.h"
#include "library/ui/game_item_views.h"
#include "library/ui/game_tile_services.h"
#include "toolkit/controls/layout/container.h"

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
    // Both outlive the tile.
    CGameItemUI(GameTileServices& services, GameAcceleration& acceleration);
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

private:
    // What the tile shows: the model's state, and the hover toolbar over an idle one.
    enum class ViewState : int32_t { Idle = 0, Hover = 1, Starting = 2, Accelerating = 3 };
    // Reads the views and the view state.
    friend class GameItemTestPeer;

    void SetViewState(ViewState state);
    void ApplyLayers(ViewState state);
    void ApplyHoverZoom(ViewState state);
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
    GameAcceleration& acceleration_;
    CWindowManagerUI* manager_ = nullptr;
    GameInfo game_;
    utility::MainThreadTimerKey elapsedTimer_;
    GameCallback clickCallback_;
    ToolbarCallback toolbarCallback_;
    GameCallback detailCallback_;
    int32_t lastDelay_ = -1;
    ViewState viewState_ = ViewState::Idle;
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
