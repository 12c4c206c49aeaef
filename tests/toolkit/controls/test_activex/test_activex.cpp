// The two test controls. Single-threaded, as the UI thread that hosts them.
#include <windows.h>

#include <ocidl.h>
#include <ole2.h>

// While the header is read, its TestActiveXState is renamed, so its declaration doesn't clash with
// the exported definition of that name at the end of this file.
#define TestActiveXState TestActiveXStateImport
#include "tests/toolkit/controls/test_activex/test_activex.h"
#undef TestActiveXState

namespace {

using test_activex::State;

// Counters shared by both controls and read by the host through TestActiveXState. They start at
// zero when the module loads.
State g_state = {};
// Set in DllMain and used as the instance of every child window.
HINSTANCE g_module = nullptr;

// Window procedure of the windowed control's child window. It fills the client area with
// kWindowedColour, using a fresh brush for each paint.
LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint = {};
        const HDC dc = ::BeginPaint(window, &paint);
        RECT client = {};
        ::GetClientRect(window, &client);
        const HBRUSH brush = ::CreateSolidBrush(test_activex::kWindowedColour);
        ::FillRect(dc, &client, brush);
        ::DeleteObject(brush);
        ::EndPaint(window, &paint);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Releases a reference held on the container and counts it off. A null pointer changes nothing, so
// dropping twice counts only once.
template <typename T>
void Drop(T*& pointer) {
    if (pointer == nullptr) return;
    pointer->Release();
    pointer = nullptr;
    --g_state.heldContainerReferences;
}

// One class serves both kinds of control. windowless_ decides which interfaces it hands out, what
// colour it draws and which activation path it takes.
class TestControl final : public IOleObject,
                          public IOleInPlaceObjectWindowless,
                          public IViewObjectEx,
                          public IPersistStreamInit,
                          public IObjectWithSite,
                          public IRunnableObject {
public:
    // The creator's reference, counted like every later one.
    explicit TestControl(bool windowless) : windowless_(windowless) {
        ++g_state.liveObjects;
        ++g_state.objectReferences;
    }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        // The windowless-only interfaces are handed out only when windowless_ is set, so a host
        // that probes for them learns which kind it has.
        if (iid == IID_IUnknown || iid == IID_IOleObject) {
            *object = static_cast<IOleObject*>(this);
        } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject ||
                   (windowless_ && iid == IID_IOleInPlaceObjectWindowless)) {
            *object = static_cast<IOleInPlaceObjectWindowless*>(this);
        } else if (iid == IID_IViewObject || iid == IID_IViewObject2 || (windowless_ && iid == IID_IViewObjectEx)) {
            *object = static_cast<IViewObjectEx*>(this);
        } else if (iid == IID_IPersist || iid == IID_IPersistStreamInit) {
            *object = static_cast<IPersistStreamInit*>(this);
        } else if (iid == IID_IObjectWithSite) {
            *object = static_cast<IObjectWithSite*>(this);
        } else if (iid == IID_IRunnableObject) {
            *object = static_cast<IRunnableObject*>(this);
        } else {
            return E_NOINTERFACE;
        }
        // Each interface handed out carries a reference of its own.
        AddRef();
        return S_OK;
    }
    // Every AddRef and Release is mirrored in objectReferences, so the host can check that they
    // balance.
    STDMETHODIMP_(ULONG) AddRef() override {
        ++g_state.objectReferences;
        return ++references_;
    }
    STDMETHODIMP_(ULONG) Release() override {
        --g_state.objectReferences;
        const ULONG left = --references_;
        // The last reference deletes the object; the private destructor then releases what it
        // holds.
        if (left == 0) delete this;
        return left;
    }

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override {
        // The old site is released first, and the count its Release returns is kept for the host
        // to check.
        if (clientSite_ != nullptr) {
            --g_state.heldContainerReferences;
            g_state.lastClientSiteRelease = static_cast<LONG>(clientSite_->Release());
            clientSite_ = nullptr;
        }
        clientSite_ = site;
        // A null site just clears the old one.
        if (site != nullptr) {
            site->AddRef();
            ++g_state.heldContainerReferences;
        }
        return S_OK;
    }
    // The caller gets its own reference. With no site, it gets null and S_OK.
    STDMETHODIMP GetClientSite(IOleClientSite** site) override {
        *site = clientSite_;
        if (clientSite_ != nullptr) clientSite_->AddRef();
        return S_OK;
    }
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    // Closing only leaves in-place activation; the client site is kept.
    STDMETHODIMP Close(DWORD) override { return InPlaceDeactivate(); }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override {
        // Only the activation and show verbs act, and an object that is already active is not
        // activated again.
        if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE && verb != OLEIVERB_SHOW) return E_NOTIMPL;
        return active_ ? S_OK : Activate();
    }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    // Stored as given and returned by both GetExtent methods.
    STDMETHODIMP SetExtent(DWORD, SIZEL* size) override {
        extent_ = *size;
        return S_OK;
    }
    STDMETHODIMP GetExtent(DWORD, SIZEL* size) override {
        *size = extent_;
        return S_OK;
    }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
        // The window-less one wants its site before it is initialised.
        *status = windowless_ ? OLEMISC_SETCLIENTSITEFIRST : 0;
        return S_OK;
    }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless
    STDMETHODIMP GetWindow(HWND* window) override {
        *window = child_;
        // A windowless or inactive control has no child window, so it reports E_FAIL.
        return child_ != nullptr ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Does nothing when inactive. Otherwise it destroys the child window and tells the site before
    // releasing it.
    STDMETHODIMP InPlaceDeactivate() override {
        if (!active_) return S_OK;
        active_ = false;
        if (child_ != nullptr) ::DestroyWindow(child_);
        child_ = nullptr;
        if (inPlaceSite_ != nullptr) inPlaceSite_->OnInPlaceDeactivate();
        Drop(inPlaceSite_);
        return S_OK;
    }
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    // Only a windowed control has a child window to move; a windowless one just keeps the
    // rectangle.
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
        rect_ = *position;
        if (child_ != nullptr) {
            ::MoveWindow(child_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, TRUE);
        }
        return S_OK;
    }
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnWindowMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
        // Records message ids up to kMaxMessages. Later ones are still answered with 0 but not
        // recorded.
        if (g_state.messageCount < test_activex::kMaxMessages) g_state.messages[g_state.messageCount++] = message;
        *result = 0;
        return S_OK;
    }
    STDMETHODIMP GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }

    // IViewObject, IViewObject2, IViewObjectEx
    STDMETHODIMP Draw(DWORD,
                      LONG,
                      void*,
                      DVTARGETDEVICE*,
                      HDC,
                      HDC dc,
                      LPCRECTL bounds,
                      LPCRECTL,
                      BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                      ULONG_PTR) override {
        // Fills the bounds in the target DC with the colour of its kind.
        if (bounds == nullptr) return E_INVALIDARG;
        const RECT rect = {bounds->left, bounds->top, bounds->right, bounds->bottom};
        const HBRUSH brush =
            ::CreateSolidBrush(windowless_ ? test_activex::kWindowlessColour : test_activex::kWindowedColour);
        ::FillRect(dc, &rect, brush);
        ::DeleteObject(brush);
        return S_OK;
    }
    STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
    STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
    STDMETHODIMP GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
        *size = extent_;
        return S_OK;
    }
    STDMETHODIMP GetRect(DWORD, LPRECTL) override { return E_NOTIMPL; }
    STDMETHODIMP GetViewStatus(DWORD* status) override {
        *status = VIEWSTATUS_OPAQUE;
        return S_OK;
    }
    // Only the left half counts as a hit. For a client of 0..100, the half is 0..50, and since
    // PtInRect excludes the right edge, x = 50 is outside.
    STDMETHODIMP QueryHitPoint(DWORD, LPCRECT client, POINT point, LONG, DWORD* result) override {
        RECT left = *client;
        left.right = left.left + (left.right - left.left) / 2;
        *result = ::PtInRect(&left, point) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
        return S_OK;
    }
    STDMETHODIMP QueryHitRect(DWORD, LPCRECT, LPCRECT, LONG, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) override {
        return E_NOTIMPL;
    }

    // IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = windowless_ ? test_activex::kWindowlessClsid : test_activex::kWindowedClsid;
        return S_OK;
    }
    // Never has unsaved changes.
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
    STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() override { return S_OK; }

    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* site) override {
        // The old site is counted off before the new one is counted on, just as in SetClientSite.
        Drop(site_);
        site_ = site;
        if (site != nullptr) {
            site->AddRef();
            ++g_state.heldContainerReferences;
        }
        return S_OK;
    }
    STDMETHODIMP GetSite(REFIID iid, void** site) override {
        // Asks the stored site itself for the interface, so the caller gets the site's reference.
        if (site_ == nullptr) return E_FAIL;
        return site_->QueryInterface(iid, site);
    }

    // IRunnableObject: a running lock is a reference of its own.
    STDMETHODIMP GetRunningClass(CLSID* clsid) override { return GetClassID(clsid); }
    STDMETHODIMP Run(LPBINDCTX) override { return S_OK; }
    BOOL STDMETHODCALLTYPE IsRunning() override { return TRUE; }
    // Locking adds a reference and a lock count; unlocking takes both back.
    STDMETHODIMP LockRunning(BOOL lock, BOOL) override {
        if (lock) {
            AddRef();
            ++g_state.runningLocks;
        } else {
            --g_state.runningLocks;
            Release();
        }
        return S_OK;
    }
    STDMETHODIMP SetContainedObject(BOOL) override { return S_OK; }

private:
    // Private, so only Release deletes. It leaves activation and releases both sites, which brings
    // heldContainerReferences back down.
    ~TestControl() {
        InPlaceDeactivate();
        SetClientSite(nullptr);
        Drop(site_);
        --g_state.liveObjects;
    }

    // Asks the container for its in-place site and activates there.
    HRESULT Activate() {
        // Activation needs a client site to ask for the in-place site.
        if (clientSite_ == nullptr) return E_UNEXPECTED;
        // Done before activation, so enumeratedSelf is set even when activation fails.
        EnumerateContainer();
        IOleInPlaceSiteWindowless* windowlessSite = nullptr;
        // The windowless path runs only when the control is windowless and its site offers
        // IOleInPlaceSiteWindowless. Otherwise it falls through to the windowed path.
        if (windowless_ && SUCCEEDED(clientSite_->QueryInterface(IID_IOleInPlaceSiteWindowless,
                                                                 reinterpret_cast<void**>(&windowlessSite)))) {
            // Counts the reference that the successful QueryInterface gave.
            ++g_state.heldContainerReferences;
            inPlaceSite_ = windowlessSite;
            BOOL noRedraw = FALSE;
            HRESULT hr = windowlessSite->CanWindowlessActivate();
            // OnInPlaceActivateEx is called only when CanWindowlessActivate returns exactly S_OK.
            if (hr == S_OK) hr = windowlessSite->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
            active_ = SUCCEEDED(hr);
            // A failed activation releases the site again, so the held count returns.
            if (!active_) Drop(inPlaceSite_);
            return hr;
        }
        if (FAILED(clientSite_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite_)))) {
            return E_NOINTERFACE;
        }
        ++g_state.heldContainerReferences;
        // Each later step runs only if the previous one succeeded. OnInPlaceActivate needs exactly
        // S_OK.
        HRESULT hr = inPlaceSite_->CanInPlaceActivate();
        if (hr == S_OK) hr = inPlaceSite_->OnInPlaceActivate();
        HWND parent = nullptr;
        if (SUCCEEDED(hr)) hr = inPlaceSite_->GetWindow(&parent);
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* document = nullptr;
        RECT position = {};
        RECT clip = {};
        OLEINPLACEFRAMEINFO info = {};
        info.cb = sizeof(info);
        if (SUCCEEDED(hr)) hr = inPlaceSite_->GetWindowContext(&frame, &document, &position, &clip, &info);
        // The frame and document are not kept. The count the frame's Release returns is kept so
        // the host can check its references.
        if (frame != nullptr) g_state.lastFrameRelease = static_cast<LONG>(frame->Release());
        if (document != nullptr) document->Release();
        if (SUCCEEDED(hr)) {
            // The child window is placed at the position the site gave and parented to the site's
            // window, using the class registered in DllMain.
            child_ = ::CreateWindowExW(0, test_activex::kChildClass, L"", WS_CHILD | WS_VISIBLE, position.left,
                                       position.top, position.right - position.left, position.bottom - position.top,
                                       parent, nullptr, g_module, nullptr);
            if (child_ == nullptr) hr = E_FAIL;
        }
        active_ = SUCCEEDED(hr);
        // On any failure the site is released, so no reference is left counted.
        if (!active_) Drop(inPlaceSite_);
        return hr;
    }

    // Looks for itself among the container's objects.
    void EnumerateContainer() {
        IOleContainer* container = nullptr;
        if (FAILED(clientSite_->GetContainer(&container)) || container == nullptr) return;
        IEnumUnknown* objects = nullptr;
        if (SUCCEEDED(container->EnumObjects(OLECONTF_EMBEDDINGS, &objects)) && objects != nullptr) {
            IUnknown* first = nullptr;
            ULONG fetched = 0;
            if (objects->Next(1, &first, &fetched) == S_OK && fetched == 1) {
                IUnknown* self = nullptr;
                // Both lookups add references, which are released below with the fetched object.
                QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self));
                IUnknown* other = nullptr;
                first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&other));
                g_state.enumeratedSelf = self == other;
                self->Release();
                other->Release();
                first->Release();
            }
            objects->Release();
        }
        container->Release();
    }

    bool windowless_;
    // Matches the creator's reference counted in the constructor.
    ULONG references_ = 1;
    IOleClientSite* clientSite_ = nullptr;
    // Holds either the windowless site or the plain one, depending on which path activated.
    IOleInPlaceSite* inPlaceSite_ = nullptr;
    IUnknown* site_ = nullptr;
    bool active_ = false;
    // Exists only while a windowed control is active.
    HWND child_ = nullptr;
    // Last rectangle from SetObjectRects.
    RECT rect_ = {};
    SIZEL extent_ = {};
};

// A class factory with static lifetime. Its AddRef and Release return constants and count nothing.
class Factory final : public IClassFactory {
public:
    explicit Factory(bool windowless) : windowless_(windowless) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // The factories live as long as the module.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // QueryInterface adds a reference and the creator's reference is then released. On success the
    // caller holds the only reference (1 → 2 → 1). On failure the count falls to 0 and the object
    // deletes itself.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        auto* control = new TestControl(windowless_);
        const HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    bool windowless_;
};

// One factory for each class id, matched in DllGetClassObject.
Factory g_windowless(true);
Factory g_windowed(false);

}  // namespace

// Picks the factory by class id. The factory's QueryInterface then decides whether the asked
// interface is offered.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (clsid == test_activex::kWindowlessClsid) return g_windowless.QueryInterface(iid, object);
    if (clsid == test_activex::kWindowedClsid) return g_windowed.QueryInterface(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Hands the host a pointer to the live counters, so it reads current values without copying.
extern "C" __declspec(dllexport) test_activex::State* TestActiveXState() {
    return &g_state;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Registers the child window class once, when the module loads, for every windowed control to
    // use.
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = ChildProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = test_activex::kChildClass;
        ::RegisterClassExW(&windowClass);
    }
    return TRUE;
}
