/*
 * Hosts the web browser control as an ActiveX control and connects this object to it as the event
 * sink, document UI handler and command target. Browser events and host callbacks are passed on to
 * an application WebBrowserEventSink, or to NoSink's default answers when none is set. Creation
 * runs in a fixed order: base creation, then accelerator registration, the IWebBrowser2 query, an
 * optional home-page navigation, and finally connection of the sink. ReleaseControl undoes these
 * steps. Invoke checks each event's argument count and unpacks its arguments. NavigateComplete2
 * installs the UI handler on each new document, and Exec turns script errors into a sink call.
 * Static helpers wrap late-bound IDispatch property and method calls.
 */
#include "toolkit/controls/activex/web_browser.h"

#include <exdispid.h>

#include "foundation/task/main_thread.h"
#include "toolkit/core/skin/attribute_text.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

// The class identifier stored in m_clsid, from which the base creates the control; the event
// interface and the command group identifiers follow it.
constexpr CLSID kWebBrowserClsid = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
constexpr IID kWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
constexpr GUID kDocHostCommandHandler = {0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};
// The only command that Exec answers within the kDocHostCommandHandler group.
constexpr int kShowScriptError = 40;

// The sink of a control that has none: every answer the control gives alone.
struct NoSink final : WebBrowserEventSink {};

// The events' arguments arrive last first; null for an absent one.
VARIANT* Argument(DISPPARAMS* params, UINT count, UINT index) {
    // rgvarg holds the arguments in reverse order, so the first declared argument sits at the end.
    // Example: BeforeNavigate2 has 7 arguments, so index 0 reads rgvarg[6] and index 6 reads
    // rgvarg[0]. Invoke's count check keeps `index` below `count`.
    return &params->rgvarg[count - 1 - index];
}

VARIANT* ByRefVariant(VARIANT* argument) {
    // Unwraps one level of by-reference variant; any other type is returned as it is.
    return argument->vt == (VT_BYREF | VT_VARIANT) ? argument->pvarVal : argument;
}

VARIANT_BOOL* ByRefBool(VARIANT* argument) {
    // Gives the sink a flag it can write through, such as a cancel flag; null unless the argument
    // is a by-reference bool.
    return argument->vt == (VT_BYREF | VT_BOOL) ? argument->pboolVal : nullptr;
}

IDispatch* DispatchOf(VARIANT* argument) {
    // Accepts a direct or a by-reference dispatch; any other type, or an empty reference, gives
    // null.
    if (argument->vt == VT_DISPATCH) return argument->pdispVal;
    if (argument->vt == (VT_BYREF | VT_DISPATCH) && argument->ppdispVal != nullptr) return *argument->ppdispVal;
    return nullptr;
}

// The same object, compared by identity.
bool SameObject(IUnknown* left, IUnknown* right) {
    // COM identity means comparing IUnknown pointers, because two interface pointers of one object
    // can differ. A null on either side never matches.
    if (left == nullptr || right == nullptr) return false;
    ComPtr<IUnknown> a;
    ComPtr<IUnknown> b;
    return SUCCEEDED(left->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.GetAddressOf()))) &&
           SUCCEEDED(right->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.GetAddressOf()))) &&
           a.Get() == b.Get();
}

// A property that is itself a script object.
ComPtr<IDispatch> DispatchProperty(IDispatch* object, const wchar_t* name) {
    // Gives null when the name is unknown, the read fails or the value is not a dispatch.
    VARIANT value;
    ::VariantInit(&value);
    ComPtr<IDispatch> result;
    if (SUCCEEDED(CWebBrowserUI::GetProperty(object, name, &value)) && value.vt == VT_DISPATCH) {
        // Assigning to the ComPtr adds its own reference before VariantClear releases the
        // variant's reference.
        result = value.pdispVal;
    }
    ::VariantClear(&value);
    return result;
}

}  // namespace

void WebBrowserEventSink::BeforeNavigate2(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) {
}
void WebBrowserEventSink::NavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) {}
void WebBrowserEventSink::NavigateComplete2(IDispatch*, VARIANT*) {}
void WebBrowserEventSink::DocumentComplete(IDispatch*, VARIANT*) {}
void WebBrowserEventSink::ProgressChange(LONG, LONG) {}
void WebBrowserEventSink::NewWindow3(IDispatch**, VARIANT_BOOL*, DWORD, BSTR, BSTR) {}
void WebBrowserEventSink::CommandStateChange(LONG, VARIANT_BOOL) {}
void WebBrowserEventSink::ShowScriptError(LONG, LONG, LONG, const wchar_t*, const wchar_t*) {}

// Without a sink the browser shows its own context menu.
HRESULT WebBrowserEventSink::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    return S_FALSE;
}
// E_NOTIMPL leaves the browser to its own host settings.
HRESULT WebBrowserEventSink::GetHostInfo(DOCHOSTUIINFO*) {
    return E_NOTIMPL;
}
HRESULT WebBrowserEventSink::ShowUI(DWORD,
                                    IOleInPlaceActiveObject*,
                                    IOleCommandTarget*,
                                    IOleInPlaceFrame*,
                                    IOleInPlaceUIWindow*) {
    // S_OK reports that the host shows its own UI, so the browser adds none.
    return S_OK;
}
HRESULT WebBrowserEventSink::HideUI() {
    return S_OK;
}
HRESULT WebBrowserEventSink::UpdateUI() {
    return S_OK;
}
HRESULT WebBrowserEventSink::EnableModeless(BOOL) {
    return E_NOTIMPL;
}
HRESULT WebBrowserEventSink::OnDocWindowActivate(BOOL) {
    return E_NOTIMPL;
}
HRESULT WebBrowserEventSink::OnFrameWindowActivate(BOOL) {
    return E_NOTIMPL;
}
HRESULT WebBrowserEventSink::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
    return E_NOTIMPL;
}
HRESULT WebBrowserEventSink::TranslateAccelerator(LPMSG, const GUID*, DWORD) {
    // S_FALSE means the key was not handled, so the browser processes it.
    return S_FALSE;
}
HRESULT WebBrowserEventSink::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key != nullptr) *key = nullptr;
    return E_NOTIMPL;
}
HRESULT WebBrowserEventSink::GetDropTarget(IDropTarget*, IDropTarget** replacement) {
    if (replacement != nullptr) *replacement = nullptr;
    // S_FALSE with a null replacement keeps the browser's own drop target.
    return S_FALSE;
}
HRESULT WebBrowserEventSink::GetExternal(IDispatch** external) {
    if (external != nullptr) *external = nullptr;
    // No external object is offered to the page's scripts.
    return S_FALSE;
}
HRESULT WebBrowserEventSink::TranslateUrl(DWORD, LPWSTR, LPWSTR* urlOut) {
    if (urlOut != nullptr) *urlOut = nullptr;
    return E_NOTIMPL;
}
HRESULT WebBrowserEventSink::FilterDataObject(IDataObject*, IDataObject** replacement) {
    if (replacement != nullptr) *replacement = nullptr;
    return E_NOTIMPL;
}
HRESULT
WebBrowserEventSink::ForwardHostRequest(IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT) {
    // 0 is S_OK.
    return 0;
}

CWebBrowserUI::CWebBrowserUI() {
    // Only the class identifier is fixed here; the control itself is made in DoCreateControl.
    m_clsid = kWebBrowserClsid;
}

CWebBrowserUI::~CWebBrowserUI() {
    // Disconnects the sink and releases the browser's interfaces before the base destructor runs.
    CWebBrowserUI::ReleaseControl();
}

const wchar_t* CWebBrowserUI::GetControlClass() const {
    return L"WebBrowser";
}

void* CWebBrowserUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"WebBrowser") == 0) return this;
    return CActiveXUI::QueryInterfaceByName(name);
}

// Both attributes are read by DoCreateControl, so they take effect at creation only if set before
// it; other names go to the base.
void CWebBrowserUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (name == nullptr || value == nullptr) return;
    if (wcscmp(name, L"homepage") == 0) {
        m_sHomePage = value;
    } else if (wcscmp(name, L"autonavi") == 0) {
        m_bAutoNavigate = ReadFlag(value);
    } else {
        CActiveXUI::SetAttribute(name, value);
    }
}

WebBrowserEventSink& CWebBrowserUI::Sink() {
    // A single stateless default is shared by every instance that has no handler.
    static NoSink none;
    return m_pWebBrowserEventHandler != nullptr ? *m_pWebBrowserEventHandler : none;
}

bool CWebBrowserUI::DoCreateControl() {
    CHECK_ON_MAIN_THREAD();
    if (!CActiveXUI::DoCreateControl()) return false;
    if (m_pManager != nullptr) m_pManager->AddTranslateAccelerator(this);
    // If the query fails m_pWebBrowser2 stays null. Navigate2 and Advise then do nothing, and
    // creation still reports success.
    QueryControl(__uuidof(IWebBrowser2), reinterpret_cast<void**>(&m_pWebBrowser2));
    // The home page starts before the sink is connected. The browser reports a navigation's
    // start from inside Navigate2, so the sink never hears (nor can cancel) the home page's
    // BeforeNavigate2; it hears the events that follow.
    if (m_bAutoNavigate && !m_sHomePage.IsEmpty()) Navigate2(m_sHomePage);
    Advise(true);
    return true;
}

void CWebBrowserUI::ReleaseControl() {
    CHECK_ON_MAIN_THREAD();
    // Disconnecting the sink needs m_pWebBrowser2, so it comes before that pointer is released.
    // Clearing the handlers stops documents from calling back into a control that is going away.
    m_bCreated = false;
    if (m_pManager != nullptr) m_pManager->RemoveTranslateAccelerator(this);
    Advise(false);
    ClearUIHandlers();
    if (m_pHtmlWnd2 != nullptr) {
        m_pHtmlWnd2->Release();
        m_pHtmlWnd2 = nullptr;
    }
    if (m_pWebBrowser2 != nullptr) {
        m_pWebBrowser2->Release();
        m_pWebBrowser2 = nullptr;
    }
    CActiveXUI::ReleaseControl();
}

void CWebBrowserUI::Advise(bool connect) {
    // Returns when there is no browser or the state already matches; a cookie of 0 means not
    // connected. Example: calling Advise(true) twice connects only once.
    if (m_pWebBrowser2 == nullptr || connect == (m_dwCookie != 0)) return;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (FAILED(m_pWebBrowser2->QueryInterface(IID_PPV_ARGS(&container))) ||
        FAILED(container->FindConnectionPoint(kWebBrowserEvents2, &point))) {
        return;
    }
    if (connect) {
        DWORD cookie = 0;
        if (SUCCEEDED(point->Advise(static_cast<IDispatch*>(this), &cookie))) m_dwCookie = cookie;
    } else {
        point->Unadvise(m_dwCookie);
        // The cookie is reset whatever Unadvise returns.
        m_dwCookie = 0;
    }
}

// Runs on every NavigateComplete2, frames included. Comparing by identity keeps a document already
// holding this handler from being registered twice. The list keeps a reference to each document
// until ClearUIHandlers.
void CWebBrowserUI::InstallUIHandler(IDispatch* browser) {
    const ComPtr<IDispatch> document = DispatchProperty(browser, L"Document");
    ComPtr<ICustomDoc> custom;
    if (!document || FAILED(document.As(&custom))) return;
    for (const ComPtr<ICustomDoc>& installed : m_uiHandlerDocuments) {
        if (SameObject(installed.Get(), custom.Get())) return;
    }
    if (SUCCEEDED(custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this)))) m_uiHandlerDocuments.push_back(custom);
}

void CWebBrowserUI::ClearUIHandlers() {
    // Each document is given a null handler so it stops calling this object.
    for (const ComPtr<ICustomDoc>& document : m_uiHandlerDocuments)
        document->SetUIHandler(nullptr);
    m_uiHandlerDocuments.clear();
}

HRESULT CWebBrowserUI::ForwardHostRequest(IMoniker* moniker,
                                          IBindCtx* context,
                                          DWORD bindVerb,
                                          LONG bindFlags,
                                          BINDINFO* bindInfo,
                                          LPCOLESTR headers,
                                          LPCOLESTR redirect,
                                          UINT codePage) {
    // With no handler, NoSink answers S_OK.
    return Sink().ForwardHostRequest(moniker, context, bindVerb, bindFlags, bindInfo, headers, redirect, codePage);
}

void CWebBrowserUI::Navigate2(const wchar_t* url) {
    CHECK_ON_MAIN_THREAD();
    if (m_pWebBrowser2 == nullptr || url == nullptr) return;
    VARIANT target;
    ::VariantInit(&target);
    target.vt = VT_BSTR;
    // The URL is copied into a BSTR variant, which VariantClear frees after the call; the
    // navigation's result is not checked.
    target.bstrVal = ::SysAllocString(url);
    m_pWebBrowser2->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
    ::VariantClear(&target);
}

void CWebBrowserUI::NavigateUrl(const wchar_t* url) {
    CHECK_ON_MAIN_THREAD();
    if (m_pWebBrowser2 == nullptr || url == nullptr) return;
    BSTR text = ::SysAllocString(url);
    // Uses the older Navigate, which takes a plain BSTR; the string is freed right after.
    m_pWebBrowser2->Navigate(text, nullptr, nullptr, nullptr, nullptr);
    ::SysFreeString(text);
}

void CWebBrowserUI::NavigateHomePage() {
    // Goes through NavigateUrl, so nothing happens before the browser exists.
    if (!m_sHomePage.IsEmpty()) NavigateUrl(m_sHomePage);
}

void CWebBrowserUI::SetHomePage(const wchar_t* url) {
    // A null URL sets an empty home page.
    m_sHomePage = url != nullptr ? url : L"";
}

void CWebBrowserUI::SetWebBrowserEventHandler(WebBrowserEventSink* sink) {
    // A null sink is ignored, so a handler cannot be removed this way. The sink is not owned and
    // must outlive the browser's callbacks.
    if (sink != nullptr && sink != m_pWebBrowserEventHandler) m_pWebBrowserEventHandler = sink;
}

void CWebBrowserUI::Refresh() {
    if (m_pWebBrowser2 != nullptr) m_pWebBrowser2->Refresh();
}

void CWebBrowserUI::Refresh2(int level) {
    if (m_pWebBrowser2 == nullptr) return;
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_I4;
    // The level is passed as a VT_I4 variant; its meaning is the browser's refresh-level value.
    value.lVal = level;
    m_pWebBrowser2->Refresh2(&value);
}

void CWebBrowserUI::GoBack() {
    if (m_pWebBrowser2 != nullptr) m_pWebBrowser2->GoBack();
}

void CWebBrowserUI::GoForward() {
    if (m_pWebBrowser2 != nullptr) m_pWebBrowser2->GoForward();
}

// Follows the chain document, HTML document, parent window. The result replaces the cached
// m_pHtmlWnd2 and is lent, not handed over: it stays valid until the next call or ReleaseControl.
// Any failure returns null and keeps the earlier cached window.
IDispatch* CWebBrowserUI::GetHtmlWindow() {
    if (m_pWebBrowser2 == nullptr) return nullptr;
    ComPtr<IDispatch> document;
    ComPtr<IHTMLDocument2> html;
    if (FAILED(m_pWebBrowser2->get_Document(&document)) || !document || FAILED(document.As(&html))) return nullptr;
    IHTMLWindow2* window = nullptr;
    if (FAILED(html->get_parentWindow(&window)) || window == nullptr) return nullptr;
    if (m_pHtmlWnd2 != nullptr) m_pHtmlWnd2->Release();
    m_pHtmlWnd2 = window;
    return m_pHtmlWnd2;
}

DISPID CWebBrowserUI::GetDispID(IDispatch* object, const wchar_t* name) {
    // -1 stands for an unknown name on every failure path, and the callers test for it.
    if (object == nullptr || name == nullptr) return -1;
    DISPID id = -1;
    // GetIDsOfNames takes a non-const array but only reads the name.
    auto* names = const_cast<LPOLESTR>(name);
    if (FAILED(object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return -1;
    return id;
}

HRESULT CWebBrowserUI::GetProperty(IDispatch* object, const wchar_t* name, VARIANT* result) {
    const DISPID id = GetDispID(object, name);
    if (id == -1) return DISP_E_UNKNOWNNAME;
    DISPPARAMS none = {};
    // A get takes no arguments; the callee fills `result`, which the caller must clear.
    return object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
}

HRESULT CWebBrowserUI::InvokeMethod(IDispatch* object, const wchar_t* name, VARIANT* result, VARIANT* args, int count) {
    const DISPID id = GetDispID(object, name);
    if (id == -1) return DISP_E_UNKNOWNNAME;
    // `args` becomes rgvarg as it is, so callers pass the arguments last first, as Argument reads
    // them; no named arguments are used.
    DISPPARAMS params = {args, nullptr, static_cast<UINT>(count), 0};
    return object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

HRESULT CWebBrowserUI::SetProperty(IDispatch* object, const wchar_t* name, VARIANT* value) {
    const DISPID id = GetDispID(object, name);
    if (id == -1) return DISP_E_UNKNOWNNAME;
    DISPID named = DISPID_PROPERTYPUT;
    // IDispatch requires a property put to carry its value as the single named argument
    // DISPID_PROPERTYPUT.
    DISPPARAMS params = {value, &named, 1, 1};
    return object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                          nullptr);
}

STDMETHODIMP CWebBrowserUI::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == __uuidof(IDocHostUIHandler)) {
        *object = static_cast<IDocHostUIHandler*>(this);
    } else if (iid == __uuidof(IDispatch) || iid == kWebBrowserEvents2) {
        // The browser's connection point asks its sink for the event interface itself.
        *object = static_cast<IDispatch*>(this);
    } else if (iid == __uuidof(IServiceProvider)) {
        *object = static_cast<IServiceProvider*>(this);
    } else if (iid == __uuidof(IOleCommandTarget)) {
        *object = static_cast<IOleCommandTarget*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWebBrowserUI::AddRef() {
    return static_cast<ULONG>(::InterlockedIncrement(&m_dwRef));
}

STDMETHODIMP_(ULONG) CWebBrowserUI::Release() {
    // Only counts down and never deletes; the object lives as long as the control that owns it.
    return static_cast<ULONG>(::InterlockedDecrement(&m_dwRef));
}

STDMETHODIMP CWebBrowserUI::GetTypeInfoCount(UINT* count) {
    if (count != nullptr) *count = 0;
    // No type information is offered; the browser calls Invoke by DISPID directly.
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::GetTypeInfo(UINT /*index*/, LCID /*locale*/, ITypeInfo** info) {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::GetIDsOfNames(REFIID /*iid*/,
                                          LPOLESTR* /*names*/,
                                          UINT /*count*/,
                                          LCID /*locale*/,
                                          DISPID* /*ids*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::Invoke(DISPID id,
                                   REFIID iid,
                                   LCID /*locale*/,
                                   WORD /*flags*/,
                                   DISPPARAMS* params,
                                   VARIANT* /*result*/,
                                   EXCEPINFO* /*exception*/,
                                   UINT* /*argumentError*/) {
    // IDispatch requires IID_NULL here.
    if (iid != IID_NULL) return E_INVALIDARG;
    // How many arguments each event brings; anything shorter is refused.
    UINT needed = 0;
    // This first switch only sets each event's minimum argument count. Status-text changes are
    // accepted and dropped. Any other DISPID, progress changes included, gets
    // DISP_E_MEMBERNOTFOUND.
    switch (id) {
        case DISPID_STATUSTEXTCHANGE:
            return S_OK;
        case DISPID_COMMANDSTATECHANGE:
        case DISPID_NAVIGATECOMPLETE2:
        case DISPID_DOCUMENTCOMPLETE:
            needed = 2;
            break;
        case DISPID_NAVIGATEERROR:
        case DISPID_NEWWINDOW3:
            needed = 5;
            break;
        case DISPID_BEFORENAVIGATE2:
            needed = 7;
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
    // Example: a BeforeNavigate2 with 6 arguments is refused before any argument is read.
    if (params == nullptr || params->rgvarg == nullptr || params->cArgs < needed) return E_INVALIDARG;
    const UINT count = params->cArgs;
    const auto arg = [&](UINT index) { return Argument(params, count, index); };
    switch (id) {
        case DISPID_COMMANDSTATECHANGE:
            Sink().CommandStateChange(arg(0)->lVal, arg(1)->boolVal);
            break;
        case DISPID_BEFORENAVIGATE2:
            Sink().BeforeNavigate2(DispatchOf(arg(0)), ByRefVariant(arg(1)), ByRefVariant(arg(2)), ByRefVariant(arg(3)),
                                   ByRefVariant(arg(4)), ByRefVariant(arg(5)), ByRefBool(arg(6)));
            break;
        case DISPID_NAVIGATECOMPLETE2:
            // The handler is installed before the sink hears the event, so the new document's UI
            // callbacks already go through this object.
            InstallUIHandler(DispatchOf(arg(0)));
            Sink().NavigateComplete2(DispatchOf(arg(0)), ByRefVariant(arg(1)));
            break;
        case DISPID_DOCUMENTCOMPLETE:
            // Frames complete with their own browser objects; only the completion of the hosted
            // browser itself reaches the sink.
            if (SameObject(DispatchOf(arg(0)), m_pWebBrowser2)) {
                Sink().DocumentComplete(DispatchOf(arg(0)), ByRefVariant(arg(1)));
            }
            break;
        case DISPID_NAVIGATEERROR:
            Sink().NavigateError(DispatchOf(arg(0)), ByRefVariant(arg(1)), ByRefVariant(arg(2)), ByRefVariant(arg(3)),
                                 ByRefBool(arg(4)));
            break;
        case DISPID_NEWWINDOW3:
            // The first argument is a slot the sink may fill with a new browser. The flags are
            // read as ulVal, and the URLs are passed only when they are strings.
            Sink().NewWindow3(arg(0)->vt == (VT_BYREF | VT_DISPATCH) ? arg(0)->ppdispVal : nullptr, ByRefBool(arg(1)),
                              arg(2)->ulVal, arg(3)->vt == VT_BSTR ? arg(3)->bstrVal : nullptr,
                              arg(4)->vt == VT_BSTR ? arg(4)->bstrVal : nullptr);
            break;
        default:
            break;
    }
    return S_OK;
}

STDMETHODIMP CWebBrowserUI::ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) {
    // Each IDocHostUIHandler method forwards to Sink(), so NoSink's answers apply when no handler
    // is set.
    return Sink().ShowContextMenu(id, point, commandTarget, object);
}

STDMETHODIMP CWebBrowserUI::GetHostInfo(DOCHOSTUIINFO* info) {
    return Sink().GetHostInfo(info);
}

STDMETHODIMP CWebBrowserUI::ShowUI(DWORD id,
                                   IOleInPlaceActiveObject* activeObject,
                                   IOleCommandTarget* commandTarget,
                                   IOleInPlaceFrame* frame,
                                   IOleInPlaceUIWindow* document) {
    return Sink().ShowUI(id, activeObject, commandTarget, frame, document);
}

STDMETHODIMP CWebBrowserUI::HideUI() {
    return Sink().HideUI();
}

STDMETHODIMP CWebBrowserUI::UpdateUI() {
    return Sink().UpdateUI();
}

STDMETHODIMP CWebBrowserUI::EnableModeless(BOOL enable) {
    return Sink().EnableModeless(enable);
}

STDMETHODIMP CWebBrowserUI::OnDocWindowActivate(BOOL activate) {
    return Sink().OnDocWindowActivate(activate);
}

STDMETHODIMP CWebBrowserUI::OnFrameWindowActivate(BOOL activate) {
    return Sink().OnFrameWindowActivate(activate);
}

STDMETHODIMP CWebBrowserUI::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) {
    return Sink().ResizeBorder(border, window, frameWindow);
}

STDMETHODIMP CWebBrowserUI::TranslateAccelerator(LPMSG msg, const GUID* group, DWORD commandId) {
    return Sink().TranslateAccelerator(msg, group, commandId);
}

STDMETHODIMP CWebBrowserUI::GetOptionKeyPath(LPOLESTR* key, DWORD reserved) {
    return Sink().GetOptionKeyPath(key, reserved);
}

STDMETHODIMP CWebBrowserUI::GetDropTarget(IDropTarget* dropTarget, IDropTarget** replacement) {
    return Sink().GetDropTarget(dropTarget, replacement);
}

STDMETHODIMP CWebBrowserUI::GetExternal(IDispatch** external) {
    return Sink().GetExternal(external);
}

STDMETHODIMP CWebBrowserUI::TranslateUrl(DWORD translate, LPWSTR urlIn, LPWSTR* urlOut) {
    return Sink().TranslateUrl(translate, urlIn, urlOut);
}

STDMETHODIMP CWebBrowserUI::FilterDataObject(IDataObject* object, IDataObject** replacement) {
    return Sink().FilterDataObject(object, replacement);
}

STDMETHODIMP CWebBrowserUI::QueryService(REFGUID /*service*/, REFIID /*iid*/, void** object) {
    // No services are offered.
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CWebBrowserUI::QueryStatus(const GUID* /*group*/,
                                        ULONG /*count*/,
                                        OLECMD* /*commands*/,
                                        OLECMDTEXT* /*text*/) {
    return OLECMDERR_E_NOTSUPPORTED;
}

STDMETHODIMP CWebBrowserUI::Exec(const GUID* group, DWORD id, DWORD /*options*/, VARIANT* in, VARIANT* out) {
    // Only the kDocHostCommandHandler group is recognised, and within it only kShowScriptError.
    if (group == nullptr || *group != kDocHostCommandHandler) return OLECMDERR_E_UNKNOWNGROUP;
    if (id != kShowScriptError) return OLECMDERR_E_NOTSUPPORTED;
    // The result of ShowScriptError is returned whether or not `out` is filled.
    const HRESULT hr = ShowScriptError(in);
    // The page's scripts keep running, and no dialog is shown.
    if (out != nullptr) {
        ::VariantClear(out);
        out->vt = VT_BOOL;
        out->boolVal = VARIANT_TRUE;
    }
    return hr;
}

// Reads the error from the page: the document in `in`, then its parentWindow, then that window's
// event object. From the event it reads errorLine, errorCharacter, errorCode, errorMessage and
// errorUrl. The three numbers are converted to VT_I4, or 0 when they cannot be. The two strings
// are passed only if they are BSTRs.
HRESULT CWebBrowserUI::ShowScriptError(VARIANT* in) {
    IDispatch* document = nullptr;
    if (in != nullptr && (in->vt == VT_UNKNOWN || in->vt == VT_DISPATCH) && in->punkVal != nullptr) {
        in->punkVal->QueryInterface(IID_PPV_ARGS(&document));
    }
    const ComPtr<IDispatch> held(document);
    // `held` takes its own reference, so the raw one from QueryInterface is released and `held`
    // alone owns the document.
    if (document != nullptr) document->Release();
    const ComPtr<IDispatch> window = held ? DispatchProperty(held.Get(), L"parentWindow") : nullptr;
    const ComPtr<IDispatch> event = window ? DispatchProperty(window.Get(), L"event") : nullptr;
    // When any link of the chain is missing the sink is not called.
    if (!event) return E_FAIL;
    constexpr const wchar_t* kNames[] = {L"errorLine", L"errorCharacter", L"errorCode", L"errorMessage", L"errorUrl"};
    VARIANT values[5];
    HRESULT hr = S_OK;
    for (int i = 0; i < 5; ++i) {
        ::VariantInit(&values[i]);
        // `hr` is overwritten on every pass, so the returned value is the errorUrl read's. A
        // failed read leaves VT_EMPTY, which yields 0 or null below.
        hr = GetProperty(event.Get(), kNames[i], &values[i]);
    }
    const auto number = [](VARIANT& value) {
        VARIANT copy;
        ::VariantInit(&copy);
        return SUCCEEDED(::VariantChangeType(&copy, &value, 0, VT_I4)) ? copy.lVal : 0;
    };
    const auto text = [](const VARIANT& value) { return value.vt == VT_BSTR ? value.bstrVal : nullptr; };
    // Uses the handler directly rather than Sink(), so nothing is reported when no handler is set.
    if (m_pWebBrowserEventHandler != nullptr) {
        m_pWebBrowserEventHandler->ShowScriptError(number(values[0]), number(values[1]), number(values[2]),
                                                   text(values[3]), text(values[4]));
    }
    // The strings are freed once the sink returns, so a sink must copy any text it keeps.
    for (VARIANT& value : values)
        ::VariantClear(&value);
    return hr;
}

LRESULT CWebBrowserUI::TranslateAccelerator(MSG* msg) {
    // Only keyboard messages are considered, and only once the browser exists.
    if (msg == nullptr || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || m_pWebBrowser2 == nullptr) {
        return S_FALSE;
    }
    // Walks up from the focused window; the key goes to the browser's active object only when
    // m_hwndHost is that window or one of its ancestors, and the object's answer is returned.
    for (HWND window = ::GetFocus(); window != nullptr; window = ::GetParent(window)) {
        if (window != m_hwndHost) continue;
        ComPtr<IOleInPlaceActiveObject> active;
        if (FAILED(m_pWebBrowser2->QueryInterface(IID_PPV_ARGS(&active)))) return S_FALSE;
        return active->TranslateAccelerator(msg);
    }
    return S_FALSE;
}

}  // namespace Weft
