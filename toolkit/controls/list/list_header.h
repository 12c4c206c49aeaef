#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/core/control/control.h"

namespace Weft {

// The column captions of a list ("ListHeader"). UI thread only.
class CListHeaderUI : public CHorizontalLayoutUI {
public:
    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    SIZE EstimateSize(SIZE available) override;
};

// One column caption ("ListHeaderItem"): its rectangle is the column's, a
// press sends "headerclick", and its separator zone resizes it by a drag.
// UI thread only.
class CListHeaderItemUI : public CControlUI {
public:
    static constexpr uint32_t kStateDragging = 0x40;

    CListHeaderItemUI();

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    void SetEnabled(bool enabled) override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    void PaintStatusImage(HDC dc) override;
    void PaintText(HDC dc) override;

    // The separator's drag zone: at the right edge, or the left one for a negative width.
    RECT GetThumbRect() const;
    uint32_t GetState() const { return m_uButtonState; }
    bool IsDragable() const { return m_bDragable; }
    void SetDragable(bool on);
    // Not DPI-scaled.
    void SetSepWidth(int width) { m_iSepWidth = width; }
    int GetSepWidth() const { return m_iSepWidth; }

private:
    void SetImage(ImageDrawInfo& info, const wchar_t* image);
    bool DrawRecord(HDC dc, ImageDrawInfo& info, const RECT& rect);

    POINT m_ptLastMouse = {};
    bool m_bDragable = true;
    uint32_t m_uButtonState = 0;
    int m_iSepWidth = 4;
    uint32_t m_dwTextColor = 0;
    uint32_t m_dwSepColor = 0;
    int m_iFont = -1;
    UINT m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    bool m_bShowHtml = false;
    RECT m_rcTextPaddingRaw = {2, 0, 2, 0};
    RECT m_rcTextPadding = {2, 0, 2, 0};
    ImageDrawInfo m_normalImage;
    ImageDrawInfo m_hotImage;
    ImageDrawInfo m_pushedImage;
    ImageDrawInfo m_focusedImage;
    ImageDrawInfo m_sepImage;
};

}  // namespace Weft
