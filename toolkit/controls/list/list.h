#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/controls/layout/vertical_layout.h"
#include "toolkit/controls/list/list_interfaces.h"

namespace Weft {

class CListUI;
class CListHeaderUI;

// The scrollable part of a list that holds its rows: a vertical layout whose
// rows share the width of the list's columns, with a line under each row and
// the draw index that alternate backgrounds read. UI thread only.
class CListBodyUI : public CVerticalLayoutUI {
public:
    explicit CListBodyUI(CListUI* owner);

    void SetPos(RECT rect, bool needInvalidate = true) override;
    void DoEvent(ControlEvent& event) override;
    bool DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) override;
    void SetScrollPos(SIZE position) override;

    // Sorts the rows; `selected` (an index) follows its row. False without a function.
    bool SortItems(ListCompareFunc compare, UINT_PTR data, int& selected);

private:
    CListUI* m_pOwner;
    ListCompareFunc m_compare = nullptr;
    UINT_PTR m_compareData = 0;
};

// A vertical layout of a header (child 0) and a body of rows (child 1) with one
// current row, keyboard and wheel navigation, optional expansion, columns
// from the header items, sorting and a text provider for text rows ("List").
// Rows added to the list go to the body. UI thread only.
class CListUI : public CVerticalLayoutUI, public IListUI {
public:
    CListUI();
    ~CListUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    UINT GetControlFlags() const override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void Move(SIZE offset, bool needInvalidate = true) override;
    void OnDpiScaleChanged() override;
    void DoEvent(ControlEvent& event) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    int GetChildPadding() const override;
    void SetChildPadding(int padding) override;
    SIZE GetScrollPos() const override;
    SIZE GetScrollRange() const override;
    void SetScrollPos(SIZE position) override;
    void ScrollLineUp() override;
    void ScrollLineDown() override;
    void ScrollPageUp() override;
    void ScrollPageDown() override;
    void ScrollToTop() override;
    void ScrollToBottom() override;
    void ScrollLineLeft() override;
    void ScrollLineRight() override;
    void ScrollPageLeft() override;
    void ScrollPageRight() override;
    void ScrollToLeftEnd() override;
    void ScrollToRightEnd() override;
    void EnableScrollBars(bool vertical, bool horizontal) override;
    CScrollBarUI* GetVScrollBar() const override;
    CScrollBarUI* GetHScrollBar() const override;

    // Rows only (the body's); the routing ones take a header, header items or rows.
    CControlUI* GetItemAtIndex(int index) const override;
    int GetCount() const override;
    int GetItemIndex(CControlUI* control) const override;
    bool SetItemIndex(CControlUI* control, int index) override;
    bool MoveItemRun(CControlUI* first, int count, int newIndex) override;
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy) override;
    bool RemoveAt(int index, bool doNotDestroy) override;
    void RemoveAll() override;

    ListInfo* GetListInfo() override { return &m_info; }
    int GetCurSel() const override { return m_iCurSel; }
    bool SelectItem(int index, bool takeFocus = false, bool sendNotify = true) override;
    bool ExpandItem(int index, bool expand = true) override;
    int GetExpandedItem() const override { return m_iExpandedItem; }
    CListHeaderUI* GetHeader() const override { return m_pHeader; }
    CContainerUI* GetList() const override;
    IListTextProvider* GetTextProvider() const override { return m_pTextProvider; }
    void SetTextProvider(IListTextProvider* provider) override { m_pTextProvider = provider; }

    void EnsureVisible(int index);
    void Scroll(int dx, int dy);
    bool SortItems(ListCompareFunc compare, UINT_PTR data);
    bool GetScrollSelect() const { return m_bScrollSelect; }
    void SetScrollSelect(bool on) { m_bScrollSelect = on; }
    void SetMultiExpanding(bool on) { m_info.multiExpanding = on; }

    // Unscaled pixels.
    void SetItemHeight(int height);
    void SetItemTextPadding(RECT padding);
    uint32_t GetItemBkColor() const { return m_info.bkColor; }
    void SetItemBkColor(uint32_t color) { SetInfoColor(m_info.bkColor, color); }
    uint32_t GetItemHotBkColor() const { return m_info.hotBkColor; }
    void SetItemHotBkColor(uint32_t color) { SetInfoColor(m_info.hotBkColor, color); }
    uint32_t GetItemSelectedBkColor() const { return m_info.selectedBkColor; }
    void SetItemSelectedBkColor(uint32_t color) { SetInfoColor(m_info.selectedBkColor, color); }
    uint32_t GetItemDisabledBkColor() const { return m_info.disabledBkColor; }
    void SetItemDisabledBkColor(uint32_t color) { SetInfoColor(m_info.disabledBkColor, color); }

private:
    void SetInfoColor(uint32_t& field, uint32_t color);
    // The column rectangles from the header items; `afterLayout` also counts
    // the list's own bars.
    void ComputeColumns(bool afterLayout);

    bool m_bScrollSelect = false;
    int m_iCurSel = -1;
    int m_iExpandedItem = -1;
    IListTextProvider* m_pTextProvider = nullptr;
    CListBodyUI* m_pList = nullptr;
    CListHeaderUI* m_pHeader = nullptr;
    int m_iItemHeightRaw = 0;
    RECT m_rcItemTextPaddingRaw = {};
    ListInfo m_info;
};

}  // namespace Weft
