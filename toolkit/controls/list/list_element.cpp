/*
 * Implements the list's row controls. Plain rows and label rows measure and draw one text. Text
 * rows have one text per column, link hit-testing and an optional text provider. Container rows
 * hold child controls and can expand, and horizontal box rows put each child in its own column.
 * ListRowLogic templates hold the shared logic for selection, hiding, activation, hot tracking,
 * clipped repainting and background painting; both base classes call them with a flag that selects
 * their differences. Rows read colors, font, padding, item height and column rectangles from the
 * owner's ListInfo, so without an owner most measuring and painting does nothing.
 */
#include "toolkit/controls/list/list_element.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/controls/basic/text_style.h"
#include "toolkit/controls/control_state.h"
#include "toolkit/controls/hot_tracking.h"
#include "toolkit/controls/image_record.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// Control flag of every row.
constexpr UINT kRowFlag = 4;

}  // namespace

// What plain and container rows share, written once over both row classes.
struct ListRowLogic {
    template <typename Row>
    static void SetOwner(Row& row, CControlUI* owner) {
        // A null owner leaves the row's current owner in place.
        if (owner != nullptr) row.m_pOwner = AsListOwner(owner);
    }

    // A plain row asks its owner with its own notification flag, a container
    // row always with a notification.
    template <typename Row>
    static bool Select(Row& row, bool select, bool triggerEvent, bool plain) {
        // A disabled row refuses, and a request for the current state succeeds without notifying.
        // Only selecting calls the owner with the row's index; deselecting just repaints.
        if (!row.IsEnabled()) return false;
        if (select == row.m_bSelected) return true;
        row.m_bSelected = select;
        if (select && row.m_pOwner != nullptr) {
            row.m_pOwner->SelectItem(row.m_iIndex, triggerEvent, plain ? triggerEvent : true);
        }
        row.InvalidateItem();
        return true;
    }

    template <typename Row>
    static void AfterSetVisible(Row& row) {
        // Hiding a selected row clears its flag and has the owner select nothing, so the list does
        // not keep a hidden current row; every other change does nothing.
        if (row.IsVisible() || !row.m_bSelected) return;
        row.m_bSelected = false;
        if (row.m_pOwner != nullptr) row.m_pOwner->SelectItem(-1, false, true);
    }

    template <typename Row>
    static void AfterSetEnabled(Row& row) {
        // Disabling drops the hot and pressed state, so the row does not keep painting as hot.
        if (!row.IsEnabled()) row.m_uButtonState = 0;
    }

    template <typename Row>
    static bool Activate(Row& row) {
        // A hidden or disabled row sends no "itemactivate" and returns false.
        if (!row.IsVisible() || !row.IsEnabled()) return false;
        if (row.m_pManager != nullptr) row.m_pManager->SendNotify(&row, L"itemactivate");
        return true;
    }

    template <typename Row>
    static void Invalidate(Row& row) {
        if (!row.IsVisible()) return;
        CControlUI* parent = row.GetParent();
        // Outside a container, the row invalidates itself the usual way.
        if (parent == nullptr || parent->QueryInterfaceByName(L"Container") == nullptr) {
            row.Invalidate();
            return;
        }
        RECT area;
        const RECT inner = parent->GetClientPos();
        // Only the part of the row that lies inside the parent's client area and inside every
        // higher ancestor is repainted. A row from y 0 to 100 in a client area from 20 to 80
        // repaints 20 to 80, and an empty intersection repaints nothing.
        if (!::IntersectRect(&area, &row.GetPos(), &inner)) return;
        for (CControlUI* ancestor = parent->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent()) {
            if (!::IntersectRect(&area, &area, &ancestor->GetPos())) return;
        }
        if (row.m_pManager != nullptr) row.m_pManager->Invalidate(area);
    }

    // Hot tracking of MouseEnter and MouseLeave; false for other kinds.
    template <typename Row>
    static bool TrackHot(Row& row, const ControlEvent& event) {
        bool changed = false;
        // Weft::TrackHot updates m_uButtonState and reports whether it changed, and only a change
        // repaints.
        const HotEvent kind = Weft::TrackHot(row, row.m_uButtonState, event, changed);
        if (changed) row.InvalidateItem();
        return kind != HotEvent::kOther;
    }

    // A double click or Return on an enabled row activates it; true when the
    // event was one of them.
    template <typename Row>
    static bool HandleActivation(Row& row, const ControlEvent& event) {
        const bool doubleClick = event.Type == kEventDoubleClick;
        const bool enter = event.Type == kEventKeyDown && event.chKey == VK_RETURN && row.IsKeyboardEnabled();
        if (!doubleClick && !enter) return false;
        // On a disabled row a double click is swallowed, but Return is left for the next handler.
        if (!row.IsEnabled()) return doubleClick;
        row.Activate();
        row.InvalidateItem();
        return true;
    }

    // A press of either button on an enabled row: "itemclick", then the row selects itself.
    template <typename Row>
    static void Press(Row& row) {
        if (!row.IsEnabled()) return;
        if (row.m_pManager != nullptr) row.m_pManager->SendNotify(&row, L"itemclick");
        // Selecting with triggerEvent set asks the owner to take focus, as a user click does.
        row.Select(true, true);
        row.InvalidateItem();
    }

    // Mouse input of a row that does not take it goes to the owner.
    template <typename Row, typename Base>
    static bool HandOnMouse(Row& row, ControlEvent& event, Base&& base) {
        // Only mouse events for a row whose mouse input is off are handed on: to the owner, or to
        // the base handler when there is no owner.
        if (row.IsMouseEnabled() || !IsMouseEventKind(event.Type)) return false;
        if (row.m_pOwner != nullptr) {
            row.m_pOwner->DoEvent(event);
        } else {
            base(event);
        }
        return true;
    }

    template <typename Row>
    static void DrawBk(Row& row, HDC dc, const RECT& rect, bool plain) {
        if (row.m_pOwner == nullptr) return;
        ListInfo* info = row.m_pOwner->GetListInfo();
        if (info == nullptr) return;
        const bool hot = (row.m_uButtonState & kStateHot) != 0;
        const bool disabled = !row.IsEnabled();
        // Alternate rows are picked by draw-index parity. They get no base color and skip the
        // list's background image, so the body's alternate background shows through.
        const bool alternate = info->alternateBk && row.m_iDrawIndex % 2 == info->alternateParity;
        uint32_t color = alternate ? 0 : info->bkColor;
        // For plain rows the later checks win, so disabled beats hot and hot beats selected; a hot
        // row gets hotBkColor even when it is 0 and then fills nothing.
        if (plain) {
            if (row.m_bSelected) color = info->selectedBkColor;
            if (hot) color = info->hotBkColor;
            if (disabled) color = info->disabledBkColor;
        } else if (disabled && info->disabledBkColor != 0) {
            color = info->disabledBkColor;
        } else {
            if (hot && info->hotBkColor != 0) color = info->hotBkColor;
            if (row.m_bSelected && info->selectedBkColor != 0) color = info->selectedBkColor;
        }
        // A color of 0 means no fill.
        if (color != 0) CCanvas::FillColor(dc, rect, row.ApplyHslToColor(color));
        const RECT& paint = row.GetPaintRect();
        const auto draw = [&](ImageDrawInfo& image) { return DrawImageRecord(dc, row.m_pManager, rect, paint, image); };
        // Images are tried in this order: disabled, selected, hot, the row's own image, then the
        // list's image. The first one that draws ends the painting.
        if (disabled && draw(info->disabledImage)) return;
        if (row.m_bSelected && draw(info->selectedImage)) return;
        if (hot && draw(info->hotImage)) return;
        if (draw(row.m_bkImage)) return;
        if (!alternate) draw(info->bkImage);
    }
};

// Plain rows ------------------------------------------------------------------

const wchar_t* CListElementUI::GetControlClass() const {
    return L"ListElement";
}

void* CListElementUI::QueryInterfaceByName(const wchar_t* name) {
    // The IListItem query returns the interface subobject, whose address can differ from this.
    if (wcscmp(name, L"IListItem") == 0) return static_cast<IListItemUI*>(this);
    if (wcscmp(name, L"ListElement") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

UINT CListElementUI::GetControlFlags() const {
    return kRowFlag;
}

bool CListElementUI::Activate() {
    return ListRowLogic::Activate(*this);
}

void CListElementUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    ListRowLogic::AfterSetVisible(*this);
}

void CListElementUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    ListRowLogic::AfterSetEnabled(*this);
}

void CListElementUI::SetOwner(CControlUI* owner) {
    ListRowLogic::SetOwner(*this, owner);
}

bool CListElementUI::Select(bool select, bool triggerEvent) {
    return ListRowLogic::Select(*this, select, triggerEvent, true);
}

void CListElementUI::InvalidateItem() {
    ListRowLogic::Invalidate(*this);
}

void CListElementUI::DrawItemBk(HDC dc, const RECT& rect) {
    ListRowLogic::DrawBk(*this, dc, rect, true);
}

uint32_t CListElementUI::StateTextColor(const ListInfo& info) const {
    // The later checks win: disabled beats hot, hot beats selected, and selected beats the normal
    // color.
    uint32_t color = info.textColor;
    if (m_bSelected) color = info.selectedTextColor;
    if ((m_uButtonState & kStateHot) != 0) color = info.hotTextColor;
    if (!IsEnabled()) color = info.disabledTextColor;
    return color;
}

void CListElementUI::DoEvent(ControlEvent& event) {
    // The order is: mouse hand-off for rows without mouse input, then activation, then everything
    // else to the owner or the base control.
    if (ListRowLogic::HandOnMouse(*this, event, [this](ControlEvent& e) { CControlUI::DoEvent(e); })) return;
    if (ListRowLogic::HandleActivation(*this, event)) return;
    if (m_pOwner != nullptr) {
        m_pOwner->DoEvent(event);
    } else {
        CControlUI::DoEvent(event);
    }
}

void CListElementUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, L"selected") == 0) {
        // The attribute's presence selects, whatever its value: layouts written for that
        // say selected="false" and expect the row selected.
        Select(true, true);
        return;
    }
    CControlUI::SetAttribute(name, value);
}

// Label rows -------------------------------------------------------------------

const wchar_t* CListLabelElementUI::GetControlClass() const {
    return L"ListLabelElement";
}

void* CListLabelElementUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"ListLabelElement") == 0) return this;
    return CListElementUI::QueryInterfaceByName(name);
}

void CListLabelElementUI::SetText(const wchar_t* text) {
    CListElementUI::SetText(text);
    // Text, fixed size and owner all feed the cached estimate, so a change to any of them forces a
    // new measurement.
    NeedEstimate();
}

void CListLabelElementUI::SetFixedWidthRaw(int width) {
    NeedEstimate();
    CListElementUI::SetFixedWidthRaw(width);
}

void CListLabelElementUI::SetFixedHeightRaw(int height) {
    NeedEstimate();
    CListElementUI::SetFixedHeightRaw(height);
}

void CListLabelElementUI::SetOwner(CControlUI* owner) {
    // A new owner brings a different ListInfo, so the old estimate no longer holds.
    NeedEstimate();
    CListElementUI::SetOwner(owner);
}

void CListLabelElementUI::DoEvent(ControlEvent& event) {
    if (ListRowLogic::HandOnMouse(*this, event, [this](ControlEvent& e) { CControlUI::DoEvent(e); })) return;
    // MouseEnter and MouseLeave end at hot tracking.
    if (ListRowLogic::TrackHot(*this, event)) return;
    switch (event.Type) {
        // A press of either button sends "itemclick" and selects the row, and the event stops
        // here.
        case kEventButtonDown:
        case kEventRButtonDown:
            ListRowLogic::Press(*this);
            return;
        // Moves and left-button releases are swallowed instead of reaching the owner.
        case kEventMouseMove:
        case kEventButtonUp:
            return;
        default:
            CListElementUI::DoEvent(event);
    }
}

SIZE CListLabelElementUI::EstimateText(SIZE available, int width, const wchar_t* text) {
    ListInfo* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
    if (info == nullptr) return {0, 0};
    // The height comes from the row's fixed height, or else from the list's item height.
    const int fixedHeight = m_cxyFixed.cy > 0 ? m_cxyFixed.cy : info->itemHeight;
    // When both sizes are known, no text is measured and the cache is left untouched.
    if (width > 0 && fixedHeight != 0) return {width, fixedHeight};
    const bool singleLine = (info->textStyle & DT_SINGLELINE) != 0;
    // Wrapped text depends on the available size; single-line text does not.
    if (!singleLine && (available.cx != m_szAvailableLast.cx || available.cy != m_szAvailableLast.cy)) {
        NeedEstimate();
    }
    const RECT& padding = info->textPadding;
    // A change to any list setting that affects measuring also invalidates the cached size.
    if (info->itemHeight != m_iLastItemHeight || info->font != m_iLastFont || info->textStyle != m_uLastTextStyle ||
        !::EqualRect(&padding, &m_rcLastTextPadding)) {
        NeedEstimate();
    }
    if (!m_bNeedEstimate) return m_cxyEstimated;
    // The cache keys are stored before measuring, so the next call has something to compare
    // against.
    m_szAvailableLast = available;
    m_iLastItemHeight = info->itemHeight;
    m_iLastFont = info->font;
    m_uLastTextStyle = info->textStyle;
    m_rcLastTextPadding = padding;
    m_bNeedEstimate = false;
    SIZE size = {width, fixedHeight};
    // The alignment bits are dropped and DT_CALCRECT is added, so the call only computes the text
    // rectangle.
    const UINT style = (info->textStyle & ~(DT_CENTER | DT_RIGHT)) | DT_CALCRECT;
    const HDC dc = m_pManager != nullptr ? m_pManager->GetPaintDC() : nullptr;
    const auto measure = [&](RECT rect) {
        return MeasureControlText(dc, m_pManager, rect, text, info->font, style, info->showHtml, m_bNoScaling, {0, 0});
    };
    if (singleLine) {
        if (size.cy == 0) {
            const int lineHeight = m_pManager != nullptr ? m_pManager->GetFontInfo(info->font)->metrics.tmHeight : 0;
            // Single-line height is the font's tmHeight plus 8 plus the vertical padding: a
            // tmHeight of 16 with padding 2 and 2 gives 28.
            size.cy = lineHeight + 8 + padding.top + padding.bottom;
        }
        if (size.cx == 0) {
            // The width is measured in a rect 9999 wide, and then the horizontal padding is added.
            const RECT measured = measure({0, 0, 9999, size.cy});
            size.cx = padding.left + padding.right + measured.right - measured.left;
        }
    } else {
        // Multi-line text wraps within the available width when no width is given, and the height
        // is the wrapped text plus the vertical padding.
        if (size.cx == 0) size.cx = available.cx;
        const RECT measured = measure({padding.left, 0, size.cx - padding.right, 9999});
        size.cy = padding.top + padding.bottom + measured.bottom - measured.top;
    }
    m_cxyEstimated = size;
    return size;
}

SIZE CListLabelElementUI::EstimateSize(SIZE available) {
    return EstimateText(available, m_cxyFixed.cx, m_sText);
}

bool CListLabelElementUI::DoPaint(HDC dc, const RECT& /*paint*/, CControlUI* /*stopControl*/) {
    // Only the background and text are painted, and the call always returns true.
    DrawItemBk(dc, m_rcItem);
    DrawItemText(dc, m_rcItem);
    return true;
}

void CListLabelElementUI::DrawItemTextColored(HDC dc, const RECT& rect, uint32_t color) {
    // Empty text, no owner or no ListInfo draws nothing; otherwise the text sits inside the list's
    // text padding.
    if (m_sText.IsEmpty() || m_pOwner == nullptr) return;
    ListInfo* info = m_pOwner->GetListInfo();
    if (info == nullptr) return;
    RECT area = {rect.left + info->textPadding.left, rect.top + info->textPadding.top,
                 rect.right - info->textPadding.right, rect.bottom - info->textPadding.bottom};
    if (info->showHtml) {
        // Label rows collect no link rectangles.
        int noLinks = 0;
        CCanvas::PaintHtmlText(dc, m_pManager, area, m_sText, color, nullptr, nullptr, noLinks, info->font,
                               info->textStyle, m_bNoScaling);
        return;
    }
    CCanvas::PaintText(dc, m_pManager, area, m_sText, color, info->font, info->textStyle);
}

void CListLabelElementUI::DrawItemText(HDC dc, const RECT& rect) {
    if (m_pOwner == nullptr || m_pOwner->GetListInfo() == nullptr) return;
    DrawItemTextColored(dc, rect, StateTextColor(*m_pOwner->GetListInfo()));
}

// Text rows ------------------------------------------------------------------

const wchar_t* CListTextElementUI::GetControlClass() const {
    return L"ListTextElement";
}

void* CListTextElementUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"ListTextElement") == 0) return this;
    return CListLabelElementUI::QueryInterfaceByName(name);
}

UINT CListTextElementUI::GetControlFlags() const {
    // The hand-cursor flag is set only while the row is enabled and the last paint found links.
    return IsEnabled() && m_nLinks > 0 ? kRowFlag | kFlagSetCursor : kRowFlag;
}

void CListTextElementUI::SetOwner(CControlUI* owner) {
    // The owner is also kept as an IList, for texts, the provider and ListInfo; a null owner keeps
    // the old one.
    if (owner != nullptr) m_pListOwner = static_cast<IListUI*>(owner->QueryInterfaceByName(L"IList"));
    CListLabelElementUI::SetOwner(owner);
}

CWeftString CListTextElementUI::CellText(int column) const {
    IListTextProvider* provider = m_pListOwner != nullptr ? m_pListOwner->GetTextProvider() : nullptr;
    // When a provider is set, it supplies every cell, given the row's index and the column.
    if (provider != nullptr) return provider->GetItemText(const_cast<CListTextElementUI*>(this), m_iIndex, column);
    // Without column texts, column 0 falls back to the row's plain text; a missing column gives an
    // empty string.
    if (column == 0 && m_aTexts.empty()) return m_sText;
    const CWeftString* text = GetColumnText(column);
    return text != nullptr ? *text : CWeftString();
}

void CListTextElementUI::SetColumnText(int column, const wchar_t* text) {
    ListInfo* info = m_pListOwner != nullptr ? m_pListOwner->GetListInfo() : nullptr;
    // The call is ignored when there is no ListInfo or the column is outside the current column
    // count.
    if (info == nullptr || column < 0 || column >= info->columnCount) return;
    NeedEstimate();
    // The slot array grows to the column count and is never shrunk here.
    if (static_cast<int>(m_aTexts.size()) < info->columnCount) m_aTexts.resize(info->columnCount);
    std::unique_ptr<CWeftString>& slot = m_aTexts[column];
    if (slot != nullptr) {
        // An unchanged text returns before repainting, and a null text empties an existing slot.
        if (*slot == (text != nullptr ? text : L"")) return;
        *slot = text != nullptr ? text : L"";
    } else if (text != nullptr) {
        slot = std::make_unique<CWeftString>(text);
    }
    InvalidateItem();
}

const CWeftString* CListTextElementUI::GetColumnText(int column) const {
    if (column < 0 || column >= static_cast<int>(m_aTexts.size())) return nullptr;
    return m_aTexts[column].get();
}

const CWeftString* CListTextElementUI::GetLinkContent(int index) const {
    // Valid indices run from 0 up to the count found by the last paint.
    return index >= 0 && index < m_nLinks ? &m_sLinks[index] : nullptr;
}

int CListTextElementUI::LinkAt(POINT point) const {
    // The link rectangles come from the last paint, and the first one that holds the point wins.
    for (int i = 0; i < m_nLinks; ++i) {
        if (::PtInRect(&m_rcLinks[i], point)) return i;
    }
    return -1;
}

void CListTextElementUI::DoEvent(ControlEvent& event) {
    if (ListRowLogic::HandOnMouse(*this, event, [this](ControlEvent& e) { CControlUI::DoEvent(e); })) return;
    // The link under the pointer is looked up for every event, from the event's mouse position.
    const int link = LinkAt(event.ptMouse);
    if (event.Type == kEventSetCursor && link >= 0) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return;
    }
    // Releasing the left button over a link on an enabled row sends "link" with the link's index,
    // and the event goes no further.
    if (event.Type == kEventButtonUp && IsEnabled() && link >= 0) {
        if (m_pManager != nullptr) m_pManager->SendNotify(this, L"link", link);
        return;
    }
    // Moving onto a different link, or off one, repaints the row for the hover change.
    if (m_nLinks > 0 && event.Type == kEventMouseMove && link != m_nHoverLink) {
        m_nHoverLink = link;
        InvalidateItem();
    }
    // On MouseLeave while a link is hot: if the pointer is still over that link, the row registers
    // as an input control with the manager. Otherwise the hover is cleared, the row is repainted
    // and it is unregistered.
    if (m_nLinks > 0 && event.Type == kEventMouseLeave && m_nHoverLink >= 0) {
        if (link == m_nHoverLink) {
            if (m_pManager != nullptr) m_pManager->RegisterInputControl(this);
        } else {
            m_nHoverLink = -1;
            InvalidateItem();
            if (m_pManager != nullptr) m_pManager->UnregisterInputControl(this);
        }
    }
    // Everything else, including the cases above that fall through, continues as a label row.
    CListLabelElementUI::DoEvent(event);
}

SIZE CListTextElementUI::EstimateSize(SIZE available) {
    ListInfo* info = m_pListOwner != nullptr ? m_pListOwner->GetListInfo() : nullptr;
    if (info == nullptr) return {0, 0};
    int width = m_cxyFixed.cx;
    // Without a fixed width the row spans the columns: a first left of 0 and a last right of 400
    // give 400.
    if (width == 0 && info->columnCount > 0) {
        width = info->columns[info->columnCount - 1].right - info->columns[0].left;
    }
    // The estimate keys on the column 0 text, which may come from the provider.
    const CWeftString text = CellText(0);
    if (text != m_sLastText) {
        m_sLastText = text;
        NeedEstimate();
    }
    // A change in the column span forces a new estimate; with no columns the stored span is 0.
    if (info->columnCount > 0 && width != m_iLastColumnsWidth) NeedEstimate();
    m_iLastColumnsWidth = info->columnCount > 0 ? width : 0;
    return EstimateText(available, width, text);
}

void CListTextElementUI::DrawItemText(HDC dc, const RECT& rect) {
    ListInfo* info = m_pListOwner != nullptr ? m_pListOwner->GetListInfo() : nullptr;
    if (info == nullptr) return;
    const uint32_t color = StateTextColor(*info);
    // The link slots are refilled on every paint, across all cells.
    m_nLinks = 0;
    const RECT& padding = info->textPadding;
    const auto draw = [&](RECT cell, const CWeftString& text) {
        RECT area = {cell.left + padding.left, cell.top + padding.top, cell.right - padding.right,
                     cell.bottom - padding.bottom};
        if (!info->showHtml) {
            CCanvas::PaintText(dc, m_pManager, area, text, color, info->font, info->textStyle);
            return;
        }
        // room is the number of free link slots; when there are none, PaintHtmlText gets no
        // arrays.
        int room = kMaxLinks - m_nLinks;
        const bool collect = room > 0;
        CCanvas::PaintHtmlText(dc, m_pManager, area, text, color, collect ? &m_rcLinks[m_nLinks] : nullptr,
                               collect ? &m_sLinks[m_nLinks] : nullptr, room, info->font, info->textStyle,
                               m_bNoScaling);
        // m_nLinks advances by room as the call left it, capped at the free slots, so it never
        // passes kMaxLinks.
        if (collect) m_nLinks += std::min(room, kMaxLinks - m_nLinks);
    };
    // Without columns, the whole row is one cell that shows column 0.
    if (info->columnCount <= 0) {
        draw(rect, CellText(0));
    } else {
        for (int i = 0; i < info->columnCount; ++i) {
            // Each cell takes its horizontal extent from the column rect and its vertical extent
            // from the row.
            RECT cell = {info->columns[i].left, rect.top, info->columns[i].right, rect.bottom};
            // Every column except the last gets a vertical line at its right edge, and its text
            // cell stops before the line: a column from 0 to 100 with vLineSize 1 draws the line
            // from 99 to 100.
            if (info->vLineSize > 0 && i < info->columnCount - 1) {
                CCanvas::FillColor(dc, {cell.right - info->vLineSize, rect.top, cell.right, rect.bottom},
                                   info->vLineColor);
                cell.right -= info->vLineSize;
            }
            draw(cell, CellText(i));
        }
    }
    // The slots past the collected links are emptied.
    for (int i = m_nLinks; i < kMaxLinks; ++i) {
        m_rcLinks[i] = {};
        m_sLinks[i].Empty();
    }
}

// Container rows -------------------------------------------------------------

const wchar_t* CListContainerElementUI::GetControlClass() const {
    return L"ListContainerElement";
}

void* CListContainerElementUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"IListItem") == 0) return static_cast<IListItemUI*>(this);
    if (wcscmp(name, L"ListContainerElement") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

UINT CListContainerElementUI::GetControlFlags() const {
    return kRowFlag;
}

bool CListContainerElementUI::Activate() {
    return ListRowLogic::Activate(*this);
}

void CListContainerElementUI::SetVisible(bool visible) {
    CContainerUI::SetVisible(visible);
    ListRowLogic::AfterSetVisible(*this);
}

void CListContainerElementUI::SetEnabled(bool enabled) {
    CContainerUI::SetEnabled(enabled);
    ListRowLogic::AfterSetEnabled(*this);
}

void CListContainerElementUI::SetOwner(CControlUI* owner) {
    ListRowLogic::SetOwner(*this, owner);
}

bool CListContainerElementUI::Select(bool select, bool triggerEvent) {
    return ListRowLogic::Select(*this, select, triggerEvent, false);
}

bool CListContainerElementUI::Expand(bool expand) {
    if (m_pOwner == nullptr) return false;
    // Asking for the current state succeeds without involving the owner.
    if (expand == m_bExpanded) return true;
    // The state is stored before the expandable check, so a non-expandable row records it but
    // neither asks the owner nor notifies.
    m_bExpanded = expand;
    if (!m_bExpandable) return true;
    // When the owner refuses, false is returned and no notification is sent.
    if (!m_pOwner->ExpandItem(m_iIndex, expand)) return false;
    if (m_pManager != nullptr) m_pManager->SendNotify(this, expand ? L"itemexpand" : L"itemcollapse");
    return true;
}

void CListContainerElementUI::InvalidateItem() {
    ListRowLogic::Invalidate(*this);
}

void CListContainerElementUI::DrawItemBk(HDC dc, const RECT& rect) {
    ListRowLogic::DrawBk(*this, dc, rect, false);
}

void CListContainerElementUI::DoEvent(ControlEvent& event) {
    if (ListRowLogic::HandOnMouse(*this, event, [this](ControlEvent& e) { CContainerUI::DoEvent(e); })) return;
    // Unlike label rows, these rows check activation before hot tracking.
    if (ListRowLogic::HandleActivation(*this, event)) return;
    switch (event.Type) {
        case kEventButtonDown:
        case kEventRButtonDown:
            ListRowLogic::Press(*this);
            return;
        // Moves and left-button releases stop here.
        case kEventMouseMove:
        case kEventButtonUp:
            return;
        // MouseEnter and MouseLeave update the hot state and then still go on to the owner.
        case kEventMouseEnter:
        case kEventMouseLeave:
            ListRowLogic::TrackHot(*this, event);
            break;
        default:
            break;
    }
    // All remaining events go to the owner, or to the container base when there is no owner.
    if (m_pOwner != nullptr) {
        m_pOwner->DoEvent(event);
    } else {
        CContainerUI::DoEvent(event);
    }
}

void CListContainerElementUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, L"selected") == 0) {
        // As for label rows, the value is not looked at.
        Select(true, true);
    } else if (wcscmp(name, L"expandable") == 0) {
        SetExpandable(ReadFlag(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

SIZE CListContainerElementUI::EstimateSize(SIZE /*available*/) {
    // The available size is ignored. The fixed size is used, with the list's item height when no
    // fixed height is set, and the width stays the fixed width, which is 0 when unset.
    SIZE size = m_cxyFixed;
    if (size.cy == 0) {
        ListInfo* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
        size.cy = info != nullptr ? info->itemHeight : 0;
    }
    return size;
}

bool CListContainerElementUI::DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) {
    // The background is painted first, then the children over it.
    DrawItemBk(dc, m_rcItem);
    return CContainerUI::DoPaint(dc, paint, stopControl);
}

// Horizontal box rows --------------------------------------------------------

const wchar_t* CListHBoxElementUI::GetControlClass() const {
    return L"ListHBoxElement";
}

void* CListHBoxElementUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"ListHBoxElement") == 0) return this;
    return CListContainerElementUI::QueryInterfaceByName(name);
}

void CListHBoxElementUI::SetPos(RECT rect, bool needInvalidate) {
    // Without an owner, the row lays out its children like a plain container.
    if (m_pOwner == nullptr) {
        CListContainerElementUI::SetPos(rect, needInvalidate);
        return;
    }
    // Only the row's own rect is set here, and each child is placed by hand below.
    CControlUI::SetPos(rect, needInvalidate);
    ListInfo* info = m_pOwner->GetListInfo();
    if (info == nullptr) return;
    int column = 0;
    PlaceChildren([&](CControlUI* child, int) {
        const RECT p = child->GetPadding();
        // With no columns, every child fills the row less its own padding.
        if (info->columnCount == 0) {
            child->SetPos(
                {m_rcItem.left + p.left, m_rcItem.top + p.top, m_rcItem.right - p.right, m_rcItem.bottom - p.bottom},
                false);
            return;
        }
        // Children past the last column are not placed and keep their previous position.
        if (column >= info->columnCount) return;
        // The n-th child takes column n's horizontal span and the row's height, less its padding.
        RECT cell = {info->columns[column].left + p.left, m_rcItem.top + p.top, info->columns[column].right - p.right,
                     m_rcItem.bottom - p.bottom};
        // Every column except the last gives up room for the vertical line that DoPaint draws.
        if (info->vLineSize > 0 && column < info->columnCount - 1) cell.right -= info->vLineSize;
        child->SetPos(cell, false);
        ++column;
    });
}

bool CListHBoxElementUI::DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) {
    ListInfo* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
    // Without ListInfo nothing is painted, not even the children.
    if (info == nullptr) return true;
    DrawItemBk(dc, m_rcItem);
    if (info->vLineSize > 0) {
        // Lines go at the right edge of every column except the last, in vLineColor with the row's
        // HSL adjustment applied.
        for (int i = 0; i < info->columnCount - 1; ++i) {
            const int right = info->columns[i].right;
            CCanvas::FillColor(dc, {right - info->vLineSize, m_rcItem.top, right, m_rcItem.bottom},
                               ApplyHslToColor(info->vLineColor));
        }
    }
    return CContainerUI::DoPaint(dc, paint, stopControl);
}

}  // namespace Weft
