/*
 * Keeps a list body's rows consistent as container children change. Each row that answers the
 * IListItem interface is told its owner and its position, and positions are rewritten over the
 * span a change touched. The caller's current-row index, passed by reference, is adjusted to keep
 * naming the same row. Removal, index changes and moves read indexes before and after the
 * container call, because that call shifts later rows. PaintBody numbers the visible rows before
 * the container paints them, then draws horizontal lines clipped to the body.
 * ApplyListInfoAttribute maps one item attribute onto the shared appearance and reports how much
 * must be redrawn.
 */
#include "toolkit/controls/list/list_rows.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "toolkit/controls/basic/text_style.h"
#include "toolkit/controls/image_record.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

// A null control, or one that does not answer the interface, gives null, so callers can skip rows
// that are not list items.
IListItemUI* AsListItem(CControlUI* control) {
    return control == nullptr ? nullptr : static_cast<IListItemUI*>(control->QueryInterfaceByName(L"IListItem"));
}

IListOwnerUI* AsListOwner(CControlUI* control) {
    return control == nullptr ? nullptr : static_cast<IListOwnerUI*>(control->QueryInterfaceByName(L"IListOwner"));
}

namespace ListRows {

// Example with the band [100, 300): a row at 120..180 gives 0. A row at 280..320 passes the bottom
// and gives 20. A row at 40..90 gives -60. A row at 50..400 is taller than the band and gives 100,
// which aligns its bottom with the band's.
int ScrollToShow(const RECT& row, int bandTop, int bandBottom) {
    if (row.top >= bandTop && row.bottom < bandBottom) return 0;
    return row.bottom > bandBottom ? row.bottom - bandBottom : row.top - bandTop;
}

// Qualified calls use the container's own count and items, not overrides in a derived body. The
// range is clamped to [0, count), so callers may pass a span that runs past the end.
void Renumber(CContainerUI& rows, int from, int to) {
    to = std::min(to, rows.CContainerUI::GetCount());
    for (int i = std::max(from, 0); i < to; ++i) {
        if (IListItemUI* item = AsListItem(rows.CContainerUI::GetItemAtIndex(i))) item->SetIndex(i);
    }
}

// The index is the count before the add, which is the slot Add appends into; with 4 rows the new
// one gets 4.
bool Append(CContainerUI& rows, CControlUI* owner, CControlUI* row) {
    if (IListItemUI* item = AsListItem(row)) {
        item->SetOwner(owner);
        item->SetIndex(rows.CContainerUI::GetCount());
    }
    return rows.CContainerUI::Add(row);
}

bool Insert(CContainerUI& rows, CControlUI* owner, CControlUI* row, int index, int& curSel) {
    if (!rows.CContainerUI::AddAt(row, index)) return false;
    if (IListItemUI* item = AsListItem(row)) {
        item->SetOwner(owner);
        item->SetIndex(index);
    }
    // Only rows after the insertion point shifted by one; the new row was numbered just above.
    Renumber(rows, index + 1, rows.CContainerUI::GetCount());
    // A current row at or after the insertion point slid down, e.g. current 3 with an insert at 3
    // becomes 4.
    if (curSel >= index) ++curSel;
    return true;
}

bool Remove(CContainerUI& rows, IListOwnerUI& owner, CControlUI* row, bool doNotDestroy, int& curSel) {
    // The index is read before removal, because afterwards the row is no longer found in the
    // container.
    const int index = rows.CContainerUI::GetItemIndex(row);
    if (index < 0) return false;
    if (!rows.CContainerUI::Remove(row, doNotDestroy)) return false;
    // Rows from the removed slot onward moved up by one.
    Renumber(rows, index, rows.CContainerUI::GetCount());
    // Cleared before SelectItem, because the old index now names the row that followed. The search
    // starts from index - 1, so removing current row 5 starts at 4.
    if (index == curSel) {
        curSel = -1;
        owner.SelectItem(rows.FindSelectable(index - 1, false), false, true);
    } else if (index < curSel) {
        --curSel;
    }
    return true;
}

bool SetIndex(CContainerUI& rows, CControlUI* row, int index, int& curSel) {
    const int old = rows.CContainerUI::GetItemIndex(row);
    if (old < 0) return false;
    if (old == index) return true;
    // The selected control is remembered by pointer and its new index is read back after the move,
    // which covers every order of old, new and selected positions.
    CControlUI* const selected = rows.CContainerUI::GetItemAtIndex(curSel);
    if (!rows.CContainerUI::SetItemIndex(row, index)) return false;
    // Every row between the two positions shifted; moving from 2 to 5 renumbers rows 2 to 5.
    Renumber(rows, std::min(old, index), std::max(old, index) + 1);
    curSel = rows.CContainerUI::GetItemIndex(selected);
    return true;
}

bool MoveRun(CContainerUI& rows, CControlUI* first, int count, int index, int& curSel) {
    if (first == nullptr || count < 0 || index < 0) return false;
    const int old = rows.CContainerUI::GetItemIndex(first);
    if (old < 0) return false;
    if (old == index) return true;
    CControlUI* const selected = rows.CContainerUI::GetItemAtIndex(curSel);
    if (!rows.CContainerUI::MoveItemRun(first, count, index)) return false;
    // The span covers the run at both its old and new place; old 2, count 3, index 6 renumbers
    // rows 2 to 8.
    Renumber(rows, std::min(old, index), std::max(old, index) + count);
    curSel = rows.CContainerUI::GetItemIndex(selected);
    return true;
}

bool PaintBody(CContainerUI& rows, HDC dc, const RECT& paint, CControlUI* stopControl, const ListInfo* info) {
    std::vector<CControlUI*> painted;
    for (int i = 0; i < rows.CContainerUI::GetCount(); ++i) {
        CControlUI* row = rows.CContainerUI::GetItemAtIndex(i);
        if (!row->IsVisible() || row->IsFloat()) continue;
        IListItemUI* item = AsListItem(row);
        if (item == nullptr) continue;
        // Draw indexes count only visible, non-floating list items, so hidden rows leave no gaps.
        // With rows 0 and 2 shown and row 1 hidden, they get 0 and 1.
        item->SetDrawIndex(static_cast<int>(painted.size()));
        painted.push_back(row);
    }
    // Rows are numbered before this call, so each row's paint sees its draw index.
    if (!rows.CContainerUI::DoPaint(dc, paint, stopControl)) return false;
    if (info == nullptr || info->hLineSize <= 0) return true;
    const RECT inner = rows.GetClientPos();
    RECT visible;
    // Lines are drawn only inside the part of the client area being painted; an empty intersection
    // leaves nothing to draw.
    if (!::IntersectRect(&visible, &inner, &paint)) return true;
    CClipScope clip;
    CClipScope::Push(dc, visible, clip);
    const uint32_t color = rows.ApplyHslToColor(info->hLineColor);
    for (CControlUI* row : painted) {
        const RECT& r = row->GetPos();
        // The line starts below the row's bottom padding, in the gap before the next row. A row
        // ending at 40 with padding 2 and size 1 gets the band 42..43.
        const int top = r.bottom + row->GetPadding().bottom;
        const RECT band = {r.left, top, r.right, top + info->hLineSize};
        RECT shown;
        // Bands that miss the visible area are skipped. A band that partly overlaps is filled
        // whole and trimmed by the clip.
        if (::IntersectRect(&shown, &band, &visible)) CCanvas::FillColor(dc, band, color);
    }
    return true;
}

}  // namespace ListRows

// Each branch writes one field and returns the least invalidation it needs. Colours, images,
// vertical lines and the alternate-background flag only repaint; font, alignment and horizontal
// line size ask for relayout.
ListInfoChange ApplyListInfoAttribute(ListInfo& info, const wchar_t* name, const wchar_t* value, bool noDpiScale) {
    const CWeftString n(name);
    const auto image = [&](ImageDrawInfo& record) {
        StoreImageRecord(record, value, noDpiScale);
        return ListInfoChange::kRepaint;
    };
    const auto color = [&](uint32_t& field) {
        field = ReadHexColor(value);
        return ListInfoChange::kRepaint;
    };
    if (n == L"itemfont") {
        // A non-numeric value reads as 0 through _wtoi.
        info.font = _wtoi(value);
        return ListInfoChange::kRelayout;
    }
    if (n == L"itemalign") {
        info.textStyle = ApplyHorizontalAlign(info.textStyle, value);
        return ListInfoChange::kRelayout;
    }
    if (n == L"itemtextcolor") return color(info.textColor);
    if (n == L"itembkcolor") return color(info.bkColor);
    if (n == L"itembkimage") return image(info.bkImage);
    if (n == L"itemaltbk") {
        info.alternateBk = ReadFlag(value);
        return ListInfoChange::kRepaint;
    }
    if (n == L"itemselectedtextcolor") return color(info.selectedTextColor);
    if (n == L"itemselectedbkcolor") return color(info.selectedBkColor);
    if (n == L"itemselectedimage") return image(info.selectedImage);
    if (n == L"itemhottextcolor") return color(info.hotTextColor);
    if (n == L"itemhotbkcolor") return color(info.hotBkColor);
    if (n == L"itemhotimage") return image(info.hotImage);
    if (n == L"itemdisabledtextcolor") return color(info.disabledTextColor);
    if (n == L"itemdisabledbkcolor") return color(info.disabledBkColor);
    if (n == L"itemdisabledimage") return image(info.disabledImage);
    if (n == L"itemvlinesize") {
        info.vLineSize = _wtoi(value);
        return ListInfoChange::kRepaint;
    }
    if (n == L"itemvlinecolor") return color(info.vLineColor);
    if (n == L"itemhlinesize") {
        // The line lies in the gap between rows, so the rows move.
        info.hLineSize = _wtoi(value);
        return ListInfoChange::kRelayout;
    }
    if (n == L"itemhlinecolor") return color(info.hLineColor);
    if (n == L"itemshowhtml") {
        const bool on = ReadFlag(value);
        const bool changed = on != info.showHtml;
        info.showHtml = on;
        // Relayout happens only when the flag actually flips; setting the same value again just
        // repaints.
        return changed ? ListInfoChange::kRelayout : ListInfoChange::kRepaint;
    }
    return ListInfoChange::kUnknown;
}

}  // namespace Weft
