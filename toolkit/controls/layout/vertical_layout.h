#pragma once

#include "toolkit/controls/layout/linear_layout.h"

namespace Weft {

// Stacks its visible children from top to bottom ("VerticalLayout", "VBox").
// UI thread only.
class CVerticalLayoutUI : public CLinearLayoutUI {
public:
    CVerticalLayoutUI() : CLinearLayoutUI(false) {}

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;

    int GetSepHeight() const { return GetSepSize(); }
    void SetSepHeight(int height) { SetSepSize(height); }
    // Scrolls there after the next layout pass (the combo's drop-down opens at its row).
    void SetScrollPosAfterLayout(int y) { m_iPendingScrollY = y; }
};

}  // namespace Weft
