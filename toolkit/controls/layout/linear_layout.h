#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/controls/layout/container.h"

namespace Weft {

// What the vertical and the horizontal layout share, written once for the
// axis they stack along: children one after the other, the free space shared
// among those that state no size, and a separator on one edge that resizes
// the layout itself by a drag. UI thread only.
class CLinearLayoutUI : public CContainerUI {
public:
    static constexpr uint32_t kStateCaptured = 0x40;
    // The preview of a separator drag.
    static constexpr uint32_t kPreviewColor = 0xAA000000;

    UINT GetControlFlags() const override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void DoPostPaint(HDC dc, const RECT& paint) override;

    bool IsSepImmMode() const { return m_bImmMode; }
    void SetSepImmMode(bool immediate);

protected:
    explicit CLinearLayoutUI(bool horizontal) : m_bHorizontal(horizontal) {}

    int GetSepSize() const { return m_iSepSize; }
    // Unscaled pixels: negative on the top (left) edge, positive on the bottom (right) one.
    void SetSepSize(int size);
    // The separator's rectangle, from the drag's rectangle or the layout's.
    RECT GetThumbRect(bool useNewPos) const;

    // A vertical scroll position applied after the next layout pass when above 0.
    int m_iPendingScrollY = 0;

private:
    // A drag step to `point`; false when the move is ignored.
    bool DragTo(POINT point);

    bool m_bHorizontal;
    int m_iSepSizeRaw = 0;
    int m_iSepSize = 0;
    uint32_t m_uButtonState = 0;
    POINT m_ptLastMouse = {};
    RECT m_rcNewPos = {};
    bool m_bImmMode = false;
};

}  // namespace Weft
