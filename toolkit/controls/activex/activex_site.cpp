/*
 * Acts as the site an embedded OLE object talks to, combining client site, in-place site with
 * window-less support, control site, object-with-site and a minimal container in one
 * reference-counted object. It reaches the hosting control only through the IActiveXHostUI owner,
 * and once the host clears m_pOwner most methods answer E_UNEXPECTED. In-place activation decides
 * the mode. A window-less object draws into the window manager's paint window and gets input
 * through the host's message filter; any other object gets a CActiveXWnd child window. The object
 * is locked running while in place active, and the lock is dropped at deactivation or after a
 * failed activation.
 */
#include "toolkit/controls/activex/activex_site.h"

#include <wrl/client.h>

#include "foundation/task/main_thread.h"
#include "foundation/win/com_new.h"
#include "toolkit/controls/activex/activex_host.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// Casts to the requested interface before storing, so the caller gets that interface's own
// pointer. It also adds the reference COM requires for every returned interface.
template <typename Interface>
HRESULT Hand(Interface* self, void** object) {
    *object = self;
    self->AddRef();
    return S_OK;
}

}  // namespace

CActiveXCtrl::CActiveXCtrl(IActiveXHostUI* owner) : m_pOwner(owner) {}

CActiveXCtrl::~CActiveXCtrl() {
    // Destroys any child window still open, then releases the outer site, view object and in-place
    // object still held here, and the accelerator table GetWindowContext made.
    DestroyChildWindow();
    if (m_pUnkSite != nullptr) m_pUnkSite->Release();
    if (m_pViewObject != nullptr) m_pViewObject->Release();
    if (m_pInPlaceObject != nullptr) m_pInPlaceObject->Release();
    if (m_accelerators != nullptr) ::DestroyAcceleratorTable(m_accelerators);
}

CWindowManagerUI* CActiveXCtrl::Manager() const {
    // Null once the owner is cleared.
    return m_pOwner != nullptr ? m_pOwner->GetHostControl()->GetManager() : nullptr;
}

HWND CActiveXCtrl::ManagerWindow() const {
    CWindowManagerUI* manager = Manager();
    return manager != nullptr ? manager->GetPaintWindow() : nullptr;
}

STDMETHODIMP CActiveXCtrl::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // IUnknown always yields the IOleClientSite pointer, so every IUnknown query returns the same
    // identity.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) return Hand(static_cast<IOleClientSite*>(this), object);
    // IOleInPlaceSiteWindowless derives from the other three interfaces, so one cast serves all
    // four.
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx ||
        iid == IID_IOleInPlaceSiteWindowless) {
        return Hand(static_cast<IOleInPlaceSiteWindowless*>(this), object);
    }
    if (iid == IID_IOleControlSite) return Hand(static_cast<IOleControlSite*>(this), object);
    if (iid == IID_IObjectWithSite) return Hand(static_cast<IObjectWithSite*>(this), object);
    // IOleContainer derives from IParseDisplayName, so one cast answers both.
    if (iid == IID_IOleContainer || iid == IID_IParseDisplayName)
        return Hand(static_cast<IOleContainer*>(this), object);
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CActiveXCtrl::AddRef() {
    return static_cast<ULONG>(++m_dwRef);
}

STDMETHODIMP_(ULONG) CActiveXCtrl::Release() {
    // The count is read into a local before delete, so no member is touched after the object is
    // gone.
    const LONG count = --m_dwRef;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CActiveXCtrl::SetSite(IUnknown* site) {
    // Keeps its own reference to the outer site given through IObjectWithSite; null clears it.
    if (m_pUnkSite != nullptr) m_pUnkSite->Release();
    m_pUnkSite = site;
    if (m_pUnkSite != nullptr) m_pUnkSite->AddRef();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetSite(REFIID iid, void** site) {
    if (site == nullptr) return E_POINTER;
    *site = nullptr;
    if (m_pUnkSite == nullptr) return E_FAIL;
    return m_pUnkSite->QueryInterface(iid, site);
}

STDMETHODIMP CActiveXCtrl::SaveObject() {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::GetMoniker(DWORD /*assign*/, DWORD /*whichMoniker*/, IMoniker** moniker) {
    if (moniker != nullptr) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::GetContainer(IOleContainer** container) {
    if (container == nullptr) return E_POINTER;
    *container = nullptr;
    // Prefers a container the outer site offers; otherwise this object acts as the container.
    if (m_pUnkSite != nullptr &&
        SUCCEEDED(m_pUnkSite->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container)))) {
        return S_OK;
    }
    return Hand(static_cast<IOleContainer*>(this), reinterpret_cast<void**>(container));
}

STDMETHODIMP CActiveXCtrl::ShowObject() {
    // Draws the view into the host's native window, using ObjectRect. For a windowed object that
    // is the child window, with the rectangle at the origin; for a window-less one it is the paint
    // window. Without a window yet, nothing is drawn and S_OK is returned.
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    const HWND host = m_pOwner->GetHostControl()->GetNativeWindow();
    if (host == nullptr) return S_OK;
    const HDC dc = ::GetDC(host);
    if (dc == nullptr) return E_FAIL;
    DrawView(dc, m_pOwner->ObjectRect());
    ::ReleaseDC(host, dc);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnShowWindow(BOOL /*show*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::CanWindowlessActivate() {
    // Always allows window-less activation. OnInPlaceActivateEx still falls back to a child window
    // when the object lacks the window-less interface.
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetCapture() {
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    return m_bCaptured ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXCtrl::SetCapture(BOOL capture) {
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    // Capture goes to the paint window, so mouse messages keep reaching the host's filter. While
    // m_bCaptured is set, MessageHandler skips the hit test.
    m_bCaptured = capture != FALSE;
    if (m_bCaptured) {
        ::SetCapture(ManagerWindow());
    } else {
        ::ReleaseCapture();
    }
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetFocus() {
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    return m_bFocused ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXCtrl::SetFocus(BOOL focus) {
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    // Gaining focus also focuses the host control; losing it only clears the flag.
    if (focus) m_pOwner->GetHostControl()->SetFocus();
    m_bFocused = focus != FALSE;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetDC(LPCRECT /*rect*/, DWORD flags, HDC* dc) {
    if (dc == nullptr) return E_POINTER;
    *dc = nullptr;
    // Hands out the paint window's DC, which the object returns through ReleaseDC.
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    *dc = ::GetDC(ManagerWindow());
    if (*dc == nullptr) return E_FAIL;
    // OLEDC_PAINTBKGND fills the object's rectangle with the system window colour first.
    if ((flags & OLEDC_PAINTBKGND) != 0) {
        const RECT rect = m_pOwner->ObjectRect();
        ::FillRect(*dc, &rect, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    }
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::ReleaseDC(HDC dc) {
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    ::ReleaseDC(ManagerWindow(), dc);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::InvalidateRect(LPCRECT rect, BOOL erase) {
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    const HWND window = ManagerWindow();
    if (window == nullptr) return E_FAIL;
    return ::InvalidateRect(window, rect, erase) ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXCtrl::InvalidateRgn(HRGN region, BOOL erase) {
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    const HWND window = ManagerWindow();
    if (window == nullptr) return E_FAIL;
    return ::InvalidateRgn(window, region, erase) ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXCtrl::ScrollRect(INT /*dx*/, INT /*dy*/, LPCRECT /*scroll*/, LPCRECT /*clip*/) {
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::AdjustRect(LPRECT /*rect*/) {
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Default handling is that of the paint window, which a window-less object shares.
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    if (result == nullptr) return E_POINTER;
    *result = ::DefWindowProcW(ManagerWindow(), message, wParam, lParam);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceActivateEx(BOOL* /*noRedraw*/, DWORD flags) {
    // Requires a hosted object. The first activation locks it running, and a repeated call while
    // active adds no second lock.
    if (m_pOwner == nullptr || m_pOwner->GetHostedObject() == nullptr) return E_UNEXPECTED;
    // Held while in place, so the lock's reference comes back at deactivation.
    if (!m_bInPlaceActive) ::OleLockRunning(m_pOwner->GetHostedObject(), TRUE, FALSE);
    // Any in-place object from an earlier activation is dropped before the mode is decided again.
    if (m_pInPlaceObject != nullptr) {
        m_pInPlaceObject->Release();
        m_pInPlaceObject = nullptr;
    }
    HRESULT hr = E_FAIL;
    if ((flags & ACTIVATE_WINDOWLESS) != 0) {
        m_bWindowless = true;
        hr = m_pOwner->GetHostedObject()->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                                         reinterpret_cast<void**>(&m_pInPlaceObject));
        if (SUCCEEDED(hr)) {
            m_pOwner->SetHostWindow(ManagerWindow());
            if (CWindowManagerUI* manager = Manager()) {
                // Removing before adding keeps a single filter entry when activation repeats.
                manager->RemoveMessageFilter(m_pOwner->GetHostFilter());
                manager->AddMessageFilter(m_pOwner->GetHostFilter());
            }
        }
    }
    // Flags without ACTIVATE_WINDOWLESS, such as the 0 that OnInPlaceActivate passes, or an object
    // lacking the window-less interface, end here. The object then gets a child window and the
    // plain in-place interface.
    if (FAILED(hr)) {
        m_bWindowless = false;
        hr = CreateChildWindow();
        if (SUCCEEDED(hr)) {
            hr = m_pOwner->GetHostedObject()->QueryInterface(IID_IOleInPlaceObject,
                                                             reinterpret_cast<void**>(&m_pInPlaceObject));
        }
    }
    // The rectangles are those ObjectRect gives: at the origin of the child window, or in
    // paint-window coordinates when window-less.
    if (m_pInPlaceObject != nullptr) {
        const RECT rect = m_pOwner->ObjectRect();
        m_pInPlaceObject->SetObjectRects(&rect, &rect);
    }
    m_bInPlaceActive = SUCCEEDED(hr);
    // A failed activation gives the lock back at once, letting the last unlock close the object.
    if (!m_bInPlaceActive) ::OleLockRunning(m_pOwner->GetHostedObject(), FALSE, TRUE);
    return hr;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceDeactivateEx(BOOL /*noRedraw*/) {
    // Unlocks only if activation succeeded, so each lock is returned once. The in-place object and
    // any child window go in every case.
    if (m_bInPlaceActive && m_pOwner != nullptr && m_pOwner->GetHostedObject() != nullptr) {
        ::OleLockRunning(m_pOwner->GetHostedObject(), FALSE, TRUE);
    }
    m_bInPlaceActive = false;
    if (m_pInPlaceObject != nullptr) {
        m_pInPlaceObject->Release();
        m_pInPlaceObject = nullptr;
    }
    DestroyChildWindow();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::RequestUIActivate() {
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::CanInPlaceActivate() {
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceActivate() {
    BOOL noRedraw = FALSE;
    // Zero flags make a plain in-place activation always windowed.
    return OnInPlaceActivateEx(&noRedraw, 0);
}

STDMETHODIMP CActiveXCtrl::OnUIActivate() {
    m_bUIActivated = true;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetWindowContext(IOleInPlaceFrame** frame,
                                            IOleInPlaceUIWindow** document,
                                            LPRECT position,
                                            LPRECT clip,
                                            LPOLEINPLACEFRAMEINFO frameInfo) {
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr || frameInfo == nullptr) {
        return E_POINTER;
    }
    *frame = nullptr;
    *document = nullptr;
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    *frame = utility::makeComObject<CActiveXFrameWnd>(m_pOwner).Detach();
    // Each call makes a new frame object whose reference goes to the caller. The position is the
    // host control's rectangle in paint-window coordinates.
    RECT rect = m_pOwner->GetHostControl()->GetPos();
    // With a child window, the position is instead its client rectangle, which starts at the
    // origin.
    if (m_pWindow != nullptr) ::GetClientRect(m_pWindow->GetHWND(), &rect);
    *position = rect;
    *clip = rect;
    // A single empty accelerator entry is made on the first call and kept until the destructor, so
    // the frame info always names a table.
    if (m_accelerators == nullptr) {
        ACCEL empty = {};
        m_accelerators = ::CreateAcceleratorTableW(&empty, 1);
    }
    frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
    frameInfo->fMDIApp = FALSE;
    frameInfo->hwndFrame = ManagerWindow();
    frameInfo->haccel = m_accelerators;
    frameInfo->cAccelEntries = 1;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::Scroll(SIZE /*extent*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::OnUIDeactivate(BOOL /*undoable*/) {
    m_bUIActivated = false;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceDeactivate() {
    return OnInPlaceDeactivateEx(TRUE);
}

STDMETHODIMP CActiveXCtrl::DiscardUndoState() {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::DeactivateAndUndo() {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::OnPosRectChange(LPCRECT /*position*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::GetWindow(HWND* window) {
    if (window == nullptr) return E_POINTER;
    *window = nullptr;
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    // Asked before activation, an object that cannot go without a window gets its child window now.
    if (!m_bInPlaceActive && m_bWindowless && m_pOwner->GetHostedObject() != nullptr) {
        ComPtr<IOleInPlaceObjectWindowless> windowless;
        // m_bWindowless becomes simply whether the object offers IOleInPlaceObjectWindowless.
        m_bWindowless = SUCCEEDED(m_pOwner->GetHostedObject()->QueryInterface(IID_PPV_ARGS(&windowless)));
    }
    // An object left windowed gets its child window once. The window returned is the host's, set
    // by activation or CreateChildWindow, else the paint window, with E_FAIL when neither exists.
    if (!m_bWindowless && m_pWindow == nullptr) {
        const HRESULT hr = CreateChildWindow();
        if (FAILED(hr)) return hr;
    }
    *window = m_pOwner->GetHostWindow() != nullptr ? m_pOwner->GetHostWindow() : ManagerWindow();
    return *window != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXCtrl::ContextSensitiveHelp(BOOL /*enterMode*/) {
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnControlInfoChanged() {
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::LockInPlaceActive(BOOL /*lock*/) {
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetExtendedControl(IDispatch** dispatch) {
    if (dispatch == nullptr) return E_POINTER;
    *dispatch = nullptr;
    if (m_pOwner == nullptr || m_pOwner->GetHostedObject() == nullptr) return E_UNEXPECTED;
    return m_pOwner->GetHostedObject()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch));
}

STDMETHODIMP CActiveXCtrl::TransformCoords(POINTL* /*himetric*/, POINTF* /*container*/, DWORD /*flags*/) {
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::TranslateAccelerator(MSG* /*msg*/, DWORD /*modifiers*/) {
    // S_FALSE tells the object the site did not handle the key.
    return S_FALSE;
}

STDMETHODIMP CActiveXCtrl::OnFocus(BOOL gotFocus) {
    m_bFocused = gotFocus != FALSE;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::ShowPropertyFrame() {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXCtrl::EnumObjects(DWORD /*flags*/, IEnumUnknown** enumerator) {
    if (enumerator == nullptr) return E_POINTER;
    *enumerator = nullptr;
    // The enumerator is built over the one hosted object, and its reference goes to the caller.
    if (m_pOwner == nullptr || m_pOwner->GetHostedObject() == nullptr) return E_UNEXPECTED;
    *enumerator = utility::makeComObject<CActiveXEnum>(m_pOwner->GetHostedObject()).Detach();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::LockContainer(BOOL lock) {
    // Only records the request.
    m_bLocked = lock != FALSE;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::ParseDisplayName(IBindCtx* /*context*/,
                                            LPOLESTR /*name*/,
                                            ULONG* /*eaten*/,
                                            IMoniker** moniker) {
    if (moniker != nullptr) *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CActiveXCtrl::CreateChildWindow() {
    // An existing child window is kept, so repeated calls make only one.
    if (m_pWindow != nullptr) return S_OK;
    if (m_pOwner == nullptr) return E_UNEXPECTED;
    CWindowManagerUI* manager = Manager();
    if (manager == nullptr || manager->GetPaintWindow() == nullptr) return E_FAIL;
    m_pWindow = new CActiveXWnd(this, manager);
    // The child is parented to the paint window at the host control's rectangle.
    const HWND window = m_pWindow->Init(manager->GetPaintWindow(), m_pOwner->GetHostControl()->GetPos());
    if (window == nullptr) {
        // Unless its final message came and deleted it already.
        delete m_pWindow;
        m_pWindow = nullptr;
        return E_FAIL;
    }
    // The host records the child, which ObjectRect, MoveChildWindow and GetWindow then use.
    m_pOwner->SetHostWindow(window);
    return S_OK;
}

void CActiveXCtrl::DestroyChildWindow() {
    if (m_pWindow == nullptr) return;
    const HWND window = m_pWindow->GetHWND();
    // The host's window is cleared only when it is this child; a window-less host keeps the paint
    // window.
    if (m_pOwner != nullptr && m_pOwner->GetHostWindow() == window) m_pOwner->SetHostWindow(nullptr);
    // Its final message deletes the object and clears m_pWindow.
    if (window != nullptr) ::DestroyWindow(window);
}

void CActiveXCtrl::DrawView(HDC dc, const RECT& bounds) const {
    if (m_pViewObject == nullptr) return;
    const RECTL rect = {bounds.left, bounds.top, bounds.right, bounds.bottom};
    // The bounds serve as both the target and the window rectangle. An lindex of -1 asks for the
    // whole object, with no target device or information DC.
    m_pViewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &rect, &rect, nullptr, 0);
}

HRESULT CActiveXCtrl::DoVerb(LONG verb) {
    if (m_pOwner == nullptr || m_pOwner->GetHostedObject() == nullptr) return E_UNEXPECTED;
    const RECT rect = m_pOwner->GetHostControl()->GetPos();
    // Passes this site as the client site, the paint window as parent and the host control's
    // rectangle as the position.
    return m_pOwner->GetHostedObject()->DoVerb(verb, nullptr, this, 0, ManagerWindow(), &rect);
}

}  // namespace Weft
