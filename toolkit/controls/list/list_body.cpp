/*
 * Lays out, scrolls, routes input for, paints and sorts a list's rows, using the owning list's
 * ListInfo for column rectangles and line sizes. SetPos measures every row, stacks the rows inside
 * the scrolled inner rect and then sizes the scroll bars. A horizontal scroll also moves the
 * header items and rewrites the column rectangles, so the rows and the header stay aligned. Most
 * input goes to the owning list, and PaintBody does the painting.
 */
#include <algorithm>
#include <vector>

#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/controls/list/list.h"
#include "toolkit/controls/list/list_header.h"
#include "toolkit/controls/list/list_rows.h"
#include "toolkit/core/control/notify.h"

namespace Weft {

CListBodyUI::CListBodyUI(CListUI* owner) : m_pOwner(owner) {}

void CListBodyUI::SetPos(RECT rect, bool needInvalidate) {
    // CControlUI's SetPos only sets this control's own rect, because the rows are placed by hand
    // below.
    CControlUI::SetPos(rect, needInvalidate);
    const RECT inner = InnerRect();
    if (m_items.IsEmpty()) {
        UpdateScrollBars(inner, 0, 0);
        return;
    }
    const ListInfo* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
    const SIZE position = GetScrollPos();
    const SIZE range = GetScrollRange();
    int availW = inner.right - inner.left;
    if (IsBarVisible(m_pHorizontalScrollBar)) availW += range.cx;
    // With columns, rows span the columns and not the viewport: a first left of 10 and a last
    // right of 310 give availW 300.
    if (info != nullptr && info->columnCount > 0) {
        availW = info->columns[info->columnCount - 1].right - info->columns[0].left;
    }
    const int availH = inner.bottom - inner.top + range.cy;
    // Each row is followed by the child padding plus room for the list's horizontal line.
    const int gap = m_iChildPadding + (info != nullptr ? info->hLineSize : 0);

    int cxNeeded = 0;
    // This first pass only measures: the widest clamped row width becomes the horizontal content
    // size.
    PlaceChildren([&](CControlUI* row, int) {
        SIZE size = row->EstimateSize({availW, availH});
        size.cx = std::clamp<int>(std::max<int>(size.cx, 0), row->GetMinWidth(),
                                  std::max(row->GetMinWidth(), row->GetMaxWidth()));
        cxNeeded = std::max<int>(cxNeeded, size.cx);
    });
    CListHeaderUI* header = m_pOwner != nullptr ? m_pOwner->GetHeader() : nullptr;
    // When the header has items, its estimated width replaces the rows' width, so horizontal
    // scrolling follows the columns.
    if (header != nullptr && header->GetCount() > 0) {
        cxNeeded = std::max<int>(0, header->EstimateSize({inner.right - inner.left, inner.bottom - inner.top}).cx);
    }

    int y = inner.top - position.cy;
    const int x = inner.left - position.cx;
    int remainingH = availH;
    int counted = 0;
    int cyNeeded = 0;
    PlaceChildren([&](CControlUI* row, int) {
        const RECT p = row->GetPadding();
        const int innerW = availW - p.left - p.right;
        // The width bound is the fixed width, or else the max width, and is never more than the
        // room inside the row's padding.
        const int bound = std::min<int>(row->GetFixedWidth() > 0 ? row->GetFixedWidth() : row->GetMaxWidth(), innerW);
        const int heightLimit = row->GetFixedHeight() > 0 ? row->GetFixedHeight() : row->GetMaxHeight();
        const SIZE size = row->EstimateSize({bound, std::min(heightLimit, remainingH)});
        const int height =
            std::clamp<int>(size.cy, row->GetMinHeight(), std::max(row->GetMinHeight(), row->GetMaxHeight()));
        // A max width of 0 means no limit, so the row takes the full inner width, but it is never
        // narrower than its min width.
        int width = std::min<int>(row->GetMaxWidth() == 0 ? innerW : row->GetMaxWidth(), bound);
        width = std::max<int>(std::max(width, 0), row->GetMinWidth());
        row->SetPos({x + p.left, y + p.top, x + p.left + width, y + p.top + height + p.bottom}, false);
        const int step = p.top + height + p.bottom;
        y += step + gap;
        // Each later row is estimated against the height that is still left.
        remainingH -= step + gap;
        cyNeeded += step;
        ++counted;
    });
    // The gap counts only between rows: three rows of 20 with a gap of 1 need 62.
    if (counted > 1) cyNeeded += (counted - 1) * gap;
    UpdateScrollBars(inner, cxNeeded, cyNeeded);
}

void CListBodyUI::SetScrollPos(SIZE position) {
    // The old offset is kept so the header moves by the delta that the base class actually applied
    // after clamping.
    const int oldX = GetScrollPos().cx;
    CVerticalLayoutUI::SetScrollPos(position);
    const int dx = GetScrollPos().cx - oldX;
    CListHeaderUI* header = m_pOwner != nullptr ? m_pOwner->GetHeader() : nullptr;
    if (dx == 0 || header == nullptr) return;
    ListInfo* info = m_pOwner->GetListInfo();
    info->columnCount = std::min(header->GetCount(), ListInfo::kMaxColumns);
    for (int i = 0; i < info->columnCount; ++i) {
        CControlUI* item = header->GetItemAtIndex(i);
        // Hidden or floating header items are not moved, and their column rectangles are not
        // rewritten.
        if (!item->IsVisible() || item->IsFloat()) continue;
        item->Move({-dx, 0}, false);
        info->columns[i] = item->GetPos();
    }
    header->Invalidate();
}

void CListBodyUI::DoEvent(ControlEvent& event) {
    if (m_pOwner == nullptr) {
        CVerticalLayoutUI::DoEvent(event);
        return;
    }
    // A wheel turn over a visible, enabled horizontal bar scrolls sideways: wParam 0 scrolls left
    // and any other value scrolls right.
    if (event.Type == kEventScrollWheel && IsMouseEnabled() && IsBarVisible(m_pHorizontalScrollBar) &&
        m_pHorizontalScrollBar->IsEnabled() && ::PtInRect(&m_pHorizontalScrollBar->GetPos(), event.ptMouse)) {
        event.wParam == 0 ? m_pOwner->ScrollLineLeft() : m_pOwner->ScrollLineRight();
        return;
    }
    // All other input is handled by the owning list, so keys, wheel turns and clicks on the body
    // act on the list.
    m_pOwner->DoEvent(event);
}

bool CListBodyUI::DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) {
    return ListRows::PaintBody(*this, dc, paint, stopControl, m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr);
}

bool CListBodyUI::SortItems(ListCompareFunc compare, UINT_PTR data, int& selected) {
    if (compare == nullptr) return false;
    m_compare = compare;
    m_compareData = data;
    // The selected row is remembered by pointer so that its new index can be found after the sort.
    CControlUI* const current = GetItemAtIndex(selected);
    std::vector<void*> rows(m_items.GetData(), m_items.GetData() + m_items.GetSize());
    // A merge sort stays inside the array even when the caller's order is inconsistent.
    std::stable_sort(rows.begin(), rows.end(), [this](void* a, void* b) {
        // The comparator gets the row pointers as UINT_PTR plus the caller's data, and a negative
        // result puts a before b.
        return m_compare(reinterpret_cast<UINT_PTR>(a), reinterpret_cast<UINT_PTR>(b), m_compareData) < 0;
    });
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        m_items.SetAt(i, rows[i]);
    // selected becomes the row's new index, or -1 when no row was at the old index.
    selected = current != nullptr ? GetItemIndex(current) : -1;
    // Row numbers are reassigned from 0 across every row, so the stored indices match the new
    // order.
    ListRows::Renumber(*this, 0, GetCount());
    return true;
}

}  // namespace Weft
