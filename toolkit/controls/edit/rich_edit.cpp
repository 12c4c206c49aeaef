/*
 * A container control whose text is kept, edited and drawn by a windowless text services engine,
 * reached through the host object m_pTwh that DoInit creates. Window messages reach the engine
 * through the manager's message filter (MessageHandler, then FilterMouse, then TxSendMessage),
 * while control events carry focus, timers and the cursor; the engine reports back through
 * OnTxNotify. Setters store their value in a field and pass it to the host only once the host
 * exists; DoInit itself takes the style, text and transparency from those fields. SetPos lays out
 * the host's client area, scroll bars and children, and DoPaint has the engine draw through a GDI
 * scope, drawing the caret itself in layered windows on a blink timer.
 */
#include "toolkit/controls/edit/rich_edit.h"

#include <imm.h>

#include <algorithm>
#include <string>

#include "toolkit/controls/edit/rich_edit_host.h"
#include "toolkit/controls/layout/scroll_bar.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"
#include "toolkit/render/gdi/gdi_draw_scope.h"

namespace Weft {

namespace {

// Inclusive ranges that MessageHandler treats as mouse and key input; a message outside both can
// only take that method's other branches.
constexpr UINT kMouseFirst = WM_MOUSEFIRST;
constexpr UINT kMouseLast = 0x20E;
constexpr UINT kKeyFirst = WM_KEYDOWN;
constexpr UINT kKeyLast = 0x109;

// Each half goes through short so negative client coordinates keep their sign: a cursor one pixel
// left of the window gives x = -1, where LOWORD alone would give 65535.
POINT PointOf(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

bool IsMouseMessage(UINT message) {
    return message >= kMouseFirst && message <= kMouseLast;
}

bool IsKeyMessage(UINT message) {
    return message >= kKeyFirst && message <= kKeyLast;
}

// Shrinks each side by the matching side of `by`: {0,0,100,50} deflated by {2,3,4,5} gives
// {2,3,96,45}.
RECT Deflate(const RECT& rect, const RECT& by) {
    return {rect.left + by.left, rect.top + by.top, rect.right - by.right, rect.bottom - by.bottom};
}

}  // namespace

// Starts with zero padding, so until a skin sets textpadding the engine's client area is the whole
// inset view.
CRichEditUI::CRichEditUI() {
    SetTextPadding({0, 0, 0, 0});
}

// The message filter is added in DoInit only when a host was made, so it is removed only in that
// case, after the host is released.
CRichEditUI::~CRichEditUI() {
    if (m_pTwh == nullptr) return;
    m_pTwh->Release();
    m_pTwh = nullptr;
    if (m_pManager != nullptr) m_pManager->RemoveMessageFilter(this);
}

const wchar_t* CRichEditUI::GetControlClass() const {
    return L"RichEdit";
}

void* CRichEditUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"RichEdit") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

// A disabled control takes neither the cursor nor a tab stop; an enabled one always asks for the
// set-cursor event and is a tab stop only while the keyboard is enabled.
UINT CRichEditUI::GetControlFlags() const {
    if (!IsEnabled()) return 0;
    return kFlagSetCursor | (IsKeyboardEnabled() ? static_cast<UINT>(kFlagTabStop) : 0u);
}

// Goes straight to the engine, bypassing the Enter handling in TxSendMessage; without a host it
// returns 0, which a caller cannot tell from a real 0 result.
LRESULT CRichEditUI::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    LRESULT result = 0;
    if (m_pTwh != nullptr) m_pTwh->GetTextServices()->TxSendMessage(message, wParam, lParam, &result);
    return result;
}

// Runs once. The host is built from m_lTwhStyle and the stored text, so style attributes set after
// this never reach it. If no host can be made, the control is still marked inited and stays a
// plain container.
void CRichEditUI::DoInit() {
    if (m_bInited) return;
    CREATESTRUCTW record = {};
    record.style = m_lTwhStyle;
    record.lpszName = m_sText;
    CreateHost(this, &record, &m_pTwh);
    if (m_pTwh != nullptr) {
        if (m_bTransparent) m_pTwh->SetTransparent(true);
        LRESULT ignored = 0;
        // A zero argument clears the engine's language options.
        m_pTwh->GetTextServices()->TxSendMessage(EM_SETLANGOPTIONS, 0, 0, &ignored);
        m_pTwh->OnTxInPlaceActivate(nullptr);
        m_pManager->AddMessageFilter(this);
        // In a layered window DoPaint draws the caret itself; this timer, at the system blink
        // rate, toggles it through BlinkCaret.
        if (m_pManager->IsLayered()) m_pManager->SetTimer(this, kCaretTimerId, ::GetCaretBlinkTime());
    }
    m_bInited = true;
}

// Reads the length first, then fetches into a buffer one longer for the terminator; codepage 1200
// asks for UTF-16. For 5 characters the buffer holds 6 and cb is 12 bytes. Without a host the
// result is empty, even if m_sText holds text.
CWeftString CRichEditUI::GetText() const {
    const long length = GetTextLength(GTL_DEFAULT);
    if (m_pTwh == nullptr || length < 0) return CWeftString();
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    GETTEXTEX request = {};
    request.cb = static_cast<DWORD>((length + 1) * sizeof(wchar_t));
    request.flags = GT_DEFAULT;
    request.codepage = 1200;
    Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(buffer.data()));
    return CWeftString(buffer.c_str());
}

// m_sText always keeps the value for a later DoInit; with a host the whole text is selected and
// replaced.
void CRichEditUI::SetText(const wchar_t* text) {
    m_sText = text;
    if (m_pTwh == nullptr) return;
    SetSel(0, -1);
    ReplaceSel(text, false);
}

void CRichEditUI::SetTransparent(bool on) {
    m_bTransparent = on;
    if (m_pTwh != nullptr) m_pTwh->SetTransparent(on);
}

void CRichEditUI::SetRich(bool on) {
    m_bRich = on;
    if (m_pTwh != nullptr) m_pTwh->SetRichTextFlag(on);
}

void CRichEditUI::SetReadOnly(bool on) {
    m_bReadOnly = on;
    if (m_pTwh != nullptr) m_pTwh->SetReadOnly(on);
}

void CRichEditUI::SetWordWrap(bool on) {
    m_bWordWrap = on;
    if (m_pTwh != nullptr) m_pTwh->SetWordWrap(on);
}

void CRichEditUI::SetFont(int fontId) {
    m_iFont = fontId;
    if (m_pTwh != nullptr) m_pTwh->SetFont(m_pManager->GetFontById(fontId));
}

// Unlike the id overload nothing is stored, so without a host the call has no effect and DoInit
// will not apply it later. The font starts as the default GUI font, and only the fields below are
// changed.
void CRichEditUI::SetFont(const wchar_t* face, int size, bool bold, bool underline, bool italic) {
    if (m_pTwh == nullptr) return;
    LOGFONTW font = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    // A face name fills at most the field less its terminator.
    lstrcpynW(font.lfFaceName, face != nullptr ? face : L"", LF_FACESIZE);
    font.lfCharSet = DEFAULT_CHARSET;
    // A negative height asks GDI for a character height, without internal leading, of `size`
    // logical units.
    font.lfHeight = -size;
    if (bold) font.lfWeight = FW_BOLD;
    if (underline) font.lfUnderline = TRUE;
    if (italic) font.lfItalic = TRUE;
    const utility::UniqueGdiObject<HFONT> made(::CreateFontIndirectW(&font));
    m_pTwh->SetFont(made.get());
}

void CRichEditUI::SetTextColor(uint32_t argb) {
    m_dwTextColor = argb;
    if (m_pTwh != nullptr) m_pTwh->SetColor(argb);
}

void CRichEditUI::SetLimitText(int count) {
    m_iLimitText = count;
    if (m_pTwh != nullptr) m_pTwh->LimitText(count);
}

// The raw value is kept so a DPI change can rescale from it; the host's area follows only at the
// next SetPos, this call merely repaints.
void CRichEditUI::SetTextPadding(RECT padding) {
    m_rcTextPaddingRaw = padding;
    RescaleTextPadding();
    Invalidate();
}

// Stores an already scaled value; the next OnDpiScaleChanged replaces it with the raw padding
// rescaled.
void CRichEditUI::SetScaledTextPadding(RECT padding) {
    m_rcTextPadding = padding;
    Invalidate();
}

void CRichEditUI::RescaleTextPadding() {
    const RECT& p = m_rcTextPaddingRaw;
    m_rcTextPadding = {ScaleValue(p.left), ScaleValue(p.top), ScaleValue(p.right), ScaleValue(p.bottom)};
}

void CRichEditUI::OnDpiScaleChanged() {
    CContainerUI::OnDpiScaleChanged();
    RescaleTextPadding();
}

// Null without a host or when the engine has no drop target to give.
IDropTarget* CRichEditUI::GetDropTarget() {
    IDropTarget* target = nullptr;
    if (m_pTwh == nullptr || FAILED(m_pTwh->GetTextServices()->TxGetDropTarget(&target))) return nullptr;
    return target;
}

// Style bits only reach the engine when DoInit builds the host, so these attributes must come
// first. A false value leaves most bits as they were; multiline is cleared only by the literal
// string "false".
void CRichEditUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    const bool on = ReadFlag(value);
    if (n == L"vscrollbar") {
        if (on) m_lTwhStyle |= WS_VSCROLL | ES_DISABLENOSCROLL;
        // The scroll attributes also go to the container, which handles them itself; autohscroll
        // does not.
        CContainerUI::SetAttribute(name, value);
    } else if (n == L"autovscroll") {
        if (on) m_lTwhStyle |= ES_AUTOVSCROLL;
        CContainerUI::SetAttribute(name, value);
    } else if (n == L"hscrollbar") {
        if (on) m_lTwhStyle |= WS_HSCROLL | ES_DISABLENOSCROLL;
        CContainerUI::SetAttribute(name, value);
    } else if (n == L"autohscroll") {
        if (on) m_lTwhStyle |= ES_AUTOHSCROLL;
    } else if (n == L"wanttab") {
        SetWantTab(on);
    } else if (n == L"wantreturn") {
        SetWantReturn(on);
    } else if (n == L"wantctrlreturn") {
        SetWantCtrlReturn(on);
    } else if (n == L"transparent") {
        SetTransparent(on);
    } else if (n == L"rich") {
        SetRich(on);
    } else if (n == L"multiline") {
        if (wcscmp(value, L"false") == 0) m_lTwhStyle &= ~ES_MULTILINE;
    } else if (n == L"readonly") {
        // Sets the style and the field directly instead of calling SetReadOnly, so an existing
        // host is not told.
        if (on) {
            m_lTwhStyle |= ES_READONLY;
            m_bReadOnly = true;
        }
    } else if (n == L"password") {
        if (on) m_lTwhStyle |= ES_PASSWORD;
    } else if (n == L"align") {
        // The words are checked in this order, so a value holding both "center" and "right" ends
        // right-aligned.
        if (wcsstr(value, L"left") != nullptr) m_lTwhStyle &= ~(ES_CENTER | ES_RIGHT);
        if (wcsstr(value, L"center") != nullptr) m_lTwhStyle = (m_lTwhStyle & ~ES_RIGHT) | ES_CENTER;
        if (wcsstr(value, L"right") != nullptr) m_lTwhStyle = (m_lTwhStyle & ~ES_CENTER) | ES_RIGHT;
    } else if (n == L"font") {
        SetFont(_wtoi(value));
    } else if (n == L"textcolor") {
        SetTextColor(ReadBackColor(value));
    } else if (n == L"textpadding") {
        SetTextPadding(ReadRectValue(value));
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

// Takes the size from CControlUI, not from CContainerUI.
SIZE CRichEditUI::EstimateSize(SIZE available) {
    return CControlUI::EstimateSize(available);
}

// Asks the engine how tall its content is when laid out `width` wide. It needs a host: callers
// check m_pTwh first.
LONG CRichEditUI::NaturalHeight(LONG width) const {
    LONG height = 0;
    const SIZEL extent = {-1, -1};
    m_pTwh->GetTextServices()->TxGetNaturalSize(DVASPECT_CONTENT, m_pManager->GetPaintDC(), nullptr, nullptr,
                                                TXTNS_FITTOCONTENT, &extent, &width, &height);
    return height;
}

// `view` is the visible part, the inset rectangle less the bars; `text` is the whole scrolled
// content. With inset {0,0,200,100}, a vertical bar 10 wide, position 30 and range 120: view
// {0,0,190,100}, text {0,-30,190,190}.
void CRichEditUI::SetPos(RECT rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    const RECT item = InsetRect();
    RECT view = item;
    RECT text = item;
    CScrollBarUI* vertical = m_pVerticalScrollBar;
    CScrollBarUI* horizontal = m_pHorizontalScrollBar;
    const bool verticalShown = vertical != nullptr && vertical->IsVisible();
    if (verticalShown) {
        text.top -= vertical->GetScrollPos();
        text.bottom -= vertical->GetScrollPos();
        text.bottom += vertical->GetScrollRange();
        text.right -= vertical->GetFixedWidth();
        view.right -= vertical->GetFixedWidth();
    }
    if (horizontal != nullptr && horizontal->IsVisible()) {
        text.left -= horizontal->GetScrollPos();
        text.right -= horizontal->GetScrollPos();
        text.right += horizontal->GetScrollRange();
        text.bottom -= horizontal->GetFixedHeight();
        view.bottom -= horizontal->GetFixedHeight();
    }
    if (m_pTwh != nullptr) {
        m_pTwh->SetClientRect(Deflate(view, m_rcTextPadding));
        // Visibility is read again after SetClientRect. If the bar is now hidden, or this control
        // holds it shown, the content height at the width including the bar decides: taller than
        // the padded text area shows the bar at the top and holds it; otherwise a held bar is
        // released and hidden.
        if (verticalShown && (!vertical->IsVisible() || m_bVScrollBarFixing)) {
            const RECT padded = Deflate(text, m_rcTextPadding);
            if (NaturalHeight(padded.right - padded.left + vertical->GetFixedWidth()) > padded.bottom - padded.top) {
                vertical->SetVisible(true);
                vertical->SetScrollPos(0, true);
                m_bVScrollBarFixing = true;
            } else if (m_bVScrollBarFixing) {
                vertical->SetVisible(false);
                m_bVScrollBarFixing = false;
            }
        }
    }
    // Bars sit just right of and below `view`, inside the control's inset rectangle.
    if (vertical != nullptr && vertical->IsVisible()) {
        vertical->SetPos({view.right, view.top, view.right + vertical->GetFixedWidth(), view.bottom}, false);
    }
    if (horizontal != nullptr && horizontal->IsVisible()) {
        horizontal->SetPos({view.left, view.bottom, view.right, view.bottom + horizontal->GetFixedHeight()}, false);
    }
    // Children follow the scrolled content rectangle, each sized to it within its own minimum and
    // maximum.
    PlaceChildren([&](CControlUI* child, int) {
        const int width = std::clamp<int>(text.right - text.left, child->GetMinWidth(), child->GetMaxWidth());
        const int height = std::clamp<int>(text.bottom - text.top, child->GetMinHeight(), child->GetMaxHeight());
        child->SetPos({text.left, text.top, text.left + width, text.top + height}, false);
    });
}

// After the container has moved, the host's client area is set from InnerRect again.
void CRichEditUI::Move(SIZE offset, bool needInvalidate) {
    CContainerUI::Move(offset, needInvalidate);
    if (m_pTwh != nullptr) m_pTwh->SetClientRect(InnerRect());
}

// True without painting when the dirty area misses the control; the clip stays pushed for the
// whole method, so children and bars are cut to the control too.
bool CRichEditUI::DoPaint(HDC dc, const RECT& paint, CControlUI* stopControl) {
    RECT area;
    if (!::IntersectRect(&area, &paint, &m_rcItem)) return true;
    CClipScope clip;
    CClipScope::Push(dc, area, clip);
    CControlUI::DoPaint(dc, paint, stopControl);
    if (m_pTwh != nullptr) {
        RECT client = m_pTwh->GetControlRect();
        RECT update = paint;
        {
            // The engine draws with GDI; without a background only its text shows.
            CGdiDrawScope gdi(
                dc, area, m_bTransparent ? CGdiDrawScope::Content::kOnTransparent : CGdiDrawScope::Content::kOpaque);
            if (gdi.Dc() != nullptr) {
                m_pTwh->GetTextServices()->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, gdi.Dc(), nullptr,
                                                  reinterpret_cast<LPCRECTL>(&client), nullptr, &update, nullptr, 0,
                                                  TXTVIEW_ACTIVE);
            }
        }
        // While the bar is held shown, a content height that fits the area including the bar's
        // width asks for a new layout, in which SetPos can release and hide the bar.
        if (m_bVScrollBarFixing && m_pVerticalScrollBar != nullptr) {
            const LONG width = client.right - client.left + m_pVerticalScrollBar->GetFixedWidth();
            // The text fits again: the next layout may hide the bar.
            if (client.bottom - client.top >= NaturalHeight(width)) NeedUpdate();
        }
    }
    if (!PaintItems(dc, paint, stopControl)) return false;
    // Only layered windows need this: the caret is drawn by hand in black, at the engine's caret
    // size, on the phases when BlinkCaret left m_bDrawCaret set, and only while it lies inside the
    // control.
    if (m_pTwh != nullptr && m_pManager->IsLayered() && IsFocused() && m_bDrawCaret) {
        POINT caret = {};
        ::GetCaretPos(&caret);
        if (::PtInRect(&m_rcItem, caret)) {
            CCanvas::DrawLine(dc, {caret.x, caret.y, caret.x, caret.y + m_pTwh->GetCaretHeight()},
                              m_pTwh->GetCaretWidth(), 0xFF000000, PS_SOLID);
        }
    }
    return PaintScrollBars(dc, paint, stopControl);
}

// Enter reaches the engine only when return is wanted and, with Ctrl held, only when ctrl-return
// is wanted too; otherwise a "return" notification goes out and S_OK makes MessageHandler count
// the key as handled. With wantreturn on and wantctrlreturn off, Enter types a line break and
// Ctrl+Enter notifies. Without a host the result is S_FALSE.
HRESULT CRichEditUI::TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (m_pTwh == nullptr) return S_FALSE;
    if (message == WM_KEYDOWN && LOWORD(wParam) == VK_RETURN) {
        const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
        if (!m_bWantReturn || (ctrl && !m_bWantCtrlReturn)) {
            if (m_pManager != nullptr) m_pManager->SendNotify(this, L"return");
            return S_OK;
        }
    }
    return m_pTwh->GetTextServices()->TxSendMessage(message, wParam, lParam, result);
}

bool CRichEditUI::OnTxViewChanged() {
    return true;
}

// EN_CHANGE becomes "textchanged". The listed codes go to the paint window as WM_NOTIFY, their
// header rewritten so they appear to come from that window with its control id; any other code is
// dropped.
void CRichEditUI::OnTxNotify(DWORD code, void* data) {
    switch (code) {
        case EN_CHANGE:
            if (m_pManager != nullptr) m_pManager->SendNotify(this, L"textchanged");
            return;
        case EN_MSGFILTER:
        case EN_SELCHANGE:
        case EN_DROPFILES:
        case EN_PROTECTED:
        case EN_STOPNOUNDO:
        case EN_SAVECLIPBOARD:
        case EN_OLEOPFAILED:
        case EN_OBJECTPOSITIONS:
        case EN_LINK:
        case EN_DRAGDROPDONE: {
            if (data == nullptr || m_pManager == nullptr) return;
            const HWND window = m_pManager->GetPaintWindow();
            auto* header = static_cast<NMHDR*>(data);
            header->hwndFrom = window;
            header->idFrom = static_cast<UINT_PTR>(::GetWindowLongW(window, GWL_ID));
            header->code = code;
            ::SendMessageW(window, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(data));
            return;
        }
        default:
            return;
    }
}

// While the engine holds the capture every mouse message is its own, so a drag may leave the text
// area. Otherwise a press goes to it only when this control is topmost at the point, and any
// message only inside the host's area while the manager holds no capture.
bool CRichEditUI::FilterMouse(UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    const HWND window = m_pManager->GetPaintWindow();
    if (!m_pTwh->IsCapturing()) {
        switch (message) {
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
                // A child lying over the text takes its own presses.
                if (m_pManager->FindControlAt(PointOf(lParam)) != this) return false;
                break;
            default:
                break;
        }
        POINT point = PointOf(lParam);
        // WM_SETCURSOR carries no point, so the cursor position is read; that one and
        // WM_MOUSEWHEEL give screen coordinates, which are turned into client ones.
        if (message == WM_SETCURSOR) ::GetCursorPos(&point);
        if (message == WM_SETCURSOR || message == WM_MOUSEWHEEL) ::ScreenToClient(window, &point);
        if (!::PtInRect(&m_pTwh->GetControlRect(), point) || m_pManager->IsCaptured()) return false;
    }
    // A press focuses the paint window, unless the manager is set not to activate, and then this
    // control.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
        if (!m_pManager->IsNoActivate()) ::SetFocus(window);
        SetFocus();
    }
    return true;
}

// Moves the IME composition window just right of the caret and gives it the font of m_iFont, so
// composed text shows at the insertion point.
void CRichEditUI::PlaceImeComposition() {
    const HWND window = m_pManager->GetPaintWindow();
    const HIMC context = ::ImmGetContext(window);
    if (context == nullptr) return;
    POINT caret = {};
    ::GetCaretPos(&caret);
    COMPOSITIONFORM form = {};
    form.dwStyle = CFS_FORCE_POSITION;
    form.ptCurrentPos = {caret.x + m_pTwh->GetCaretWidth(), caret.y};
    ::ImmSetCompositionWindow(context, &form);
    LOGFONTW font = {};
    ::GetObjectW(m_pManager->GetFontById(m_iFont), sizeof(font), &font);
    ::ImmSetCompositionFontW(context, &font);
    ::ImmReleaseContext(window, context);
}

// The manager's message filter. A wheel turn without Ctrl is left to the normal event path to
// scroll the container; with Ctrl it goes to the engine. Keys go in only while focused, a context
// menu only over this control, and other messages except WM_HELP are ignored.
LRESULT CRichEditUI::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (m_pTwh == nullptr || !IsVisible() || !IsEnabled()) return 0;
    const bool mouse = IsMouseMessage(message);
    const bool key = IsKeyMessage(message);
    if (mouse && !IsMouseEnabled()) return 0;
    if (message == WM_MOUSEWHEEL && (LOWORD(wParam) & MK_CONTROL) == 0) return 0;
    // Read before the message is sent, since the message itself, a button release for one, may end
    // the capture.
    const bool capturing = m_pTwh->IsCapturing();
    if (mouse || message == WM_SETCURSOR) {
        if (!FilterMouse(message, wParam, lParam)) return 0;
    } else if (key) {
        if (!IsFocused()) return 0;
    } else if (message == WM_IME_STARTCOMPOSITION) {
        if (IsFocused()) PlaceImeComposition();
        return 0;
    } else if (message == WM_CONTEXTMENU) {
        POINT point = PointOf(lParam);
        ::ScreenToClient(m_pManager->GetPaintWindow(), &point);
        if (m_pManager->FindControlAt(point) != this) return 0;
    } else if (message != WM_HELP) {
        return 0;
    }
    LRESULT result = 0;
    const HRESULT sent = TxSendMessage(message, wParam, lParam, &result);
    // Key messages and mouse messages during capture count as handled whatever the engine
    // answered; WM_SETCURSOR and WM_HELP never do, so the window still gets them.
    handled = sent == S_OK || key || (mouse && capturing);
    if (message == WM_SETCURSOR || message == WM_HELP) handled = false;
    return result;
}

// Toggles the caret phase and repaints just the caret's rectangle, cut by the control and by every
// ancestor's position; if nothing is left, the phase changes but nothing is repainted.
void CRichEditUI::BlinkCaret() {
    if (!IsFocused() || ::GetFocus() != m_pManager->GetPaintWindow()) return;
    m_bDrawCaret = !m_bDrawCaret;
    POINT caret = {};
    ::GetCaretPos(&caret);
    RECT area = {caret.x, caret.y, caret.x + m_pTwh->GetCaretWidth(), caret.y + m_pTwh->GetCaretHeight()};
    if (!::IntersectRect(&area, &area, &m_rcItem)) return;
    for (CControlUI* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
        const RECT& pos = parent->GetPos();
        if (!::IntersectRect(&area, &area, &pos)) return;
    }
    m_pManager->Invalidate(area);
}

// Focus changes reactivate the host in place, tell the engine and repaint, without reaching the
// container. Timers other than the caret's are the engine's and go back to it as WM_TIMER.
void CRichEditUI::DoEvent(ControlEvent& event) {
    if (HandOnMouseEvent(event)) return;
    switch (event.Type) {
        case kEventSetCursor:
            if (!IsEnabled() || m_pTwh == nullptr) break;
            if (m_pTwh->HandleSetCursor(nullptr, event.ptMouse)) return;
            break;
        case kEventWindowSize:
            if (m_pTwh != nullptr) m_pTwh->InvalidateOldCaretOnce();
            break;
        case kEventSetFocus:
            if (m_pTwh != nullptr) {
                m_pTwh->OnTxInPlaceActivate(nullptr);
                Send(WM_SETFOCUS);
            }
            m_bFocused = true;
            Invalidate();
            return;
        case kEventKillFocus:
            if (m_pTwh != nullptr) {
                m_pTwh->OnTxInPlaceActivate(nullptr);
                Send(WM_KILLFOCUS);
            }
            m_bFocused = false;
            Invalidate();
            return;
        case kEventTimer:
            if (m_pTwh == nullptr) break;
            if (event.wParam == kCaretTimerId) {
                BlinkCaret();
            } else {
                Send(WM_TIMER, event.wParam, event.lParam);
            }
            return;
        case kEventKeyDown:
        case kEventKeyUp:
        case kEventChar:
        case kEventSysKey:
        case kEventMouseMove:
        case kEventButtonDown:
        case kEventButtonUp:
        case kEventDoubleClick:
            // The filter gave the window's message to the engine already.
            return;
        // A wheel turn with Ctrl went to the engine through the filter; without it the container
        // scrolls.
        case kEventScrollWheel:
            if ((event.wKeyState & MK_CONTROL) != 0) return;
            break;
        default:
            break;
    }
    CContainerUI::DoEvent(event);
}

// Plain text with a visible vertical bar: the case where SetScrollPos and ScrollLineDown correct
// the bar after the engine moves it.
bool CRichEditUI::TracksPlainScroll() const {
    return m_pTwh != nullptr && !m_bRich && IsBarVisible(m_pVerticalScrollBar);
}

// The bars move first and the engine is told their new positions. For plain text scrolled down, if
// the engine leaves the bar at or before where it was, say 0 after 40, it is put back to 40.
void CRichEditUI::SetScrollPos(SIZE position) {
    const SIZE moved = MoveScrollBars(position);
    const int dx = moved.cx;
    const int dy = moved.cy;
    LRESULT ignored = 0;
    if (dy != 0) {
        const bool tracked = TracksPlainScroll();
        const int kept = tracked ? m_pVerticalScrollBar->GetScrollPos() : 0;
        TxSendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m_pVerticalScrollBar->GetScrollPos()), 0, &ignored);
        if (tracked && dy > 0 && m_pVerticalScrollBar->GetScrollPos() <= kept) {
            m_pVerticalScrollBar->SetScrollPos(kept, true);
        }
    }
    if (dx != 0) {
        TxSendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m_pHorizontalScrollBar->GetScrollPos()), 0, &ignored);
    }
}

// When a line down leaves the tracked bar where it was, or earlier, the bar jumps to its range,
// the bottom.
void CRichEditUI::ScrollLineDown() {
    const bool tracked = TracksPlainScroll();
    const int before = tracked ? m_pVerticalScrollBar->GetScrollPos() : 0;
    Scroll(WM_VSCROLL, SB_LINEDOWN);
    if (tracked && m_pVerticalScrollBar->GetScrollPos() <= before) {
        m_pVerticalScrollBar->SetScrollPos(m_pVerticalScrollBar->GetScrollRange(), true);
    }
}

// Each scroll command goes through TxSendMessage, so it does nothing without a host; the engine's
// result is dropped.
void CRichEditUI::Scroll(UINT message, WPARAM code) {
    LRESULT ignored = 0;
    TxSendMessage(message, code, 0, &ignored);
}

void CRichEditUI::ScrollLineUp() {
    Scroll(WM_VSCROLL, SB_LINEUP);
}

void CRichEditUI::ScrollPageUp() {
    Scroll(WM_VSCROLL, SB_PAGEUP);
}

void CRichEditUI::ScrollPageDown() {
    Scroll(WM_VSCROLL, SB_PAGEDOWN);
}

void CRichEditUI::ScrollToTop() {
    Scroll(WM_VSCROLL, SB_TOP);
}

void CRichEditUI::ScrollToBottom() {
    Scroll(WM_VSCROLL, SB_BOTTOM);
}

void CRichEditUI::ScrollLineLeft() {
    Scroll(WM_HSCROLL, SB_LINELEFT);
}

void CRichEditUI::ScrollLineRight() {
    Scroll(WM_HSCROLL, SB_LINERIGHT);
}

void CRichEditUI::ScrollPageLeft() {
    Scroll(WM_HSCROLL, SB_PAGELEFT);
}

void CRichEditUI::ScrollPageRight() {
    Scroll(WM_HSCROLL, SB_PAGERIGHT);
}

void CRichEditUI::ScrollToLeftEnd() {
    Scroll(WM_HSCROLL, SB_LEFT);
}

void CRichEditUI::ScrollToRightEnd() {
    Scroll(WM_HSCROLL, SB_RIGHT);
}

}  // namespace Weft
