/*
 * Supplies three helpers for hosting an ActiveX object: the child window of a windowed object, the
 * in-place frame handed to the object, and an enumerator over the single hosted object. The child
 * window registers itself with the manager as the host control's native window on creation. On a
 * layered manager it also runs a repaint timer that re-registers the window and flips a caret
 * flag. WM_PRINT draws through the site's DrawView. Focus and mouse activation drive the site's
 * DoVerb. The frame and the enumerator are reference counted and delete themselves at zero.
 */
#include <wrl/client.h>

#include "toolkit/controls/activex/activex_host.h"
#include "toolkit/controls/activex/activex_site.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// The caret blinks every tenth tick of the layered repaint timer.
constexpr int kCaretTicks = 10;
// With kCaretTicks at 10, a 50 ms period flips the caret state every 500 ms.
constexpr UINT kLayeredRepaintMs = 50;

}  // namespace

CActiveXWnd::CActiveXWnd(CActiveXCtrl* site, CWindowManagerUI* manager) : m_pSite(site), m_pManager(manager) {}

HWND CActiveXWnd::Init(HWND parent, const RECT& rect) {
    // The window is created visible, as a child of `parent`, at `rect`.
    return CreateAt(parent, L"UIActiveX", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, rect);
}

const wchar_t* CActiveXWnd::GetWindowClassName() const {
    return L"ActiveXWnd";
}

// Runs after the window is gone. Unregistering it and clearing the site's pointer keep the manager
// and the site from reaching a deleted window. No member may be touched after `delete this`.
void CActiveXWnd::OnFinalMessage(HWND window) {
    m_pManager->RemoveNativeWindow(window);
    if (m_pSite != nullptr) m_pSite->m_pWindow = nullptr;
    delete this;
}

// Paints the object's view over the whole client area. On the visible caret phase it then adds a
// black vertical line at the caret, but only if the caret's top-left corner, mapped into the paint
// window, lies inside the host control's rectangle.
void CActiveXWnd::OnPrint(HDC dc) {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    m_pSite->DrawView(dc, client);
    if (!m_bDrawCaret || m_pSite->m_pOwner == nullptr) return;
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    // Without thread information or a caret window only the view is drawn.
    if (!::GetGUIThreadInfo(::GetCurrentThreadId(), &info) || info.hwndCaret == nullptr) return;
    // The caret's rectangle in this window's client coordinates.
    RECT caret = info.rcCaret;
    ::MapWindowPoints(info.hwndCaret, m_hWnd, reinterpret_cast<POINT*>(&caret), 2);
    RECT inControl = caret;
    ::MapWindowPoints(m_hWnd, m_pManager->GetPaintWindow(), reinterpret_cast<POINT*>(&inControl), 2);
    const RECT& control = m_pSite->m_pOwner->GetHostControl()->GetPos();
    if (!::PtInRect(&control, {inControl.left, inControl.top})) return;
    // The previous pen is selected back so `dc` is returned as it came.
    const HGDIOBJ pen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::MoveToEx(dc, caret.left, caret.top, nullptr);
    ::LineTo(dc, caret.left, caret.bottom);
    ::SelectObject(dc, pen);
}

LRESULT CActiveXWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The owner may be null; each branch that uses it checks first.
    IActiveXHostUI* owner = m_pSite->m_pOwner;
    switch (message) {
        case WM_CREATE:
            if (owner != nullptr) m_pManager->AddNativeWindow(owner->GetHostControl(), m_hWnd);
            // The repaint timer runs only for a layered manager.
            if (m_pManager->IsLayered()) ::SetTimer(m_hWnd, kLayeredTimerId, kLayeredRepaintMs, nullptr);
            return 0;
        case WM_TIMER:
            if (wParam != kLayeredTimerId) break;
            // Refused as a duplicate, but the area is invalidated, so the layered window repaints it.
            if (owner != nullptr) m_pManager->AddNativeWindow(owner->GetHostControl(), m_hWnd);
            // Example: tick 10 turns the caret on, tick 20 turns it off, so it shows for 10 ticks
            // and hides for 10.
            if (++m_iLayeredTick % kCaretTicks == 0) m_bDrawCaret = !m_bDrawCaret;
            return 0;
        case WM_PRINT:
            OnPrint(reinterpret_cast<HDC>(wParam));
            return 0;
        // Validates the dirty area without drawing; content reaches the screen through WM_PRINT.
        case WM_PAINT: {
            PAINTSTRUCT paint = {};
            ::BeginPaint(m_hWnd, &paint);
            ::EndPaint(m_hWnd, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            // With a view object, returning 1 reports the background as erased so nothing is
            // painted under the view.
            if (m_pSite->m_pViewObject == nullptr) break;
            return 1;
        case WM_SETFOCUS:
            m_pSite->m_bFocused = true;
            // Gaining focus UI-activates the object unless it already is.
            if (!m_pSite->m_bUIActivated) m_pSite->DoVerb(OLEIVERB_UIACTIVATE);
            break;
        case WM_KILLFOCUS:
            m_pSite->m_bFocused = false;
            break;
        case WM_MOUSEACTIVATE: {
            DWORD misc = 0;
            // No in-place activation happens when there is no hosted object or its status carries
            // OLEMISC_NOUIACTIVATE.
            if (owner == nullptr || owner->GetHostedObject() == nullptr) return 0;
            owner->GetHostedObject()->GetMiscStatus(DVASPECT_CONTENT, &misc);
            if ((misc & OLEMISC_NOUIACTIVATE) != 0) return 0;
            if (!m_pSite->m_bInPlaceActive) m_pSite->DoVerb(OLEIVERB_INPLACEACTIVATE);
            break;
        }
        // Wheel messages are consumed here and never reach the base handler.
        case WM_MOUSEWHEEL:
            return 0;
        default:
            break;
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

CActiveXFrameWnd::CActiveXFrameWnd(IActiveXHostUI* owner) : m_pOwner(owner) {}

// Drops the reference taken in SetActiveObject.
CActiveXFrameWnd::~CActiveXFrameWnd() {
    if (m_pActiveObject != nullptr) m_pActiveObject->Release();
}

STDMETHODIMP CActiveXFrameWnd::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // All four identifiers resolve to the same pointer, because IOleInPlaceFrame derives from
    // IOleInPlaceUIWindow and IOleWindow.
    if (iid != IID_IUnknown && iid != IID_IOleWindow && iid != IID_IOleInPlaceUIWindow && iid != IID_IOleInPlaceFrame) {
        return E_NOINTERFACE;
    }
    *object = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CActiveXFrameWnd::AddRef() {
    return static_cast<ULONG>(++m_dwRef);
}

// The count starts at 1, so the creator owns the first reference; the object deletes itself when
// the count reaches zero.
STDMETHODIMP_(ULONG) CActiveXFrameWnd::Release() {
    const LONG count = --m_dwRef;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CActiveXFrameWnd::InsertMenus(HMENU /*shared*/, LPOLEMENUGROUPWIDTHS /*widths*/) {
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::SetMenu(HMENU /*shared*/, HOLEMENU /*descriptor*/, HWND /*activeObject*/) {
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::RemoveMenus(HMENU /*shared*/) {
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::SetStatusText(LPCOLESTR /*text*/) {
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::EnableModeless(BOOL /*enable*/) {
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::TranslateAccelerator(LPMSG /*msg*/, WORD /*id*/) {
    // S_FALSE tells the object that the frame translated nothing.
    return S_FALSE;
}

STDMETHODIMP CActiveXFrameWnd::GetBorder(LPRECT /*border*/) {
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::RequestBorderSpace(LPCBORDERWIDTHS /*widths*/) {
    // The frame has no tool space, so any border request is refused.
    return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP CActiveXFrameWnd::SetBorderSpace(LPCBORDERWIDTHS /*widths*/) {
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::SetActiveObject(IOleInPlaceActiveObject* activeObject, LPCOLESTR /*name*/) {
    // AddRef comes before Release so that passing the current object again cannot drop its count
    // to zero.
    if (activeObject != nullptr) activeObject->AddRef();
    if (m_pActiveObject != nullptr) m_pActiveObject->Release();
    m_pActiveObject = activeObject;
    return S_OK;
}

STDMETHODIMP CActiveXFrameWnd::GetWindow(HWND* window) {
    if (window == nullptr) return E_POINTER;
    // The frame's window is the manager's paint window. E_FAIL is returned when there is no owner,
    // no manager or no window.
    CWindowManagerUI* manager = m_pOwner != nullptr ? m_pOwner->GetHostControl()->GetManager() : nullptr;
    *window = manager != nullptr ? manager->GetPaintWindow() : nullptr;
    return *window != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXFrameWnd::ContextSensitiveHelp(BOOL /*enterMode*/) {
    return S_OK;
}

CActiveXEnum::CActiveXEnum(IUnknown* object) : m_pUnk(object) {
    // The enumerator keeps its own reference for its lifetime, so `object` must not be null.
    m_pUnk->AddRef();
}

CActiveXEnum::~CActiveXEnum() {
    m_pUnk->Release();
}

STDMETHODIMP CActiveXEnum::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IEnumUnknown) return E_NOINTERFACE;
    *object = static_cast<IEnumUnknown*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CActiveXEnum::AddRef() {
    return static_cast<ULONG>(++m_dwRef);
}

STDMETHODIMP_(ULONG) CActiveXEnum::Release() {
    const LONG count = --m_dwRef;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CActiveXEnum::Next(ULONG count, IUnknown** objects, ULONG* fetched) {
    if (fetched != nullptr) *fetched = 0;
    if (objects == nullptr) return E_POINTER;
    // A zero count returns without using up the position.
    if (count == 0) return S_OK;
    // There is one object: only the first position has it.
    if (m_iPos++ != 0) return S_FALSE;
    *objects = m_pUnk;
    m_pUnk->AddRef();
    if (fetched != nullptr) *fetched = 1;
    // Example: on a fresh enumerator, Next(3) yields the object with fetched 1 and S_FALSE. The
    // next call returns S_FALSE with fetched 0.
    return count == 1 ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXEnum::Skip(ULONG count) {
    // Any positive skip makes every later Next return S_FALSE until Reset.
    m_iPos += static_cast<LONG>(count);
    return S_OK;
}

STDMETHODIMP CActiveXEnum::Reset() {
    m_iPos = 0;
    return S_OK;
}

STDMETHODIMP CActiveXEnum::Clone(IEnumUnknown** enumerator) {
    if (enumerator != nullptr) *enumerator = nullptr;
    // Cloning is not supported; the out pointer is cleared.
    return E_NOTIMPL;
}

}  // namespace Weft
