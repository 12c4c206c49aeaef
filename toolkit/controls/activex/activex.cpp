/*
 * Embeds an OLE object in a skinned control. A CLSID or ProgID is resolved, and the object is made
 * either at once or at the next SetPos. Creation first tries the named module's DllGetClassObject,
 * then registered COM; it then sets up a CActiveXCtrl site and initialises and activates the
 * object in place. Later placement and visibility changes are forwarded as the object's extent,
 * its in-place rectangles and its child window. A window-less object is painted through its view
 * object and receives mouse and key input through MessageHandler, which the site registers as a
 * message filter; ReleaseControl undoes all of this before the module is unloaded.
 */
#include "toolkit/controls/activex/activex.h"

#include <ocidl.h>

#include <wrl/client.h>

#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "toolkit/controls/activex/activex_site.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/gdi/gdi_draw_scope.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// Room for 99 characters plus the terminator. Longer text is cut, and because the buffer starts
// zeroed the copy always ends in a null.
constexpr size_t kMaxClassTextLength = 99;

// Pixels to HIMETRIC units at the screen's resolution.
SIZEL ToHimetric(SIZE pixels) {
    // HIMETRIC is 2540 units per inch. At 96 pixels per inch, 100 pixels give MulDiv(2540, 100,
    // 96) = 2646, rounded from 2645.8.
    const HDC screen = ::GetDC(nullptr);
    const SIZEL extent = {::MulDiv(2540, pixels.cx, ::GetDeviceCaps(screen, LOGPIXELSX)),
                          ::MulDiv(2540, pixels.cy, ::GetDeviceCaps(screen, LOGPIXELSY))};
    ::ReleaseDC(nullptr, screen);
    return extent;
}

}  // namespace

CActiveXUI::CActiveXUI() {
    // Only an S_OK result is remembered, and only that one is undone in the destructor.
    m_bComInitialised = ::CoInitialize(nullptr) == S_OK;
}

CActiveXUI::~CActiveXUI() {
    // The object is released before the module that may hold its code is unloaded, and COM is
    // uninitialised last. The qualified call names this class's version, which is also what a
    // destructor reaches.
    CActiveXUI::ReleaseControl();
    m_module.reset();
    if (m_bComInitialised) ::CoUninitialize();
}

const wchar_t* CActiveXUI::GetControlClass() const {
    return L"ActiveX";
}

void* CActiveXUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"ActiveX") == 0) return this;
    return CControlUI::QueryInterfaceByName(name);
}

UINT CActiveXUI::GetControlFlags() const {
    return 1;
}

HWND CActiveXUI::GetNativeWindow() const {
    return m_hwndHost;
}

// A windowed object draws in its own child window placed at m_rcItem, so its rectangle moves to
// the origin: item (10, 20, 110, 70) becomes (0, 0, 100, 50). A window-less object, or no object
// yet, keeps window coordinates.
RECT CActiveXUI::ObjectRect() const {
    RECT rect = m_rcItem;
    if (m_pControl != nullptr && !m_pControl->m_bWindowless) ::OffsetRect(&rect, -rect.left, -rect.top);
    return rect;
}

// Does nothing for a window-less object or before a child window exists. The repaint flag makes
// the child redraw at its new place.
void CActiveXUI::MoveChildWindow() {
    if (m_pControl == nullptr || m_pControl->m_bWindowless || m_hwndHost == nullptr) return;
    ::MoveWindow(m_hwndHost, m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left,
                 m_rcItem.bottom - m_rcItem.top, TRUE);
}

void CActiveXUI::ShowChildWindow() {
    if (m_pControl == nullptr || m_pControl->m_bWindowless || m_hwndHost == nullptr) return;
    ::ShowWindow(m_hwndHost, IsVisible() ? SW_SHOW : SW_HIDE);
}

// The first placement creates a delayed object. DoCreateControl sets m_bCreated even when creation
// fails, so a failed object is not retried at each placement; only CreateControl clears the flag.
// After that, the HIMETRIC size, the in-place rectangles and the child window follow the new
// rectangle.
void CActiveXUI::SetPos(RECT rect, bool needInvalidate) {
    CHECK_ON_MAIN_THREAD();
    CControlUI::SetPos(rect, needInvalidate);
    if (!m_bCreated) DoCreateControl();
    if (m_pUnk == nullptr || m_pControl == nullptr) return;
    SIZEL extent = ToHimetric({m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top});
    m_pUnk->SetExtent(DVASPECT_CONTENT, &extent);
    if (m_pControl->m_pInPlaceObject != nullptr) {
        const RECT objectRect = ObjectRect();
        m_pControl->m_pInPlaceObject->SetObjectRects(&objectRect, &objectRect);
    }
    MoveChildWindow();
}

void CActiveXUI::Move(SIZE offset, bool needInvalidate) {
    CControlUI::Move(offset, needInvalidate);
    MoveChildWindow();
}

void CActiveXUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    ShowChildWindow();
}

void CActiveXUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    ShowChildWindow();
}

// Attributes take effect in the order given. With delayed creation off, clsid creates the object
// at once, so a modulename set after it is not used for that object. With delayed creation on, a
// later delaycreate of false creates the pending object.
void CActiveXUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, L"clsid") == 0) {
        CreateControl(value);
    } else if (wcscmp(name, L"modulename") == 0) {
        SetModuleName(value);
    } else if (wcscmp(name, L"delaycreate") == 0) {
        SetDelayCreate(ReadFlag(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

// Only a window-less object is drawn here; a windowed one paints its own child window. Always
// returns true.
bool CActiveXUI::DoPaint(HDC dc, const RECT& /*paint*/, CControlUI* /*stopControl*/) {
    if (m_pControl == nullptr || !m_pControl->m_bWindowless || m_pControl->m_pViewObject == nullptr) return true;
    const CGdiDrawScope scope(dc, m_rcItem, CGdiDrawScope::Content::kOnTransparent);
    if (scope.Dc() != nullptr) m_pControl->DrawView(scope.Dc(), m_rcItem);
    return true;
}

bool CActiveXUI::CreateControl(const CLSID& clsid) {
    CHECK_ON_MAIN_THREAD();
    // A refusal leaves the previous CLSID and object as they are.
    if (clsid == GUID_NULL) return false;
    // Cleared so that the next SetPos, or a SetDelayCreate that turns delay off, makes the object
    // for the new CLSID.
    m_bCreated = false;
    m_clsid = clsid;
    if (!m_bDelayCreate) DoCreateControl();
    return true;
}

bool CActiveXUI::CreateControl(const wchar_t* clsidOrProgId) {
    if (clsidOrProgId == nullptr) return false;
    wchar_t text[kMaxClassTextLength + 1] = {};
    wcsncpy(text, clsidOrProgId, kMaxClassTextLength);
    CLSID clsid = GUID_NULL;
    // A leading brace selects the braced CLSID parser, and anything else is looked up as a ProgID.
    // A failure becomes GUID_NULL, which the other overload refuses, so the result is false.
    const HRESULT hr = text[0] == L'{' ? ::CLSIDFromString(text, &clsid) : ::CLSIDFromProgID(text, &clsid);
    if (FAILED(hr)) clsid = GUID_NULL;
    return CreateControl(clsid);
}

void CActiveXUI::SetDelayCreate(bool delay) {
    if (m_bDelayCreate == delay) return;
    // Turning delay off makes an object that is still pending; turning it on leaves an existing
    // object alone.
    if (!delay && !m_bCreated && m_clsid != GUID_NULL) DoCreateControl();
    m_bDelayCreate = delay;
}

HRESULT CActiveXUI::QueryControl(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Without an object the call reports E_PENDING, after the out pointer has already been
    // cleared.
    if (m_pUnk == nullptr) return E_PENDING;
    return m_pUnk->QueryInterface(iid, object);
}

// The loaded module is kept in m_module only when an object came from it; on any earlier return
// the local handle unloads it again. DoCreateControl has already released any earlier object
// before this runs, so replacing m_module drops an old module only after its object.
ComPtr<IOleObject> CActiveXUI::CreateFromModule() {
    if (m_sModuleName.IsEmpty()) return nullptr;
    utility::UniqueModule module(::LoadLibraryW(m_sModuleName));
    if (!module) {
        ULOG(L"cannot load %s: %lu", m_sModuleName.GetData(), ::GetLastError());
        return nullptr;
    }
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(::GetProcAddress(module.get(), "DllGetClassObject")));
    if (getClassObject == nullptr) return nullptr;
    ComPtr<IClassFactory> factory;
    if (FAILED(getClassObject(m_clsid, IID_IClassFactory, &factory))) return nullptr;
    ComPtr<IOleObject> object;
    if (FAILED(factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(object.GetAddressOf())))) {
        return nullptr;
    }
    m_module = std::move(module);
    return object;
}

bool CActiveXUI::DoCreateControl() {
    CHECK_ON_MAIN_THREAD();
    // Any earlier object and site go first, so one control hosts at most one object.
    ReleaseControl();
    m_bCreated = true;
    ComPtr<IUnknown> created = CreateFromModule();
    // Without an object from the module, registered COM is asked for IOleControl, which is
    // converted to IOleObject below.
    if (!created) {
        HRESULT hr = ::CoCreateInstance(m_clsid, nullptr, CLSCTX_ALL, IID_IOleControl,
                                        reinterpret_cast<void**>(created.GetAddressOf()));
        if (FAILED(hr)) {
            ULOG(L"cannot create the control: 0x%08lX", static_cast<unsigned long>(hr));
            return false;
        }
    }
    ComPtr<IOleObject> object;
    if (FAILED(created.As(&object))) return false;
    // After the conversion only the IOleObject reference remains. Detach hands it to m_pUnk, and
    // ReleaseControl later releases it.
    created.Reset();
    m_pUnk = object.Detach();
    m_pControl = new CActiveXCtrl(this);
    DWORD misc = 0;
    m_pUnk->GetMiscStatus(DVASPECT_CONTENT, &misc);
    // Objects flagged OLEMISC_SETCLIENTSITEFIRST get their site before InitNew; others get it
    // after a successful InitNew. An object without IPersistStreamInit skips initialisation with
    // hr still S_OK.
    const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (siteFirst) m_pUnk->SetClientSite(m_pControl);
    HRESULT hr = S_OK;
    ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(m_pUnk->QueryInterface(IID_PPV_ARGS(&persist)))) hr = persist->InitNew();
    if (SUCCEEDED(hr)) {
        if (!siteFirst) m_pUnk->SetClientSite(m_pControl);
        // Tries the richest view interface first. A failed query may still write the out pointer,
        // so it is cleared before the next try.
        for (REFIID iid : {IID_IViewObjectEx, IID_IViewObject2, IID_IViewObject}) {
            if (SUCCEEDED(m_pUnk->QueryInterface(iid, reinterpret_cast<void**>(&m_pControl->m_pViewObject)))) break;
            m_pControl->m_pViewObject = nullptr;
        }
        m_pUnk->SetHostNames(L"UIActiveX", nullptr);
        if (m_pManager != nullptr) m_pManager->SendNotify(this, L"showactivex", 0, 0, false);
        // Objects invisible at run time are never activated in place. For the others, the site's
        // DoVerb starts activation, and the object may call back into CActiveXCtrl during it.
        if ((misc & OLEMISC_INVISIBLEATRUNTIME) == 0) hr = m_pControl->DoVerb(OLEIVERB_INPLACEACTIVATE);
        ComPtr<IObjectWithSite> withSite;
        // The object may be gone: the notification's receiver can release it.
        if (m_pUnk != nullptr && SUCCEEDED(m_pUnk->QueryInterface(IID_PPV_ARGS(&withSite)))) {
            hr = withSite->SetSite(static_cast<IOleClientSite*>(m_pControl));
        }
    }
    // A failure anywhere, or an object released by the notification's receiver, releases what was
    // built and leaves the control empty, with m_bCreated still true.
    if (m_pUnk == nullptr || FAILED(hr)) {
        ULOG(L"cannot activate the control: 0x%08lX", static_cast<unsigned long>(hr));
        ReleaseControl();
        return false;
    }
    return true;
}

void CActiveXUI::ReleaseControl() {
    CHECK_ON_MAIN_THREAD();
    m_hwndHost = nullptr;
    if (m_pUnk != nullptr) {
        ComPtr<IObjectWithSite> withSite;
        // Order matters. The outer site is cleared and the object closed without saving; an object
        // still in place is then deactivated, and the client site is detached last.
        if (SUCCEEDED(m_pUnk->QueryInterface(IID_PPV_ARGS(&withSite)))) withSite->SetSite(nullptr);
        withSite.Reset();
        m_pUnk->Close(OLECLOSE_NOSAVE);
        // An object that stays in place after closing still gives its running lock back.
        if (m_pControl != nullptr && m_pControl->m_bInPlaceActive) m_pControl->OnInPlaceDeactivate();
        m_pUnk->SetClientSite(nullptr);
        // m_pUnk is cleared before the final Release, so any call made while the object tears down
        // sees no object.
        IOleObject* object = m_pUnk;
        m_pUnk = nullptr;
        object->Release();
    }
    if (m_pControl != nullptr) {
        CActiveXCtrl* site = m_pControl;
        m_pControl = nullptr;
        // Clearing the owner makes any later call the object makes on its site return E_UNEXPECTED
        // instead of reaching this control.
        site->m_pOwner = nullptr;
        site->Release();
    }
    // Drops the message filter that the site added for a window-less object.
    if (m_pManager != nullptr) m_pManager->RemoveMessageFilter(this);
}

LRESULT CActiveXUI::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Only an in-place active, window-less object with an in-place object gets window messages.
    // Anything else returns 0, unhandled.
    if (m_pControl == nullptr || !m_pControl->m_bInPlaceActive || !m_pControl->m_bWindowless ||
        m_pControl->m_pInPlaceObject == nullptr) {
        return 0;
    }
    const bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
    if (mouse && !IsMouseEnabled()) return 0;
    bool answered = true;
    if (mouse || message == WM_SETCURSOR) {
        // While the object holds the capture, every mouse message goes to it. Otherwise it gets
        // one only where its view reports a hit inside m_rcItem, which needs IViewObjectEx.
        if (!m_pControl->m_bCaptured) {
            ComPtr<IViewObjectEx> view;
            if (m_pControl->m_pViewObject == nullptr ||
                FAILED(m_pControl->m_pViewObject->QueryInterface(IID_PPV_ARGS(&view)))) {
                return 0;
            }
            // Signed shorts keep coordinates left of or above the client area negative: 0xFFFF
            // reads as -1, not 65535.
            POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // WM_SETCURSOR carries no point (the cursor's counts), the wheels a screen point.
            if (message == WM_SETCURSOR) ::GetCursorPos(&point);
            if (message == WM_SETCURSOR || message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
                ::ScreenToClient(m_pManager->GetPaintWindow(), &point);
            }
            DWORD hit = HITRESULT_OUTSIDE;
            view->QueryHitPoint(DVASPECT_CONTENT, &m_rcItem, point, 0, &hit);
            if (hit != HITRESULT_HIT) return 0;
        }
        // WM_SETCURSOR, like WM_HELP and WM_CONTEXTMENU below, is passed to the object but never
        // marked handled, so the window's own processing still sees it.
        if (message == WM_SETCURSOR) answered = false;
        // A button press moves keyboard focus to the paint window and then to this control, which
        // key messages need in order to pass the IsFocused check.
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
            const HWND window = m_pManager->GetPaintWindow();
            if (::GetFocus() != window) ::SetFocus(window);
            SetFocus();
        }
    } else if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        if (!IsFocused()) return 0;
    } else if (message == WM_HELP || message == WM_CONTEXTMENU) {
        answered = false;
    } else {
        return 0;
    }
    ComPtr<IOleInPlaceObjectWindowless> windowless;
    if (FAILED(m_pControl->m_pInPlaceObject->QueryInterface(IID_PPV_ARGS(&windowless)))) return 0;
    LRESULT result = 0;
    // handled is set only when the object processed the message with S_OK; the object's result is
    // returned either way.
    if (windowless->OnWindowMessage(message, wParam, lParam, &result) == S_OK) handled = answered;
    return result;
}

}  // namespace Weft
