/*
 * Drop-down list: the rows are the combo's own children but are laid out and shown only in the
 * pop-up CComboWnd, whose CComboBodyUI paints them with the combo's list info. The box paints a
 * state image and the selected row's text, or a display text, and never its rows. The ListRows
 * helpers keep m_iCurSel on the right row as rows are added, moved and removed, and rows leave the
 * pop-up body before the combo removes them. Activate opens the pop-up; SelectItem closes it
 * unless keyboard stepping has turned m_bCloseOnSelect off.
 */
#include "toolkit/controls/list/combo.h"

#include <cwchar>

#include "toolkit/controls/control_state.h"
#include "toolkit/controls/hot_tracking.h"
#include "toolkit/controls/image_record.h"
#include "toolkit/controls/list/list_rows.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// A box line is this much taller than the default font's text height.
constexpr int kLineAllowance = 8;
// The text shown instead of the current row starts this far in.
constexpr int kDisplayTextIndent = 10;

}  // namespace

const wchar_t* CComboBodyUI::GetControlClass() const {
    return L"CComboBodyUI";
}

bool CComboBodyUI::DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) {
    // Without an owner the rows are painted with no list info.
    return ListRows::PaintBody(*this, dc, paint, stopControl, m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr);
}

CComboUI::CComboUI() {
    // Row text is single-line, vertically centred and ellipsed at the end.
    m_info.textStyle = DT_END_ELLIPSIS | DT_VCENTER | DT_SINGLELINE;
    m_info.alternateParity = 0;
    m_szDropBox = {ScaleValueF(m_szDropBoxRaw.cx), ScaleValueF(m_szDropBoxRaw.cy)};
}

CComboUI::~CComboUI() {
    // An open pop-up is closed through CloseForDyingOwner while the combo still exists.
    if (m_pWindow != nullptr) m_pWindow->CloseForDyingOwner();
}

void CComboUI::ForgetInDropWindow(CControlUI* row) {
    CComboBodyUI* body = m_pWindow != nullptr ? m_pWindow->GetBody() : nullptr;
    if (body == nullptr) return;
    // A row leaves the pop-up body without being destroyed, since the combo still owns it; a null
    // row clears the body.
    if (row != nullptr) {
        body->Remove(row, true);
    } else {
        body->RemoveAll();
    }
}

const wchar_t* CComboUI::GetControlClass() const {
    return L"Combo";
}

void* CComboUI::QueryInterfaceByName(const wchar_t* name) {
    if (wcscmp(name, L"IListOwner") == 0) return static_cast<IListOwnerUI*>(this);
    if (wcscmp(name, L"Combo") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

UINT CComboUI::GetControlFlags() const {
    // The combo is a tab stop only while keyboard input is enabled.
    return IsKeyboardEnabled() ? static_cast<UINT>(kFlagTabStop) : 0u;
}

bool CComboUI::Activate() {
    if (!IsVisible() || !IsEnabled()) return false;
    // An open pop-up is kept; no second one is made.
    if (m_pWindow != nullptr) return true;
    auto* window = new CComboWnd;
    // m_pWindow is set before Init and cleared if Init fails, so a failed open leaves the combo
    // closed and returns false.
    m_pWindow = window;
    if (!window->Init(this)) {
        m_pWindow = nullptr;
        delete window;
        return false;
    }
    // "dropdown" is sent only after a successful open.
    if (m_pManager != nullptr) m_pManager->SendNotify(this, L"dropdown");
    Invalidate();
    return true;
}

CWeftString CComboUI::GetText() const {
    // Empty when nothing is selected or the index names no row.
    CControlUI* row = GetItemAtIndex(m_iCurSel);
    return row != nullptr ? row->GetText() : CWeftString();
}

void CComboUI::SetPos(RECT rect, bool needInvalidate) {
    // The rows are laid out only in the pop-up.
    for (int i = 0; i < m_items.GetSize(); ++i)
        static_cast<CControlUI*>(m_items[i])->SetPos({0, 0, 0, 0}, false);
    // The container's own layout is bypassed: the box is sized as a plain control.
    CControlUI::SetPos(rect, needInvalidate);
}

void CComboUI::Move(SIZE offset, bool needInvalidate) {
    // Only the box moves; the rows keep their zero rectangles.
    CControlUI::Move(offset, needInvalidate);
}

void CComboUI::SetEnabled(bool enabled) {
    CContainerUI::SetEnabled(enabled);
    // Disabling clears every button state bit, so no pushed or hot look remains.
    if (!IsEnabled()) m_uButtonState = 0;
}

void CComboUI::OnDpiScaleChanged() {
    CContainerUI::OnDpiScaleChanged();
    // Every scaled size is rebuilt from its raw value, and each state and list image record is
    // reset.
    SetDropBoxSize(m_szDropBoxRaw);
    const RECT& p = m_rcTextPaddingRaw;
    m_rcTextPadding = {ScaleValueF(p.left), ScaleValueF(p.top), ScaleValueF(p.right), ScaleValueF(p.bottom)};
    m_info.itemHeight = ScaleValueF(m_iItemHeightRaw);
    const RECT& q = m_rcItemTextPaddingRaw;
    m_info.textPadding = {ScaleValueF(q.left), ScaleValueF(q.top), ScaleValueF(q.right), ScaleValueF(q.bottom)};
    for (ImageDrawInfo* image : {&m_normalImage, &m_hotImage, &m_pushedImage, &m_focusedImage, &m_disabledImage,
                                 &m_info.bkImage, &m_info.selectedImage, &m_info.hotImage, &m_info.disabledImage}) {
        image->Reset();
    }
}

void CComboUI::SetDropBoxSize(SIZE size) {
    m_szDropBoxRaw = size;
    m_szDropBox = {ScaleValueF(size.cx), ScaleValueF(size.cy)};
}

void CComboUI::SetDisplayText(const wchar_t* text) {
    m_sDisplayText = text != nullptr ? text : L"";
    Invalidate();
}

void CComboUI::SetImage(ImageDrawInfo& info, const wchar_t* image) {
    if (StoreImageRecord(info, image, m_bNoScaling)) Invalidate();
}

void CComboUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    SIZE pair = {};
    if (n == L"textpadding") {
        m_rcTextPaddingRaw = ReadRectValue(value);
        const RECT& p = m_rcTextPaddingRaw;
        m_rcTextPadding = {ScaleValueF(p.left), ScaleValueF(p.top), ScaleValueF(p.right), ScaleValueF(p.bottom)};
        Invalidate();
    } else if (n == L"showtext") {
        // This setting, the colours, the font, the drop box, the item height and the item text
        // padding request no repaint; they show at the next paint.
        m_bShowText = ReadFlag(value);
    } else if (n == L"showtextcolor") {
        m_dwShowTextColor = ReadHexColor(value);
    } else if (n == L"font") {
        m_iFont = _wtoi(value);
    } else if (n == L"textcolor") {
        m_dwTextColor = ReadHexColor(value);
    } else if (n == L"hotbkcolor") {
        m_dwHotBkColor = ReadHexColor(value);
    } else if (n == L"pushedbkcolor") {
        m_dwPushedBkColor = ReadHexColor(value);
    } else if (n == L"normalimage") {
        SetImage(m_normalImage, value);
    } else if (n == L"hotimage") {
        SetImage(m_hotImage, value);
    } else if (n == L"pushedimage") {
        SetImage(m_pushedImage, value);
    } else if (n == L"focusedimage") {
        SetImage(m_focusedImage, value);
    } else if (n == L"disabledimage") {
        SetImage(m_disabledImage, value);
    } else if (n == L"dropbox") {
        SetDropBoxAttributeList(value);
    } else if (n == L"dropboxsize") {
        if (ReadNumberPair(value, &pair)) SetDropBoxSize(pair);
    } else if (n == L"itemheight") {
        m_iItemHeightRaw = _wtoi(value);
        m_info.itemHeight = ScaleValueF(m_iItemHeightRaw);
    } else if (n == L"itemtextpadding") {
        m_rcItemTextPaddingRaw = ReadRectValue(value);
        const RECT& q = m_rcItemTextPaddingRaw;
        m_info.textPadding = {ScaleValueF(q.left), ScaleValueF(q.top), ScaleValueF(q.right), ScaleValueF(q.bottom)};
    } else if (ApplyListInfoAttribute(m_info, name, value, m_bNoScaling) == ListInfoChange::kUnknown) {
        CContainerUI::SetAttribute(name, value);
    } else {
        Invalidate();
    }
}

SIZE CComboUI::EstimateSize(SIZE available) {
    // A fixed height goes to the base estimate; otherwise the height is the default font's text
    // height plus 8, e.g. 16 gives 24, and the width is the fixed width, 0 when unset. Without a
    // manager the line is 0, giving 8.
    if (m_cxyFixed.cy != 0) return CControlUI::EstimateSize(available);
    const int line = m_pManager != nullptr ? m_pManager->GetDefaultFontInfo()->metrics.tmHeight : 0;
    return {m_cxyFixed.cx, line + kLineAllowance};
}

// Rows ---------------------------------------------------------------------

bool CComboUI::SetItemIndex(CControlUI* control, int index) {
    // These helpers keep m_iCurSel on the same row as rows are reordered, inserted or removed.
    return ListRows::SetIndex(*this, control, index, m_iCurSel);
}

bool CComboUI::MoveItemRun(CControlUI* first, int count, int newIndex) {
    return ListRows::MoveRun(*this, first, count, newIndex, m_iCurSel);
}

bool CComboUI::Add(CControlUI* control) {
    return ListRows::Append(*this, this, control);
}

bool CComboUI::AddAt(CControlUI* control, int index) {
    return ListRows::Insert(*this, this, control, index, m_iCurSel);
}

bool CComboUI::Remove(CControlUI* control, bool doNotDestroy) {
    // A control that is no row is refused before the pop-up body is touched; a row leaves the body
    // first so the body holds no removed row.
    if (GetItemIndex(control) < 0) return false;
    ForgetInDropWindow(control);
    return ListRows::Remove(*this, *this, control, doNotDestroy, m_iCurSel);
}

bool CComboUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* row = GetItemAtIndex(index);
    // An index that names no row gives false.
    return row != nullptr && Remove(row, doNotDestroy);
}

void CComboUI::RemoveAll() {
    ForgetInDropWindow(nullptr);
    // The selection is reset before the base call.
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
}

bool CComboUI::SelectItem(int index, bool takeFocus, bool sendNotify) {
    // An open pop-up is closed even when the index is already selected, so picking the current row
    // still closes the list.
    if (m_bCloseOnSelect && m_pWindow != nullptr) m_pWindow->Close(1);
    if (index == m_iCurSel) return true;
    const int old = m_iCurSel;
    // The current row is deselected first; if it is no list item the call stops with the selection
    // unchanged.
    if (m_iCurSel >= 0) {
        IListItemUI* current = AsListItem(GetItemAtIndex(m_iCurSel));
        if (current == nullptr) return false;
        current->Select(false, sendNotify);
        m_iCurSel = -1;
    }
    // From here a failure leaves nothing selected: a negative index or no rows clears the
    // selection.
    if (index < 0 || m_items.IsEmpty()) return false;
    // An index past the end selects the last row: 5 rows and index 9 give 4.
    if (index >= GetCount()) index = GetCount() - 1;
    CControlUI* row = GetItemAtIndex(index);
    IListItemUI* item = AsListItem(row);
    // A disabled row, or one that is no list item, is refused and leaves no selection.
    if (row == nullptr || !row->IsEnabled() || item == nullptr) return false;
    m_iCurSel = index;
    // A hidden row becomes the selection without notification and the call returns false.
    if (!row->IsVisible()) {
        item->Select(true, false);
        return false;
    }
    // The row takes focus while the pop-up is open or when asked to.
    if (m_pWindow != nullptr || takeFocus) row->SetFocus();
    item->Select(true, sendNotify);
    // "itemselect" carries the new and the old index; the old one is -1 when nothing was selected.
    if (sendNotify && m_pManager != nullptr) m_pManager->SendNotify(this, L"itemselect", m_iCurSel, old);
    Invalidate();
    return true;
}

void CComboUI::SelectNearest(int index, bool forward) {
    // Keyboard stepping must not close an open pop-up, so closing on select is off for this one
    // call; FindSelectable picks the row from index in the given direction.
    m_bCloseOnSelect = false;
    SelectItem(FindSelectable(index, forward), false, true);
    m_bCloseOnSelect = true;
}

// Input --------------------------------------------------------------------

void CComboUI::DoEvent(ControlEvent& event) {
    // With mouse input off, mouse events go to the parent, or to the container's handling when
    // there is none.
    if (!IsMouseEnabled() && IsMouseEventKind(event.Type)) {
        if (m_pParent != nullptr) {
            m_pParent->DoEvent(event);
        } else {
            CContainerUI::DoEvent(event);
        }
        return;
    }
    switch (event.Type) {
        case kEventSetFocus:
        case kEventKillFocus:
            Invalidate();
            break;
        case kEventButtonDown:
            if (!IsEnabled()) break;
            // A press opens the pop-up and marks the box pushed and captured; the release clears
            // only the capture.
            Activate();
            m_uButtonState |= kStatePushed | kStateCaptured;
            return;
        case kEventButtonUp:
            if ((m_uButtonState & kStateCaptured) == 0) break;
            m_uButtonState &= ~kStateCaptured;
            Invalidate();
            return;
        case kEventKeyDown:
            if (!IsKeyboardEnabled() || !IsEnabled()) break;
            // Up and Page Up step back, Down and Page Down step forward, End and Home go to the
            // ends, F4 opens the pop-up; other keys are swallowed, as is the context menu.
            switch (event.chKey) {
                case VK_UP:
                case VK_PRIOR:
                    SelectNearest(m_iCurSel - 1, false);
                    return;
                case VK_DOWN:
                case VK_NEXT:
                    SelectNearest(m_iCurSel + 1, true);
                    return;
                case VK_END:
                    SelectNearest(GetCount() - 1, true);
                    return;
                case VK_HOME:
                    SelectNearest(0, false);
                    return;
                case VK_F4:
                    Activate();
                    return;
                default:
                    return;
            }
        case kEventContextMenu:
            return;
        case kEventMouseEnter:
        case kEventMouseLeave: {
            bool changed = false;
            // Hover is tracked on m_uButtonState; a leave reported inside the box is consumed
            // here.
            const HotEvent kind = TrackHot(*this, m_uButtonState, event, changed);
            if (changed) Invalidate();
            if (kind == HotEvent::kLeaveInside) return;
            break;
        }
        default:
            break;
    }
    // The wheel does not change the selection: it goes on like any other event.
    CControlUI::DoEvent(event);
}

// Painting -----------------------------------------------------------------

bool CComboUI::DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) {
    // Painted as a plain control: the rows are drawn only in the pop-up.
    return CControlUI::DoPaint(dc, paint, stopControl);
}

bool CComboUI::DrawRecord(HDC dc, ImageDrawInfo& info) {
    return DrawImageRecord(dc, m_pManager, m_rcItem, m_rcPaint, info);
}

void CComboUI::PaintStatusImage(HDC dc) {
    // The focused and disabled bits are refreshed from the control before the image is chosen.
    m_uButtonState = IsFocused() ? (m_uButtonState | kStateFocused) : (m_uButtonState & ~kStateFocused);
    m_uButtonState = IsEnabled() ? (m_uButtonState & ~kStateDisabled) : (m_uButtonState | kStateDisabled);
    ImageDrawInfo* state = nullptr;
    // Precedence is disabled, pushed, hot, focused; pushed and hot first fill their background
    // colour when it is non-zero. A missing or failed state image falls back to the normal one.
    if ((m_uButtonState & kStateDisabled) != 0) {
        state = &m_disabledImage;
    } else if ((m_uButtonState & kStatePushed) != 0) {
        if (m_dwPushedBkColor != 0) CCanvas::FillColor(dc, m_rcItem, ApplyHslToColor(m_dwPushedBkColor));
        state = &m_pushedImage;
    } else if ((m_uButtonState & kStateHot) != 0) {
        if (m_dwHotBkColor != 0) CCanvas::FillColor(dc, m_rcItem, ApplyHslToColor(m_dwHotBkColor));
        state = &m_hotImage;
    } else if ((m_uButtonState & kStateFocused) != 0) {
        state = &m_focusedImage;
    }
    if (state == nullptr || !DrawRecord(dc, *state)) DrawRecord(dc, m_normalImage);
}

void CComboUI::PaintText(HDC dc) {
    if (!m_bShowText) return;
    // A display text replaces the selected row's text, 10 px in from the left, in the show-text
    // colour.
    if (!m_sDisplayText.IsEmpty()) {
        RECT rect = m_rcItem;
        rect.left += kDisplayTextIndent;
        CCanvas::PaintText(dc, m_pManager, rect, m_sDisplayText, m_dwShowTextColor, m_iFont,
                           DT_VCENTER | DT_SINGLELINE);
        return;
    }
    CControlUI* row = GetItemAtIndex(m_iCurSel);
    if (row == nullptr) return;
    const RECT rect = {m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
                       m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
    if (IListItemUI* item = AsListItem(row)) {
        // A list item draws its own text in the padded rectangle, in the combo's text colour when
        // one is set.
        if (m_dwTextColor != 0) {
            item->DrawItemTextColored(dc, rect, m_dwTextColor);
        } else {
            item->DrawItemText(dc, rect);
        }
        return;
    }
    // Any other row is painted in the padded rectangle by moving it there and back.
    const RECT own = row->GetPos();
    row->SetPos(rect, false);
    row->Paint(dc, rect, nullptr);
    row->SetPos(own, false);
}

}  // namespace Weft
