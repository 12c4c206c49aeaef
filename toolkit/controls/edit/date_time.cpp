#include "toolkit/controls/edit/date_time.h"

#include <commctrl.h>

#include <cstdio>

#include "toolkit/controls/edit/native_child.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// The picker's class exists only once comctl32 has registered its date classes.
bool RegisterDateClasses() {
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_DATE_CLASSES};
    return ::InitCommonControlsEx(&classes) != FALSE;
}

}  // namespace

const wchar_t* CDateTimeWnd::GetWindowClassName() const {
    return L"DateTimeWnd";
}

const wchar_t* CDateTimeWnd::GetSuperClassName() const {
    return DATETIMEPICK_CLASSW;
}

RECT CDateTimeWnd::CalPos() const {
    RECT pos = m_pOwner->GetPos();
    ClipToAncestorClients(*m_pOwner, pos);
    return pos;
}

void CDateTimeWnd::Init(CDateTimeUI* owner) {
    m_pOwner = owner;
    m_pManager = owner->GetManager();
    owner->m_nDTUpdateFlag = CDateTimeUI::kUpdateNone;
    if (m_hWnd == nullptr) {
        static const bool registered = RegisterDateClasses();
        (void)registered;
        if (CreateAt(m_pManager->GetPaintWindow(), nullptr, WS_CHILD, 0, CalPos()) == nullptr) return;
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_pManager->GetFontHandle(owner->GetFont())), TRUE);
    }
    if (owner->GetText().IsEmpty()) ::GetLocalTime(&owner->m_sysTime);
    ::SendMessageW(m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&owner->m_sysTime));
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    ::SetFocus(m_hWnd);
}

LRESULT CDateTimeWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KILLFOCUS: {
            const LRESULT result = ::DefWindowProcW(m_hWnd, message, wParam, lParam);
            if (m_pOwner != nullptr && m_pOwner->m_nDTUpdateFlag == CDateTimeUI::kUpdateNone) {
                ::SendMessageW(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&m_pOwner->m_sysTime));
                m_pOwner->m_nDTUpdateFlag = CDateTimeUI::kUpdateTakeDate;
                m_pOwner->UpdateText();
            }
            CloseOnFocusLoss(wParam, lParam);
            return result;
        }
        case WM_PAINT:
            if (!m_pManager->IsLayered()) break;
            m_pManager->AddNativeWindow(m_pOwner, m_hWnd);
            break;
        case WM_CREATE:
            m_pManager->AddNativeWindow(m_pOwner, m_hWnd);
            break;
        case WM_KEYUP: {
            if (m_pOwner == nullptr) break;
            int decision = CDateTimeUI::kUpdateNone;
            if (wParam == VK_BACK || wParam == VK_DELETE) {
                decision = CDateTimeUI::kUpdateClear;
            } else if (wParam == VK_ESCAPE) {
                decision = CDateTimeUI::kUpdateCancelled;
            } else {
                break;
            }
            const LRESULT result = ::DefWindowProcW(m_hWnd, message, wParam, lParam);
            m_pOwner->m_nDTUpdateFlag = decision;
            m_pOwner->UpdateText();
            ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
            return result;
        }
        default:
            break;
    }
    return CallWindowProc(message, wParam, lParam);
}

void CDateTimeWnd::OnFinalMessage(HWND window) {
    if (m_pOwner != nullptr) m_pOwner->m_pWindow = nullptr;
    Finish(window);
}

CDateTimeUI::CDateTimeUI() {
    ::GetLocalTime(&m_sysTime);
    m_nDTUpdateFlag = kUpdateTakeDate;
    UpdateText();
    m_nDTUpdateFlag = kUpdateNone;
}

CDateTimeUI::~CDateTimeUI() {
    CDateTimeWnd::DestroyWithOwner(m_pWindow);
}

const wchar_t* CDateTimeUI::GetControlClass() const {
    return L"DateTime";
}

void* CDateTimeUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"DateTime") == 0) return this;
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CDateTimeUI::GetControlFlags() const {
    return IsKeyboardEnabled() ? static_cast<UINT>(kFlagTabStop) : 0u;
}

HWND CDateTimeUI::GetNativeWindow() const {
    return m_pWindow != nullptr ? m_pWindow->GetHWND() : nullptr;
}

void CDateTimeUI::SetTime(const SYSTEMTIME& time) {
    m_sysTime = time;
    Invalidate();
}

void CDateTimeUI::SetReadOnly(bool on) {
    m_bReadOnly = on;
    Invalidate();
}

CWeftString CDateTimeUI::FormatDate(const SYSTEMTIME& time) {
    wchar_t text[32] = {};
    swprintf(text, 32, L"%4d-%02d-%02d", time.wYear, time.wMonth, time.wDay);
    return CWeftString(text);
}

void CDateTimeUI::UpdateText() {
    if (m_nDTUpdateFlag == kUpdateTakeDate) {
        SetText(FormatDate(m_sysTime));
    } else if (m_nDTUpdateFlag == kUpdateClear) {
        SetText(L"");
    }
}

void CDateTimeUI::PlacePicker() {
    if (m_pWindow != nullptr && m_pWindow->GetHWND() != nullptr) {
        PlaceNativeChild(m_pWindow->GetHWND(), m_pWindow->CalPos());
    }
}

void CDateTimeUI::SetPos(RECT rect, bool needInvalidate) {
    CControlUI::SetPos(rect, needInvalidate);
    PlacePicker();
}

void CDateTimeUI::Move(SIZE offset, bool needInvalidate) {
    CControlUI::Move(offset, needInvalidate);
    PlacePicker();
}

void CDateTimeUI::OpenPicker() {
    if (m_pWindow == nullptr) m_pWindow = new CDateTimeWnd;
    CDateTimeWnd* window = m_pWindow;
    window->Init(this);
    // A picker that could not be made has no window to delete it.
    if (window->GetHWND() == nullptr) {
        if (m_pWindow == window) m_pWindow = nullptr;
        delete window;
        return;
    }
    window->ShowWindow(true, true);
}

void CDateTimeUI::DoEvent(ControlEvent& event) {
    if (HandOnMouseEvent(event) || HandleNativeHostEvent(*this, m_pWindow != nullptr, event)) return;
    switch (event.Type) {
        case kEventSetFocus:
            if (!IsEnabled()) break;
            if (m_pWindow != nullptr) return;
            OpenPicker();
            break;
        case kEventKillFocus:
            if (IsEnabled()) Invalidate();
            break;
        case kEventButtonDown:
        case kEventRButtonDown:
        case kEventDoubleClick:
            if (!IsEnabled()) return;
            if (m_pManager != nullptr) m_pManager->ReleaseCapture();
            if (IsFocused() && m_pWindow == nullptr) m_pWindow = new CDateTimeWnd;
            if (m_pWindow != nullptr) OpenPicker();
            return;
        case kEventMouseMove:
        case kEventButtonUp:
        case kEventContextMenu:
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

}  // namespace Weft
