#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/list/list_interfaces.h"
#include "toolkit/core/control/control.h"

namespace Weft {

struct ListRowLogic;

// A plain row of a list or combo box ("ListElement"): index, selection and
// hot state, selection through its owner, activation by a double click or
// Return. Text drawing is left to the derived rows. UI thread only.
class CListElementUI : public CControlUI, public IListItemUI {
    friend struct ListRowLogic;

public:
    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    int GetIndex() const override { return m_iIndex; }
    void SetIndex(int index) override { m_iIndex = index; }
    int GetDrawIndex() const override { return m_iDrawIndex; }
    void SetDrawIndex(int index) override { m_iDrawIndex = index; }
    IListOwnerUI* GetOwner() override { return m_pOwner; }
    void SetOwner(CControlUI* owner) override;
    bool IsSelected() const override { return m_bSelected; }
    bool Select(bool select = true, bool triggerEvent = true) override;
    bool IsExpanded() const override { return false; }
    bool Expand(bool /*expand*/ = true) override { return false; }

    uint32_t GetState() const { return m_uButtonState; }
    // Repaints the row within the visible part of its parent.
    void InvalidateItem();
    // The row's background from the owner's appearance.
    void DrawItemBk(HDC dc, const RECT& rect);

protected:
    // The text colour of the row's state.
    uint32_t StateTextColor(const ListInfo& info) const;

    int m_iIndex = -1;
    int m_iDrawIndex = 0;
    bool m_bSelected = false;
    uint32_t m_uButtonState = 0;
    IListOwnerUI* m_pOwner = nullptr;
};

// A row that draws one text ("ListLabelElement") and estimates its size from
// it with the owner's font, style and padding. UI thread only.
class CListLabelElementUI : public CListElementUI {
public:
    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetText(const wchar_t* text) override;
    void SetFixedWidthRaw(int width) override;
    void SetFixedHeightRaw(int height) override;
    void DoEvent(ControlEvent& event) override;
    SIZE EstimateSize(SIZE available) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;
    void SetOwner(CControlUI* owner) override;
    void DrawItemTextColored(HDC dc, const RECT& rect, uint32_t color) override;
    void DrawItemText(HDC dc, const RECT& rect) override;

protected:
    void NeedEstimate() { m_bNeedEstimate = true; }
    // The estimate of text `text` in a row `width` wide (0: measured).
    SIZE EstimateText(SIZE available, int width, const wchar_t* text);

private:
    bool m_bNeedEstimate = true;
    SIZE m_szAvailableLast = {};
    int m_iLastItemHeight = 0;
    int m_iLastFont = -1;
    UINT m_uLastTextStyle = 0;
    RECT m_rcLastTextPadding = {};
    SIZE m_cxyEstimated = {};
};

// A row that draws a text per column ("ListTextElement"), from the list's text
// provider or its own column texts, and reports the links in them.
// UI thread only.
class CListTextElementUI : public CListLabelElementUI {
public:
    static constexpr int kMaxLinks = 8;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    void DoEvent(ControlEvent& event) override;
    SIZE EstimateSize(SIZE available) override;
    void SetOwner(CControlUI* owner) override;
    void DrawItemText(HDC dc, const RECT& rect) override;

    // Ignored for a column outside the owner's columns.
    void SetColumnText(int column, const wchar_t* text);
    // Null when the column has no text.
    const CWeftString* GetColumnText(int column) const;
    // Null outside the links of the last paint.
    const CWeftString* GetLinkContent(int index) const;
    int GetLinkCount() const { return m_nLinks; }

private:
    // The text of a column: the provider's, else the column's (the row's own
    // text for column 0 of a row without column texts).
    CWeftString CellText(int column) const;
    int LinkAt(POINT point) const;

    CWeftString m_sLastText;
    int m_iLastColumnsWidth = 0;
    int m_nLinks = 0;
    RECT m_rcLinks[kMaxLinks] = {};
    CWeftString m_sLinks[kMaxLinks];
    int m_nHoverLink = -1;
    IListUI* m_pListOwner = nullptr;
    std::vector<std::unique_ptr<CWeftString>> m_aTexts;
};

// A row that holds arbitrary controls ("ListContainerElement"); it may be
// expandable. UI thread only.
class CListContainerElementUI : public CContainerUI, public IListItemUI {
    friend struct ListRowLogic;

public:
    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    SIZE EstimateSize(SIZE available) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;

    int GetIndex() const override { return m_iIndex; }
    void SetIndex(int index) override { m_iIndex = index; }
    int GetDrawIndex() const override { return m_iDrawIndex; }
    void SetDrawIndex(int index) override { m_iDrawIndex = index; }
    IListOwnerUI* GetOwner() override { return m_pOwner; }
    void SetOwner(CControlUI* owner) override;
    bool IsSelected() const override { return m_bSelected; }
    bool Select(bool select = true, bool triggerEvent = true) override;
    bool IsExpanded() const override { return m_bExpanded; }
    bool Expand(bool expand = true) override;
    void DrawItemTextColored(HDC, const RECT&, uint32_t) override {}
    void DrawItemText(HDC, const RECT&) override {}

    bool IsExpandable() const { return m_bExpandable; }
    void SetExpandable(bool on) { m_bExpandable = on; }
    uint32_t GetState() const { return m_uButtonState; }
    void InvalidateItem();
    void DrawItemBk(HDC dc, const RECT& rect);

protected:
    int m_iIndex = -1;
    int m_iDrawIndex = 0;
    bool m_bSelected = false;
    bool m_bExpandable = false;
    bool m_bExpanded = false;
    uint32_t m_uButtonState = 0;
    IListOwnerUI* m_pOwner = nullptr;
};

// A container row whose children sit in the owner's columns, with the
// column lines between them ("ListHBoxElement"). UI thread only.
class CListHBoxElementUI : public CListContainerElementUI {
public:
    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;
};

}  // namespace Weft
