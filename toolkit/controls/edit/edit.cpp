#include "toolkit/controls/edit/edit.h"

#include <string>

#include "toolkit/controls/control_state.h"
#include "toolkit/controls/edit/native_child.h"
#include "toolkit/controls/hot_tracking.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace Weft {

namespace {

// The window manager hands a child's notifications back to the child at these.
constexpr UINT kReflectedCommand = WM_COMMAND + 0x2000;
constexpr UINT kReflectedColorEdit = WM_CTLCOLOREDIT + 0x2000;
constexpr UINT kReflectedColorStatic = WM_CTLCOLORSTATIC + 0x2000;
// One line is this much taller than its font's text height.
constexpr int kLineAllowance = 8;

COLORREF ToColorRef(uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

const wchar_t* CEditWnd::GetWindowClassName() const {
    return L"EditWnd";
}

const wchar_t* CEditWnd::GetSuperClassName() const {
    return WC_EDITW;
}

RECT CEditWnd::CalPos() const {
    RECT pos = m_pOwner->GetPos();
    const RECT padding = m_pOwner->GetTextPadding();
    pos.left += padding.left;
    pos.top += padding.top;
    pos.right -= padding.right;
    pos.bottom -= padding.bottom;
    if (!m_pOwner->IsMultiLine()) {
        const LONG textHeight = m_pManager->GetFontInfo(m_pOwner->GetFont())->metrics.tmHeight;
        const LONG height = pos.bottom - pos.top;
        if (textHeight < height) {
            pos.top += (height - textHeight) / 2;
            pos.bottom = pos.top + textHeight;
        }
    }
    if (!ClipToAncestorClients(*m_pOwner, pos)) pos = {0, 0, -1, 0};
    pos.right -= 1;
    return pos;
}

bool CEditWnd::Init(CEditUI* owner) {
    m_pOwner = owner;
    m_pManager = owner->GetManager();
    const RECT pos = CalPos();
    DWORD style = WS_CHILD | ES_AUTOHSCROLL | owner->m_uEditStyle;
    const UINT textStyle = owner->GetTextStyle();
    if ((textStyle & DT_CENTER) != 0) {
        style |= ES_CENTER;
    } else if ((textStyle & DT_RIGHT) != 0) {
        style |= ES_RIGHT;
    }
    if (owner->m_bPasswordMode) style |= ES_PASSWORD;
    if (owner->m_bMultiLine) style = (style & ~ES_AUTOHSCROLL) | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (CreateAt(m_pManager->GetPaintWindow(), nullptr, style, 0, pos) == nullptr) return false;

    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_pManager->GetFontById(owner->GetFont())), TRUE);
    ::SendMessageW(m_hWnd, EM_LIMITTEXT, owner->m_uMaxChar, 0);
    if (owner->m_bPasswordMode) ::SendMessageW(m_hWnd, EM_SETPASSWORDCHAR, owner->m_cPasswordChar, 0);
    const CWeftString text = owner->GetText();
    ::SetWindowTextW(m_hWnd, text);
    ::SendMessageW(m_hWnd, EM_SETMODIFY, FALSE, 0);
    ::SendMessageW(m_hWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    ::EnableWindow(m_hWnd, owner->IsEnabled());
    ::SendMessageW(m_hWnd, EM_SETREADONLY, owner->m_bReadOnly, 0);
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::SetFocus(m_hWnd);
    const int length = ::GetWindowTextLengthW(m_hWnd);
    if (owner->m_bAutoSelAll) {
        ::SendMessageW(m_hWnd, EM_SETSEL, 0, length == 0 ? 1 : length);
    } else {
        ::SendMessageW(m_hWnd, EM_SETSEL, length, length);
    }
    m_bInit = true;
    return true;
}

LRESULT CEditWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            m_pManager->AddNativeWindow(m_pOwner, m_hWnd);
            ::SetTimer(m_hWnd, kCaretTimerId, ::GetCaretBlinkTime(), nullptr);
            break;
        case WM_KEYDOWN:
            if (wParam != VK_RETURN || m_pOwner == nullptr) break;
            m_pManager->SendNotify(m_pOwner, L"return");
            return 0;
        case kReflectedCommand:
            if (HIWORD(wParam) == EN_CHANGE) {
                OnEditChanged();
            } else if (HIWORD(wParam) == EN_UPDATE) {
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            }
            return 0;
        case kReflectedColorEdit:
        case kReflectedColorStatic:
            return OnControlColor(reinterpret_cast<HDC>(wParam));
        case WM_PAINT:
            if (m_pManager->IsLayered()) m_pManager->AddNativeWindow(m_pOwner, m_hWnd);
            break;
        case WM_PRINT: {
            const LRESULT result = CallWindowProc(message, wParam, lParam);
            PrintCaret(reinterpret_cast<HDC>(wParam));
            return result;
        }
        case WM_TIMER:
            if (wParam != kCaretTimerId) break;
            m_bDrawCaret = !m_bDrawCaret;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS: {
            const LRESULT result = CallWindowProc(message, wParam, lParam);
            CloseOnFocusLoss(wParam, lParam);
            return result;
        }
        default:
            break;
    }
    return CallWindowProc(message, wParam, lParam);
}

void CEditWnd::OnEditChanged() {
    if (!m_bInit || m_pOwner == nullptr) return;
    const int length = ::GetWindowTextLengthW(m_hWnd) + 1;
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::GetWindowTextW(m_hWnd, text.data(), length);
    m_pOwner->CLabelUI::SetText(text.c_str());
    m_pManager->SendNotify(m_pOwner, L"textchanged");
    if (m_pManager->IsLayered()) m_pOwner->Invalidate();
}

LRESULT CEditWnd::OnControlColor(HDC dc) {
    if (m_pOwner == nullptr) return 0;
    if (m_pManager->IsLayered()) m_pManager->AddNativeWindow(m_pOwner, m_hWnd);
    const uint32_t color = m_pOwner->m_dwEditbkColor;
    if (color == 0xFFFFFFFF) return 0;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ToColorRef(m_pOwner->GetTextColor()));
    if ((color >> 24) < 0xFF) {
        // What lies behind the editor shows through the colour, so it is taken anew each time.
        m_hBkBrush.reset();
        const RECT area = m_pManager->ScreenToClientRect(m_hWnd);
        const auto background = CCanvas::CaptureWindowArea(m_pManager, area, m_pOwner, color);
        if (background) m_hBkBrush.reset(::CreatePatternBrush(background.get()));
    } else if (!m_hBkBrush) {
        m_hBkBrush.reset(::CreateSolidBrush(ToColorRef(color)));
    }
    return reinterpret_cast<LRESULT>(m_hBkBrush.get());
}

void CEditWnd::PrintCaret(HDC dc) {
    if (m_pOwner == nullptr || !m_pOwner->IsEnabled() || !m_bDrawCaret) return;
    POINT caret = {};
    ::GetCaretPos(&caret);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const utility::UniqueGdiObject<HPEN> pen(::CreatePen(PS_SOLID, 1, ToColorRef(m_pOwner->m_dwCaretColor)));
    const HGDIOBJ old = ::SelectObject(dc, pen.get());
    ::MoveToEx(dc, caret.x, caret.y, nullptr);
    ::LineTo(dc, caret.x, caret.y + client.bottom - client.top);
    ::SelectObject(dc, old);
}

void CEditWnd::OnFinalMessage(HWND window) {
    if (m_pOwner != nullptr) {
        m_pOwner->Invalidate();
        m_pOwner->m_pWindow = nullptr;
    }
    Finish(window);
}

CEditUI::CEditUI() {
    SetTextPadding({4, 3, 4, 3});
    SetBkColor(0xFFFFFFFF);
}

CEditUI::~CEditUI() {
    CEditWnd::DestroyWithOwner(m_pWindow);
}

const wchar_t* CEditUI::GetControlClass() const {
    return L"Edit";
}

void* CEditUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"Edit") == 0) return this;
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CEditUI::GetControlFlags() const {
    if (!IsEnabled()) return 0;
    return kFlagSetCursor | (IsKeyboardEnabled() ? static_cast<UINT>(kFlagTabStop) : 0u);
}

HWND CEditUI::GetNativeWindow() const {
    return GetNativeEditHwnd();
}

HWND CEditUI::GetNativeEditHwnd() const {
    return m_pWindow != nullptr ? m_pWindow->GetHWND() : nullptr;
}

void CEditUI::SetText(const wchar_t* text) {
    CLabelUI::SetText(text);
    if (m_pWindow != nullptr) ::SetWindowTextW(m_pWindow->GetHWND(), m_sText);
    Invalidate();
}

void CEditUI::PlaceEditor() {
    if (m_pWindow != nullptr) PlaceNativeChild(m_pWindow->GetHWND(), m_pWindow->CalPos());
}

void CEditUI::SetPos(RECT rect, bool needInvalidate) {
    CLabelUI::SetPos(rect, needInvalidate);
    PlaceEditor();
}

void CEditUI::Move(SIZE offset, bool needInvalidate) {
    CLabelUI::Move(offset, needInvalidate);
    PlaceEditor();
}

void CEditUI::DropFocusWhenHidden() {
    // The editor closes when the window takes the Win32 focus back.
    if (!IsVisible() && m_pWindow != nullptr && m_pManager != nullptr) m_pManager->SetFocus(nullptr, true);
}

void CEditUI::SetVisible(bool visible) {
    CLabelUI::SetVisible(visible);
    DropFocusWhenHidden();
}

void CEditUI::SetInternVisible(bool visible) {
    CLabelUI::SetInternVisible(visible);
    DropFocusWhenHidden();
}

void CEditUI::SetEnabled(bool enabled) {
    CLabelUI::SetEnabled(enabled);
    if (!IsEnabled()) m_uButtonState = 0;
}

void CEditUI::OnDpiScaleChanged() {
    CLabelUI::OnDpiScaleChanged();
    m_images.Reset();
}

void CEditUI::OpenEditor() {
    auto* window = new CEditWnd;
    m_pWindow = window;
    // A window that went away while being made has deleted its object already.
    if (!window->Init(this) && m_pWindow == window) {
        m_pWindow = nullptr;
        delete window;
    }
    Invalidate();
}

void CEditUI::DoEvent(ControlEvent& event) {
    if (HandOnMouseEvent(event) || HandleNativeHostEvent(*this, m_pWindow != nullptr, event)) return;
    switch (event.Type) {
        case kEventSetFocus:
            if (!IsEnabled()) break;
            // A later click on the focused control opens the editor again.
            m_bFocused = true;
            if (m_pWindow == nullptr) OpenEditor();
            return;
        case kEventKillFocus:
            if (IsEnabled()) Invalidate();
            break;
        case kEventButtonDown:
        case kEventRButtonDown:
        case kEventDoubleClick: {
            if (!IsEnabled()) return;
            if (m_pManager != nullptr) m_pManager->ReleaseCapture();
            if (IsFocused() && m_pWindow == nullptr) {
                OpenEditor();
                return;
            }
            if (m_pWindow == nullptr || m_bAutoSelAll) return;
            const HWND editor = m_pWindow->GetHWND();
            const RECT text = TextRect();
            ::SendMessageW(editor, EM_SETSEL, 0, 0);
            ::SendMessageW(editor, WM_LBUTTONDOWN, event.wParam,
                           MAKELPARAM(event.ptMouse.x - text.left, event.ptMouse.y - text.top));
            return;
        }
        case kEventMouseMove:
        case kEventButtonUp:
        case kEventContextMenu:
            return;
        case kEventMouseEnter:
        case kEventMouseLeave: {
            // Leaving onto the editor, which lies over the control, keeps it hot.
            bool changed = false;
            TrackHot(*this, m_uButtonState, event, changed);
            if (changed) Invalidate();
            return;
        }
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::SetMaxChar(UINT count) {
    m_uMaxChar = count;
    if (m_pWindow != nullptr) ::SendMessageW(m_pWindow->GetHWND(), EM_LIMITTEXT, m_uMaxChar, 0);
}

void CEditUI::SetReadOnly(bool on) {
    if (m_bReadOnly == on) return;
    m_bReadOnly = on;
    if (m_pWindow != nullptr) ::SendMessageW(m_pWindow->GetHWND(), EM_SETREADONLY, m_bReadOnly, 0);
    Invalidate();
}

void CEditUI::SetNumberOnly(bool on) {
    m_uEditStyle = on ? (m_uEditStyle | ES_NUMBER) : (m_uEditStyle & ~ES_NUMBER);
}

void CEditUI::SetPasswordMode(bool on) {
    if (m_bPasswordMode == on) return;
    m_bPasswordMode = on;
    Invalidate();
}

void CEditUI::SetPasswordChar(wchar_t c) {
    if (m_cPasswordChar == c) return;
    m_cPasswordChar = c;
    if (m_pWindow != nullptr) ::SendMessageW(m_pWindow->GetHWND(), EM_SETPASSWORDCHAR, m_cPasswordChar, 0);
    Invalidate();
}

void CEditUI::SetMultiLine(bool on) {
    if (m_bMultiLine == on) return;
    m_bMultiLine = on;
    CLabelUI::SetMultiLine(on);
    Invalidate();
}

void CEditUI::SetImage(ImageDrawInfo& info, const wchar_t* image) {
    if (StoreImage(info, image)) Invalidate();
}

void CEditUI::SetNormalImage(const wchar_t* image) {
    SetImage(m_images.normal, image);
}

void CEditUI::SetHotImage(const wchar_t* image) {
    SetImage(m_images.hot, image);
}

void CEditUI::SetFocusedImage(const wchar_t* image) {
    SetImage(m_images.focused, image);
}

void CEditUI::SetDisabledImage(const wchar_t* image) {
    SetImage(m_images.disabled, image);
}

void CEditUI::SetStandardImage(const wchar_t* image) {
    SetImage(m_images.standard, image);
}

void CEditUI::SetSel(long start, long end) {
    if (m_pWindow != nullptr) ::SendMessageW(m_pWindow->GetHWND(), EM_SETSEL, start, end);
}

void CEditUI::ReplaceSel(const wchar_t* text) {
    if (m_pWindow != nullptr)
        ::SendMessageW(m_pWindow->GetHWND(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

void CEditUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    const CWeftString n(name);
    if (n == L"readonly") {
        SetReadOnly(ReadFlag(value));
    } else if (n == L"numberonly") {
        SetNumberOnly(ReadFlag(value));
    } else if (n == L"password") {
        SetPasswordMode(ReadFlag(value));
    } else if (n == L"autoselall") {
        SetAutoSelAll(ReadFlag(value));
    } else if (n == L"multiline") {
        SetMultiLine(ReadFlag(value));
    } else if (n == L"maxchar") {
        SetMaxChar(static_cast<UINT>(_wtoi(value)));
    } else if (n == L"normalimage") {
        SetNormalImage(value);
    } else if (n == L"hotimage") {
        SetHotImage(value);
    } else if (n == L"focusedimage") {
        SetFocusedImage(value);
    } else if (n == L"disabledimage") {
        SetDisabledImage(value);
    } else if (n == L"standardimage") {
        SetStandardImage(value);
    } else if (n == L"nativebkcolor") {
        SetNativeBkColor(ReadHexColor(value));
    } else if (n == L"caretcolor") {
        SetCaretColor(ReadHexColor(value));
    } else if (n == L"hotbordercolor") {
        SetHotBorderColor(ReadHexColor(value));
    } else if (n == L"tiptext") {
        SetTipText(value);
    } else if (n == L"tipcolor") {
        SetTipColor(ReadHexColor(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

SIZE CEditUI::EstimateSize(SIZE available) {
    if (m_cxyFixed.cy != 0 || m_pManager == nullptr) return CControlUI::EstimateSize(available);
    return {m_cxyFixed.cx, m_pManager->GetFontInfo(m_iFont)->metrics.tmHeight + kLineAllowance};
}

void CEditUI::PaintStatusImage(HDC dc) {
    m_uButtonState = IsFocused() ? (m_uButtonState | kStateFocused) : (m_uButtonState & ~kStateFocused);
    m_uButtonState = !IsEnabled() ? (m_uButtonState | kStateDisabled) : (m_uButtonState & ~kStateDisabled);
    PaintStateImages(dc, m_images, m_uButtonState, 2);
}

void CEditUI::PaintText(HDC dc) {
    ResolveDefaultColors();
    RECT rect = TextRect();
    const UINT style = m_bMultiLine ? m_uTextStyle : (m_uTextStyle | DT_SINGLELINE);
    if (m_sText.IsEmpty()) {
        if (!m_sTipText.IsEmpty()) CCanvas::PaintText(dc, m_pManager, rect, m_sTipText, m_dwTipColor, m_iFont, style);
        return;
    }
    CWeftString shown = m_sText;
    if (m_bPasswordMode) {
        // One mask per character, a surrogate pair counting as one.
        std::wstring mask;
        for (const wchar_t* p = m_sText.GetData(); *p != L'\0'; p = ::CharNextW(p))
            mask += m_cPasswordChar;
        shown = mask.c_str();
    }
    CCanvas::PaintText(dc, m_pManager, rect, shown, IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor, m_iFont,
                       style);
}

void CEditUI::PaintBorder(HDC dc) {
    CLabelUI::PaintBorder(dc);
    if ((m_uButtonState & kStateHot) != 0 && m_dwHotBorderColor != 0) DrawBorder(dc, m_dwHotBorderColor);
}

}  // namespace Weft
