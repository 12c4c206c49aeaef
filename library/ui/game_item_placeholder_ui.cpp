/*
 * A fixed-size slot whose content is built from the gameitem_placeholder.xml layout when it joins
 * a window. It keeps the built tree only if the root is a vertical layout holding a button named
 * placeholder_btn, and hooks that button's notifications. Otherwise the tree is deleted and the
 * slot stays empty. Mouse enter and leave events drive the button's zoom.
 */
#include "library/ui/game_item_placeholder_ui.h"

#include "library/ui/tile_decorates.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

// The size is 230 by 374 layout units, the same as a normal game tile.
CGameItemPlaceholderUI::CGameItemPlaceholderUI() {
    SetFixedWidthRaw(230);
    SetFixedHeightRaw(374);
    CContainerUI::SetMouseEnabled(true);
    CContainerUI::SetEnabled(true);
}

const wchar_t* CGameItemPlaceholderUI::GetControlClass() const {
    return L"GameItemPlaceholder";
}

void* CGameItemPlaceholderUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"GameItemPlaceholder") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

void CGameItemPlaceholderUI::SetFixedSize(int32_t width, int32_t height) {
    SetFixedWidthRaw(width);
    SetFixedHeightRaw(height);
}

void CGameItemPlaceholderUI::DoInit() {
    manager_ = GetManager();
    if (manager_ == nullptr) return;
    CLayoutBuilder builder;
    CControlUI* built = builder.Create(L"gameitem_placeholder.xml", nullptr, nullptr, manager_);
    if (built == nullptr) return;
    // A root of any other type is dropped and the button lookup is skipped, so the check below
    // deletes the built tree.
    root_ = static_cast<CControlUI*>(built->QueryInterfaceByName(L"VerticalLayout") != nullptr ? built : nullptr);
    CControlUI* button = root_ != nullptr ? manager_->FindSubControlByName(root_, L"placeholder_btn") : nullptr;
    button_ = button != nullptr ? static_cast<CButtonUI*>(button->QueryInterfaceByName(L"Button")) : nullptr;
    if (button_ == nullptr) {
        built->Delete();
        root_ = nullptr;
        return;
    }
    CContainerUI::Add(root_);
    button_->OnNotify +=
        CDelegate<CGameItemPlaceholderUI, CGameItemPlaceholderUI>(this, &CGameItemPlaceholderUI::OnButtonNotify);
}

bool CGameItemPlaceholderUI::OnButtonNotify(void* param) {
    auto* message = static_cast<NotifyMessage*>(param);
    if (message == nullptr) return false;
    // Only clicks from the kept button reach the callback, and every message is reported as
    // handled.
    if (message->sType == L"click" && message->pSender == button_ && clickCallback_) clickCallback_();
    return true;
}

bool CGameItemPlaceholderUI::OverButton(POINT point) const {
    if (button_ == nullptr) return false;
    const RECT rect = button_->GetPos();
    return ::PtInRect(&rect, point) != FALSE;
}

// Enter and leave are consumed here and never reach the container. The zoom starts only when the
// pointer enters over the button while not already hovering, and leave undoes it only if enter had
// zoomed.
void CGameItemPlaceholderUI::DoEvent(ControlEvent& event) {
    if (event.Type == kEventMouseEnter) {
        const bool over = OverButton(event.ptMouse);
        if (over && !hovered_) HoverZoom(button_, true);
        hovered_ = over;
        return;
    }
    if (event.Type == kEventMouseLeave) {
        if (hovered_) {
            hovered_ = false;
            HoverZoom(button_, false);
        }
        return;
    }
    CContainerUI::DoEvent(event);
}

}  // namespace Weft
