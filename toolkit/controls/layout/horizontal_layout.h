#pragma once

#include "toolkit/controls/layout/linear_layout.h"

namespace Weft {

// Lines its visible children up from left to right ("HorizontalLayout", "HBox").
// UI thread only.
class CHorizontalLayoutUI : public CLinearLayoutUI {
public:
    CHorizontalLayoutUI() : CLinearLayoutUI(true) {}

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;

    int GetSepWidth() const { return GetSepSize(); }
    void SetSepWidth(int width) { SetSepSize(width); }
};

}  // namespace Weft
