/*
 * Lists rows under an optional column header. The control holds two children, a header and a body,
 * and routes each child by kind. Header controls sit among the list's own children, header items
 * go into the header, and all else becomes a row in the body through the ListRows helpers, which
 * are handed m_iCurSel. SetPos lays out the header, then the body, and computes column rectangles
 * into m_info before and after that layout. m_info also keeps item height, text padding, text
 * style and colours. Scrolling calls go to the body, and selection and expansion are kept as
 * single row indexes that count rows only.
 */
#include "toolkit/controls/list/list.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/controls/basic/text_style.h"
#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/controls/list/list_header.h"
#include "toolkit/controls/list/list_rows.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

bool IsHeaderItem(CControlUI* control) {
    // Matches any class name that contains the text, not only an exact name.
    return wcsstr(control->GetControlClass(), L"ListHeaderItem") != nullptr;
}

}  // namespace

CListUI::CListUI() {
    m_pList = new CListBodyUI(this);
    m_pHeader = new CListHeaderUI;
    // The header goes through this class's AddAt and is placed at index 0. The body must use the
    // base Add, because this class's Add would treat it as a row and put it inside itself.
    Add(m_pHeader);
    CContainerUI::Add(m_pList);
}

CListUI::~CListUI() = default;

const wchar_t* CListUI::GetControlClass() const {
    return L"List";
}

void* CListUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"List") == 0) return this;
    if (wcscmp(name, L"IList") == 0) return static_cast<IListUI*>(this);
    // The cast goes through IListUI, so the pointer returned is the IListOwnerUI base reached by
    // that path.
    if (wcscmp(name, L"IListOwner") == 0) return static_cast<IListOwnerUI*>(static_cast<IListUI*>(this));
    return CVerticalLayoutUI::QueryInterfaceByName(name);
}

UINT CListUI::GetControlFlags() const {
    // The list is a tab stop only while the keyboard is enabled.
    return IsKeyboardEnabled() ? static_cast<UINT>(kFlagTabStop) : 0u;
}

CContainerUI* CListUI::GetList() const {
    return m_pList;
}

// Placement and columns ------------------------------------------------------

void CListUI::ComputeColumns(bool afterLayout) {
    if (m_pHeader == nullptr) return;
    int left = m_rcItem.left + m_rcInset.left;
    int right = m_rcItem.right - m_rcInset.right;
    if (afterLayout) {
        // After layout, the scroll bars are known: columns end before the bar width and span the
        // whole horizontal scroll range. Example: scroll position 40 and range 200 move left back
        // by 40 and right on by 160.
        right -= VisibleBarWidth();
        if (IsBarVisible(m_pHorizontalScrollBar)) {
            left -= m_pHorizontalScrollBar->GetScrollPos();
            right += m_pHorizontalScrollBar->GetScrollRange() - m_pHorizontalScrollBar->GetScrollPos();
        }
    }
    const int count = m_pHeader->GetCount();
    // Columns past kMaxColumns are left out of m_info.
    m_info.columnCount = std::min(count, ListInfo::kMaxColumns);
    const bool hidden = !m_pHeader->IsVisible();
    if (hidden) {
        for (int i = 0; i < count; ++i)
            m_pHeader->GetItemAtIndex(i)->SetInternVisible(true);
    }
    // A hidden header still gives its items their horizontal positions.
    if (!afterLayout || hidden) m_pHeader->SetPos({left, 0, right, 0}, false);
    const int cx = m_pList->GetScrollPos().cx;
    for (int i = 0; i < m_info.columnCount; ++i) {
        CControlUI* item = m_pHeader->GetItemAtIndex(i);
        if (!item->IsVisible() || item->IsFloat()) continue;
        // Header items are shifted left by the body's horizontal scroll, so columns line up with
        // scrolled rows.
        if (cx > 0) {
            RECT r = item->GetPos();
            r.left -= cx;
            r.right -= cx;
            item->SetPos(r, false);
        }
        m_info.columns[i] = item->GetPos();
    }
    if (hidden) {
        for (int i = 0; i < count; ++i)
            m_pHeader->GetItemAtIndex(i)->SetInternVisible(false);
        m_pHeader->SetInternVisible(false);
    }
}

void CListUI::SetPos(RECT rect, bool needInvalidate) {
    // The control's own rectangle is set first, so the first column pass reads the new bounds
    // before the children are laid out.
    CControlUI::SetPos(rect, needInvalidate);
    ComputeColumns(false);
    CVerticalLayoutUI::SetPos(rect, needInvalidate);
    ComputeColumns(true);
}

void CListUI::Move(SIZE offset, bool needInvalidate) {
    CVerticalLayoutUI::Move(offset, needInvalidate);
    // The layout passes over a hidden header, so it is moved by hand to keep its columns in place.
    if (m_pHeader != nullptr && !m_pHeader->IsVisible()) m_pHeader->Move(offset, false);
}

void CListUI::OnDpiScaleChanged() {
    CVerticalLayoutUI::OnDpiScaleChanged();
    // Scaled from the unscaled values kept by the setters, so repeated DPI changes never compound.
    m_info.itemHeight = ScaleValueF(m_iItemHeightRaw);
    const RECT& p = m_rcItemTextPaddingRaw;
    m_info.textPadding = {ScaleValueF(p.left), ScaleValueF(p.top), ScaleValueF(p.right), ScaleValueF(p.bottom)};
    for (ImageDrawInfo* image : {&m_info.bkImage, &m_info.selectedImage, &m_info.hotImage, &m_info.disabledImage})
        image->Reset();
}

void CListUI::SetItemHeight(int height) {
    // The unscaled value is kept so OnDpiScaleChanged can scale it again.
    m_iItemHeightRaw = height;
    m_info.itemHeight = ScaleValueF(height);
    NeedUpdate();
}

void CListUI::SetItemTextPadding(RECT padding) {
    m_rcItemTextPaddingRaw = padding;
    m_info.textPadding = {ScaleValueF(padding.left), ScaleValueF(padding.top), ScaleValueF(padding.right),
                          ScaleValueF(padding.bottom)};
    NeedUpdate();
}

void CListUI::SetInfoColor(uint32_t& field, uint32_t color) {
    field = color;
    Invalidate();
}

void CListUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // Null names or values are ignored.
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"header") {
        // Only the value "hidden" hides the header; any other value shows it.
        if (m_pHeader != nullptr) m_pHeader->SetVisible(wcscmp(value, L"hidden") != 0);
    } else if (n == L"headerbkimage") {
        if (m_pHeader != nullptr) m_pHeader->SetBkImage(value);
    } else if (n == L"scrollselect") {
        SetScrollSelect(ReadFlag(value));
    } else if (n == L"multiexpanding") {
        SetMultiExpanding(ReadFlag(value));
    } else if (n == L"itemheight") {
        SetItemHeight(_wtoi(value));
    } else if (n == L"itemvalign") {
        m_info.textStyle = ApplyVerticalAlign(m_info.textStyle, value);
        NeedUpdate();
    } else if (n == L"itemendellipsis") {
        m_info.textStyle =
            ReadFlag(value) ? (m_info.textStyle | DT_END_ELLIPSIS) : (m_info.textStyle & ~DT_END_ELLIPSIS);
        NeedUpdate();
    } else if (n == L"itemmultiline") {
        m_info.textStyle =
            ReadFlag(value) ? ((m_info.textStyle & ~DT_SINGLELINE) | DT_WORDBREAK) : (m_info.textStyle | DT_SINGLELINE);
        NeedUpdate();
    } else if (n == L"itemtextpadding") {
        SetItemTextPadding(ReadRectValue(value));
    } else if (n == L"childpadding" || n == L"vscrollbar" || n == L"hscrollbar" || n == L"vscrollbarstyle" ||
               n == L"hscrollbarstyle") {
        // The rows scroll and space out in the body.
        m_pList->SetAttribute(name, value);
    } else {
        // Any other name is tried on m_info, with the list's no-scaling flag. The result decides
        // between a repaint, a relayout, or the base layout's handling.
        switch (ApplyListInfoAttribute(m_info, name, value, m_bNoScaling)) {
            case ListInfoChange::kRepaint:
                Invalidate();
                break;
            case ListInfoChange::kRelayout:
                NeedUpdate();
                break;
            case ListInfoChange::kUnknown:
                CVerticalLayoutUI::SetAttribute(name, value);
                break;
        }
    }
}

// Scrolling goes to the body ---------------------------------------------------

int CListUI::GetChildPadding() const {
    return m_pList->GetChildPadding();
}

void CListUI::SetChildPadding(int padding) {
    m_pList->SetChildPadding(padding);
}

SIZE CListUI::GetScrollPos() const {
    return m_pList->GetScrollPos();
}

SIZE CListUI::GetScrollRange() const {
    return m_pList->GetScrollRange();
}

void CListUI::SetScrollPos(SIZE position) {
    m_pList->SetScrollPos(position);
}

void CListUI::ScrollLineUp() {
    m_pList->ScrollLineUp();
}

void CListUI::ScrollLineDown() {
    m_pList->ScrollLineDown();
}

void CListUI::ScrollPageUp() {
    m_pList->ScrollPageUp();
}

void CListUI::ScrollPageDown() {
    m_pList->ScrollPageDown();
}

void CListUI::ScrollToTop() {
    m_pList->ScrollToTop();
}

void CListUI::ScrollToBottom() {
    m_pList->ScrollToBottom();
}

void CListUI::ScrollLineLeft() {
    m_pList->ScrollLineLeft();
}

void CListUI::ScrollLineRight() {
    m_pList->ScrollLineRight();
}

void CListUI::ScrollPageLeft() {
    m_pList->ScrollPageLeft();
}

void CListUI::ScrollPageRight() {
    m_pList->ScrollPageRight();
}

void CListUI::ScrollToLeftEnd() {
    m_pList->ScrollToLeftEnd();
}

void CListUI::ScrollToRightEnd() {
    m_pList->ScrollToRightEnd();
}

void CListUI::EnableScrollBars(bool vertical, bool horizontal) {
    m_pList->EnableScrollBars(vertical, horizontal);
}

CScrollBarUI* CListUI::GetVScrollBar() const {
    return m_pList->GetVScrollBar();
}

CScrollBarUI* CListUI::GetHScrollBar() const {
    return m_pList->GetHScrollBar();
}

// Children by kind ---------------------------------------------------------

CControlUI* CListUI::GetItemAtIndex(int index) const {
    return m_pList->GetItemAtIndex(index);
}

int CListUI::GetCount() const {
    // Counts rows only; the header and the body are not included.
    return m_pList->GetCount();
}

int CListUI::GetItemIndex(CControlUI* control) const {
    if (control == nullptr) return -1;
    // Indexes depend on kind: the header's is among the list's own children, a header item's is
    // inside the header, and a row's is inside the body.
    if (control->QueryInterfaceByName(L"ListHeader") != nullptr) return CContainerUI::GetItemIndex(control);
    if (IsHeaderItem(control)) return m_pHeader != nullptr ? m_pHeader->GetItemIndex(control) : -1;
    return m_pList->GetItemIndex(control);
}

bool CListUI::SetItemIndex(CControlUI* control, int index) {
    if (control == nullptr) return false;
    if (control->QueryInterfaceByName(L"ListHeader") != nullptr) return CContainerUI::SetItemIndex(control, index);
    if (IsHeaderItem(control)) return m_pHeader != nullptr && m_pHeader->SetItemIndex(control, index);
    // Row moves are made in the body, and the helper is given m_iCurSel.
    return ListRows::SetIndex(*m_pList, control, index, m_iCurSel);
}

bool CListUI::MoveItemRun(CControlUI* first, int count, int newIndex) {
    return ListRows::MoveRun(*m_pList, first, count, newIndex, m_iCurSel);
}

bool CListUI::Add(CControlUI* control) {
    // Calls this class's AddAt by name, appending as index -1.
    return CListUI::AddAt(control, -1);
}

bool CListUI::AddAt(CControlUI* control, int index) {
    if (control == nullptr) return false;
    if (control->QueryInterfaceByName(L"ListHeader") != nullptr) {
        // A different header takes over only when there is none or the current one has no items.
        // The header control is then always inserted at index 0, whatever index was asked for.
        if (control != m_pHeader && (m_pHeader == nullptr || m_pHeader->GetCount() == 0)) {
            if (m_pHeader != nullptr) CContainerUI::Remove(m_pHeader, false);
            m_pHeader = static_cast<CListHeaderUI*>(control);
        }
        m_info.columnCount = std::min(m_pHeader->GetCount(), ListInfo::kMaxColumns);
        return CContainerUI::AddAt(control, 0);
    }
    if (IsHeaderItem(control)) {
        if (m_pHeader == nullptr) return false;
        // A negative index appends the item to the header's columns.
        const bool added = index < 0 ? m_pHeader->Add(control) : m_pHeader->AddAt(control, index);
        m_info.columnCount = std::min(m_pHeader->GetCount(), ListInfo::kMaxColumns);
        return added;
    }
    // A negative index appends the row, and any other index inserts it. Header controls and header
    // items never reach the body.
    if (index < 0) return ListRows::Append(*m_pList, this, control);
    return ListRows::Insert(*m_pList, this, control, index, m_iCurSel);
}

bool CListUI::Remove(CControlUI* control, bool doNotDestroy) {
    if (control == nullptr) return false;
    if (control->QueryInterfaceByName(L"ListHeader") != nullptr) {
        if (!CContainerUI::Remove(control, doNotDestroy)) return false;
        // Clearing the pointer makes later header-item calls fail and ComputeColumns return early.
        if (control == m_pHeader) m_pHeader = nullptr;
        return true;
    }
    if (IsHeaderItem(control)) {
        if (m_pHeader == nullptr || !m_pHeader->Remove(control, doNotDestroy)) return false;
        m_info.columnCount = std::min(m_pHeader->GetCount(), ListInfo::kMaxColumns);
        return true;
    }
    return ListRows::Remove(*m_pList, *this, control, doNotDestroy, m_iCurSel);
}

bool CListUI::RemoveAt(int index, bool doNotDestroy) {
    // The index counts rows only, and an out-of-range index gives false.
    CControlUI* row = m_pList->GetItemAtIndex(index);
    return row != nullptr && Remove(row, doNotDestroy);
}

void CListUI::RemoveAll() {
    // Only rows are cleared; the header and its columns stay.
    m_iCurSel = -1;
    m_iExpandedItem = -1;
    m_pList->RemoveAll();
}

// Selection, expansion, scrolling ------------------------------------------

bool CListUI::SelectItem(int index, bool takeFocus, bool sendNotify) {
    // Asking for the current index succeeds without notifying, including -1 when nothing is
    // selected.
    if (index == m_iCurSel) return true;
    const int old = m_iCurSel;
    if (m_iCurSel >= 0) {
        if (IListItemUI* item = AsListItem(GetItemAtIndex(m_iCurSel))) item->Select(false, sendNotify);
        m_iCurSel = -1;
    }
    // The old row is already deselected, so every failure from here on leaves nothing selected.
    // Example: asking for hidden row 3 while row 1 is selected deselects row 1 and returns false.
    if (index < 0) return false;
    CControlUI* row = GetItemAtIndex(index);
    if (row == nullptr || !row->IsVisible() || !row->IsEnabled()) return false;
    IListItemUI* item = AsListItem(row);
    if (item == nullptr) return false;
    m_iCurSel = index;
    if (!item->Select(true, sendNotify)) {
        // A row that refuses to select clears the index again.
        m_iCurSel = -1;
        return false;
    }
    EnsureVisible(m_iCurSel);
    if (takeFocus) row->SetFocus();
    // The notification carries the new index and the previous one.
    if (sendNotify && m_pManager != nullptr) m_pManager->SendNotify(this, L"itemselect", m_iCurSel, old);
    return true;
}

bool CListUI::ExpandItem(int index, bool expand) {
    // In single-expansion mode the expanded row is collapsed first, even when expand is false or
    // the target fails.
    if (m_iExpandedItem >= 0 && !m_info.multiExpanding) {
        if (IListItemUI* item = AsListItem(GetItemAtIndex(m_iExpandedItem))) item->Expand(false);
        m_iExpandedItem = -1;
    }
    if (expand) {
        CControlUI* row = GetItemAtIndex(index);
        IListItemUI* item = AsListItem(row);
        if (row == nullptr || !row->IsVisible() || item == nullptr) return false;
        m_iExpandedItem = index;
        if (!item->Expand(true)) {
            m_iExpandedItem = -1;
            return false;
        }
    }
    // Rows change height when they expand or collapse, so the layout runs again.
    NeedUpdate();
    return true;
}

void CListUI::EnsureVisible(int index) {
    // Does nothing while no row is selected, whatever index is passed.
    if (m_iCurSel < 0) return;
    CControlUI* row = GetItemAtIndex(index);
    if (row == nullptr) return;
    const RECT& body = m_pList->GetPos();
    const RECT inset = m_pList->GetInset();
    const int top = body.top + inset.top;
    CScrollBarUI* bar = m_pList->GetHScrollBar();
    // The band to keep rows in excludes the body's inset and a shown horizontal bar.
    const int bottom = body.bottom - inset.bottom - (bar != nullptr && bar->IsVisible() ? bar->GetFixedHeight() : 0);
    Scroll(0, ListRows::ScrollToShow(row->GetPos(), top, bottom));
}

void CListUI::Scroll(int dx, int dy) {
    // Deltas are added to the body's current position, and zero deltas do nothing.
    if (dx == 0 && dy == 0) return;
    const SIZE position = m_pList->GetScrollPos();
    m_pList->SetScrollPos({position.cx + dx, position.cy + dy});
}

bool CListUI::SortItems(ListCompareFunc compare, UINT_PTR data) {
    if (compare == nullptr) return false;
    // The body reorders the rows and is given m_iCurSel. The selected row is then brought back
    // into view.
    if (!m_pList->SortItems(compare, data, m_iCurSel)) return false;
    EnsureVisible(m_iCurSel);
    NeedUpdate();
    return true;
}

// Input ----------------------------------------------------------------------

void CListUI::DoEvent(ControlEvent& event) {
    // With the mouse disabled, mouse events go up to the parent, or to the base layout when there
    // is no parent.
    if (!IsMouseEnabled() && IsMouseEventKind(event.Type)) {
        if (m_pParent != nullptr) {
            m_pParent->DoEvent(event);
        } else {
            CVerticalLayoutUI::DoEvent(event);
        }
        return;
    }
    const auto select = [&](int start, bool forward) {
        // Finds the nearest selectable row from start in the given direction, then selects it with
        // focus and a notification.
        SelectItem(m_pList->FindSelectable(start, forward), true, true);
    };
    switch (event.Type) {
        case kEventSetFocus:
            m_bFocused = true;
            return;
        case kEventKillFocus:
            m_bFocused = false;
            return;
        case kEventKeyDown:
            // With the keyboard or the control disabled, keys fall through to the base layout.
            if (!IsKeyboardEnabled() || !IsEnabled()) break;
            switch (event.chKey) {
                case VK_UP:
                    select(m_iCurSel - 1, false);
                    return;
                case VK_DOWN:
                    select(m_iCurSel + 1, true);
                    return;
                case VK_PRIOR:
                    // Page keys only scroll and leave the selection where it is.
                    ScrollPageUp();
                    return;
                case VK_NEXT:
                    ScrollPageDown();
                    return;
                case VK_HOME:
                    // Home searches from row 0 and End from the last row.
                    select(0, false);
                    return;
                case VK_END:
                    select(GetCount() - 1, true);
                    return;
                case VK_RETURN:
                    if (m_iCurSel != -1) {
                        if (CControlUI* row = GetItemAtIndex(m_iCurSel)) row->Activate();
                    }
                    return;
                default:
                    // Any other key is consumed and does not reach the base layout.
                    return;
            }
        case kEventScrollWheel:
            if (!IsEnabled()) break;
            // A wheel event with wParam 0 counts as upward.
            if (event.wParam == 0) {
                // With scrollselect on, the wheel moves the selection instead of scrolling.
                m_bScrollSelect ? select(m_iCurSel - 1, false) : ScrollLineUp();
            } else {
                m_bScrollSelect ? select(m_iCurSel + 1, true) : ScrollLineDown();
            }
            return;
        case kEventRButtonDown:
            if (m_pManager != nullptr) m_pManager->SendNotify(this, L"rightbuttondown");
            return;
        case kEventDoubleClick:
            // The notification name is used as it stands.
            if (m_pManager != nullptr) m_pManager->SendNotify(this, L"doubblebuttonclick");
            return;
        default:
            break;
    }
    CVerticalLayoutUI::DoEvent(event);
}

}  // namespace Weft
