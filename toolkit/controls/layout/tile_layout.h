#pragma once

#include <windows.h>

#include "toolkit/controls/layout/container.h"

namespace Weft {

// Lays its children out in a grid of equal cells, row after row, and may carry
// one attached control: no child, yet placed full-width below the last row,
// scrolled with the grid and counted in its height. UI thread only.
class CTileLayoutUI : public CContainerUI {
public:
    CTileLayoutUI();
    ~CTileLayoutUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void SetVisible(bool visible) override;
    void SetInternVisible(bool visible) override;
    CControlUI* FindControl(FindControlProc proc, void* data, UINT flags) override;
    void OnDpiScaleChanged() override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;
    void SetScrollPos(SIZE position) override;

    // Unscaled pixels; a negative side is stored as 0.
    void SetItemSize(SIZE size);
    SIZE GetItemSize() const { return m_szItem; }
    // 0: as many as fit; a negative count is ignored.
    void SetColumns(int columns);
    int GetColumns() const { return m_nConfiguredColumns; }
    void SetChildVPadding(int padding);
    int GetChildVPadding() const { return m_iChildVPadding; }
    int GetLaidOutColumns() const { return m_nColumns; }
    int GetLaidOutRows() const { return m_nRows; }

    // Takes ownership; ignored for the current one, the layout itself and its children.
    void SetAttachedControl(CControlUI* control);
    bool RemoveAttachedControl();
    CControlUI* GetAttachedControl() const { return m_pAttachedControl; }
    // The attached control's size for the available size: (0, 0) without one.
    SIZE EstimateAttachedSize(int availWidth, int availHeight) const;

private:
    // Takes the attached control away and destroys it.
    void ReleaseAttached();
    // Whether hit-testing may reach the attached control at the point.
    bool AttachedReachable(const void* data, UINT flags) const;

    SIZE m_szItemRaw = {80, 80};
    SIZE m_szItem = {80, 80};
    int m_nColumns = 1;
    int m_nRows = 0;
    int m_nConfiguredColumns = 0;
    int m_iChildVPaddingRaw = 0;
    int m_iChildVPadding = 0;
    CControlUI* m_pAttachedControl = nullptr;
};

}  // namespace Weft
