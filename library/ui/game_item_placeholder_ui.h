#pragma once

#include <functional>

#include "library/game_grid.h"
#include "toolkit/controls/layout/container.h"

namespace Weft {

class CButtonUI;

// The empty place of the home row ("添加游戏"): its button zooms under the mouse and
// a click calls back. UI thread only.
class CGameItemPlaceholderUI : public CContainerUI, public Tarnvex::IGameItemPlaceholder {
public:
    CGameItemPlaceholderUI();
    ~CGameItemPlaceholderUI() override = default;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void DoInit() override;
    void DoEvent(ControlEvent& event) override;

    void SetFixedSize(int32_t width, int32_t height) override;
    void SetEnabled(bool enabled) override { CContainerUI::SetEnabled(enabled); }
    void SetMouseEnabled(bool enabled) override { CContainerUI::SetMouseEnabled(enabled); }
    void SetClickCallback(std::function<void()> callback) override { clickCallback_ = std::move(callback); }
    CButtonUI* GetButton() const { return button_; }

private:
    bool OnButtonNotify(void* param);
    bool OverButton(POINT point) const;

    CWindowManagerUI* manager_ = nullptr;
    CControlUI* root_ = nullptr;
    CButtonUI* button_ = nullptr;
    std::function<void()> clickCallback_;
    bool hovered_ = false;
};

}  // namespace Weft
