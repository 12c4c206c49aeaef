#pragma once

#include <windows.h>

#include <docobj.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <servprov.h>

#include <vector>

#include <wrl/client.h>

#include "toolkit/controls/activex/activex.h"

namespace Weft {

// What the application follows of a web browser control: the browser's
// events and the document host's questions. Every operation has the answer
// the control gives without a sink, so a sink overrides only what it wants.
class WebBrowserEventSink {
public:
    virtual void BeforeNavigate2(IDispatch* browser,
                                 VARIANT* url,
                                 VARIANT* flags,
                                 VARIANT* targetFrameName,
                                 VARIANT* postData,
                                 VARIANT* headers,
                                 VARIANT_BOOL* cancel);
    virtual void NavigateError(IDispatch* browser,
                               VARIANT* url,
                               VARIANT* targetFrameName,
                               VARIANT* statusCode,
                               VARIANT_BOOL* cancel);
    virtual void NavigateComplete2(IDispatch* browser, VARIANT* url);
    // The top-level document only.
    virtual void DocumentComplete(IDispatch* browser, VARIANT* url);
    // The control never calls it.
    virtual void ProgressChange(LONG progress, LONG progressMax);
    virtual void NewWindow3(IDispatch** newBrowser, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext, BSTR url);
    virtual void CommandStateChange(LONG command, VARIANT_BOOL enable);
    virtual void ShowScriptError(LONG line, LONG character, LONG code, const wchar_t* message, const wchar_t* url);

    virtual HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object);
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info);
    virtual HRESULT ShowUI(DWORD id,
                           IOleInPlaceActiveObject* activeObject,
                           IOleCommandTarget* commandTarget,
                           IOleInPlaceFrame* frame,
                           IOleInPlaceUIWindow* document);
    virtual HRESULT HideUI();
    virtual HRESULT UpdateUI();
    virtual HRESULT EnableModeless(BOOL enable);
    virtual HRESULT OnDocWindowActivate(BOOL activate);
    virtual HRESULT OnFrameWindowActivate(BOOL activate);
    virtual HRESULT ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow);
    virtual HRESULT TranslateAccelerator(LPMSG msg, const GUID* group, DWORD commandId);
    virtual HRESULT GetOptionKeyPath(LPOLESTR* key, DWORD reserved);
    virtual HRESULT GetDropTarget(IDropTarget* dropTarget, IDropTarget** replacement);
    virtual HRESULT GetExternal(IDispatch** external);
    virtual HRESULT TranslateUrl(DWORD translate, LPWSTR urlIn, LPWSTR* urlOut);
    virtual HRESULT FilterDataObject(IDataObject* object, IDataObject** replacement);

    virtual HRESULT ForwardHostRequest(IMoniker* moniker,
                                       IBindCtx* context,
                                       DWORD bindVerb,
                                       LONG bindFlags,
                                       BINDINFO* bindInfo,
                                       LPCOLESTR headers,
                                       LPCOLESTR redirect,
                                       UINT codePage);

protected:
    ~WebBrowserEventSink() = default;
};

// The ActiveX host preset to the system's web browser object, acting as the
// document host of its pages (UI handler, command target, service provider),
// listening to the browser's events, letting keyboard accelerators reach the
// page and handing all of it to one optional sink. The control owns its
// lifetime: its COM reference count only tracks references handed out.
// UI thread only.
class CWebBrowserUI : public CActiveXUI,
                      public IDocHostUIHandler,
                      public IServiceProvider,
                      public IOleCommandTarget,
                      public IDispatch,
                      public ITranslateAccelerator {
public:
    CWebBrowserUI();
    ~CWebBrowserUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // Also clears the UI handler it installed and drops the browser before
    // the host's release, so a re-created browser leaves nothing behind.
    void ReleaseControl() override;
    bool DoCreateControl() override;
    // Passes the download request's eight arguments to the sink; 0 without one.
    virtual HRESULT ForwardHostRequest(IMoniker* moniker,
                                       IBindCtx* context,
                                       DWORD bindVerb,
                                       LONG bindFlags,
                                       BINDINFO* bindInfo,
                                       LPCOLESTR headers,
                                       LPCOLESTR redirect,
                                       UINT codePage);

    void Navigate2(const wchar_t* url);
    void NavigateUrl(const wchar_t* url);
    void NavigateHomePage();
    void SetHomePage(const wchar_t* url);
    const CWeftString& GetHomePage() const { return m_sHomePage; }
    void SetAutoNavigation(bool on) { m_bAutoNavigate = on; }
    bool IsAutoNavigation() const { return m_bAutoNavigate; }
    // Null is ignored.
    void SetWebBrowserEventHandler(WebBrowserEventSink* sink);
    void Refresh();
    void Refresh2(int level);
    void GoBack();
    void GoForward();
    // The control's reference; null before creation.
    IWebBrowser2* GetWebBrowser2() const { return m_pWebBrowser2; }
    // The document's window, kept by the control until the next call or its
    // release (no reference for the caller); null without one.
    IDispatch* GetHtmlWindow();

    // Script objects by member name; DISP_E_UNKNOWNNAME when there is no such name.
    static DISPID GetDispID(IDispatch* object, const wchar_t* name);
    static HRESULT GetProperty(IDispatch* object, const wchar_t* name, VARIANT* result);
    static HRESULT InvokeMethod(IDispatch* object, const wchar_t* name, VARIANT* result, VARIANT* args, int count);
    static HRESULT SetProperty(IDispatch* object, const wchar_t* name, VARIANT* value);

    // IUnknown, for all four interfaces.
    STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IDispatch: the browser's events.
    STDMETHOD(GetTypeInfoCount)(UINT* count) override;
    STDMETHOD(GetTypeInfo)(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHOD(GetIDsOfNames)(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHOD(Invoke)
    (DISPID id,
     REFIID iid,
     LCID locale,
     WORD flags,
     DISPPARAMS* params,
     VARIANT* result,
     EXCEPINFO* exception,
     UINT* argumentError) override;

    // IDocHostUIHandler
    STDMETHOD(ShowContextMenu)(DWORD id, POINT* point, IUnknown* commandTarget, IDispatch* object) override;
    STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* info) override;
    STDMETHOD(ShowUI)
    (DWORD id,
     IOleInPlaceActiveObject* activeObject,
     IOleCommandTarget* commandTarget,
     IOleInPlaceFrame* frame,
     IOleInPlaceUIWindow* document) override;
    STDMETHOD(HideUI)() override;
    STDMETHOD(UpdateUI)() override;
    STDMETHOD(EnableModeless)(BOOL enable) override;
    STDMETHOD(OnDocWindowActivate)(BOOL activate) override;
    STDMETHOD(OnFrameWindowActivate)(BOOL activate) override;
    STDMETHOD(ResizeBorder)(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
    STDMETHOD(TranslateAccelerator)(LPMSG msg, const GUID* group, DWORD commandId) override;
    STDMETHOD(GetOptionKeyPath)(LPOLESTR* key, DWORD reserved) override;
    STDMETHOD(GetDropTarget)(IDropTarget* dropTarget, IDropTarget** replacement) override;
    STDMETHOD(GetExternal)(IDispatch** external) override;
    STDMETHOD(TranslateUrl)(DWORD translate, LPWSTR urlIn, LPWSTR* urlOut) override;
    STDMETHOD(FilterDataObject)(IDataObject* object, IDataObject** replacement) override;

    // IServiceProvider: no services; the browser keeps its own downloads.
    STDMETHOD(QueryService)(REFGUID service, REFIID iid, void** object) override;

    // IOleCommandTarget: script errors are answered without a dialog.
    STDMETHOD(QueryStatus)(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
    STDMETHOD(Exec)(const GUID* group, DWORD id, DWORD options, VARIANT* in, VARIANT* out) override;

    // ITranslateAccelerator: keys reach the page while the focus is inside it.
    LRESULT TranslateAccelerator(MSG* msg) override;

private:
    WebBrowserEventSink& Sink();
    void Advise(bool connect);
    // Makes this control the UI handler of the document of the browser or frame `browser`.
    void InstallUIHandler(IDispatch* browser);
    void ClearUIHandlers();
    HRESULT ShowScriptError(VARIANT* in);

    IWebBrowser2* m_pWebBrowser2 = nullptr;
    IHTMLWindow2* m_pHtmlWnd2 = nullptr;
    volatile LONG m_dwRef = 0;
    DWORD m_dwCookie = 0;
    CWeftString m_sHomePage;
    bool m_bAutoNavigate = false;
    WebBrowserEventSink* m_pWebBrowserEventHandler = nullptr;
    // The documents that have this control as their UI handler.
    std::vector<Microsoft::WRL::ComPtr<ICustomDoc>> m_uiHandlerDocuments;
};

}  // namespace Weft
