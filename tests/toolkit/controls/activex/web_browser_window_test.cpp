/*
 * Drives the web browser control inside a real skin window and checks its host window geometry,
 * navigation, COM reference balance, event dispatch, UI handler hookup, script error reporting and
 * accelerator routing. FakeObject stands in for the browser, document, window and event objects
 * whose properties the control reads through IDispatch property gets, and SinkLog turns each event
 * the control forwards into one text line. The fixture points g_sink at its own log before Open
 * builds the window, and the registered factory MakeHeardBrowser attaches that sink to each
 * browser control it creates. Events are injected by calling the control's own Invoke through
 * Fire, with no page involved.
 */
#include <downloadmgr.h>
#include <exdispid.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/win/com_new.h"
#include "tests/support/message_pump.h"
#include "tests/toolkit/controls/skin_window.h"
#include "tests/toolkit/controls/test_activex/test_activex.h"
#include "toolkit/controls/activex/web_browser.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Microsoft::WRL::ComPtr;

// Passed as the command group to Exec for the show-script-error command; a null group is answered
// with OLECMDERR_E_UNKNOWNGROUP instead.
constexpr GUID kDocHostCommandHandler = {0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};
// Used as both the service id and the interface id in QueryService; without a sink the control
// answers E_NOINTERFACE and nulls the out pointer.
constexpr IID kDownloadManager = {0x988934A4, 0x064B, 0x11D3, {0xBB, 0x80, 0x00, 0x10, 0x4B, 0x35, 0xE7, 0xF9}};

// A script object of named properties that can also take a UI handler, as a
// browser, document, window or event object stands in for the real ones.
class FakeObject final : public IDispatch, public ICustomDoc {
public:
    // The count starts at one, and each test releases its object once when done with it.
    FakeObject() = default;
    // Stores a copy under name; VariantCopy copies a BSTR and adds a reference to a dispatch, so
    // the caller still owns and frees its own value, as the script error test does with
    // VariantClear.
    void Put(const wchar_t* name, VARIANT value) {
        VARIANT& slot = properties_[name];
        ::VariantInit(&slot);
        ::VariantCopy(&slot, &value);
    }
    // The variant takes no reference of its own; the copy Put makes takes the one the map holds.
    void PutObject(const wchar_t* name, IDispatch* object) {
        VARIANT value;
        value.vt = VT_DISPATCH;
        value.pdispVal = object;
        Put(name, value);
    }
    // What the last SetUIHandler call stored, so null once the control has handed its handler
    // back.
    IDocHostUIHandler* handler() const { return handler_.Get(); }

    // IUnknown and IDispatch both resolve to the IDispatch base and ICustomDoc to its own base;
    // any other id nulls the out pointer and fails.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid == IID_IUnknown || iid == __uuidof(IDispatch)) {
            *object = static_cast<IDispatch*>(this);
        } else if (iid == __uuidof(ICustomDoc)) {
            *object = static_cast<ICustomDoc*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    // The destructor is private, so dropping to zero here is the only way an object is destroyed.
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // DISPIDs are the 1-based positions in the map's sorted order, and only names[0] is looked up,
    // case-sensitively: with errorCharacter, errorCode, errorLine, errorMessage and errorUrl
    // stored, errorLine gets 3.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        DISPID id = 1;
        for (const auto& property : properties_) {
            if (property.first == names[0]) {
                *ids = id;
                return S_OK;
            }
            ++id;
        }
        *ids = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    // Serves property gets only and copies the value out, so the caller owns the result.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (flags != DISPATCH_PROPERTYGET || result == nullptr) return DISP_E_MEMBERNOTFOUND;
        auto property = properties_.begin();
        // Walks id - 1 steps to reach the same entry GetIDsOfNames numbered; an id below 1 or past
        // the end fails below.
        for (DISPID at = 1; at < id && property != properties_.end(); ++at)
            ++property;
        if (id < 1 || property == properties_.end()) return DISP_E_MEMBERNOTFOUND;
        ::VariantInit(result);
        return ::VariantCopy(result, &property->second);
    }
    // ComPtr assignment adds a reference to the new handler and releases the previous one; null
    // clears it.
    STDMETHODIMP SetUIHandler(IDocHostUIHandler* handler) override {
        handler_ = handler;
        return S_OK;
    }

private:
    // Clearing each variant releases the stored objects and frees the stored strings.
    ~FakeObject() {
        for (auto& property : properties_)
            ::VariantClear(&property.second);
    }

    ULONG references_ = 1;
    // Its iteration order defines the DISPIDs, so adding a property can renumber the ones sorting
    // after it.
    std::map<std::wstring, VARIANT> properties_;
    ComPtr<IDocHostUIHandler> handler_;
};

// What reached the sink, one line per call.
struct SinkLog : Weft::WebBrowserEventSink {
    // A URL that is not a string logs as "?", so a line only matches when the control passed the
    // text through.
    void BeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) override {
        lines.push_back(L"before " + Text(url));
    }
    void NavigateComplete2(IDispatch*, VARIANT* url) override { lines.push_back(L"complete2 " + Text(url)); }
    void DocumentComplete(IDispatch*, VARIANT* url) override { lines.push_back(L"document " + Text(url)); }
    // Flags are logged in decimal and a null URL as an empty string: flags 6 and about:popup log
    // as "newwindow 6 about:popup".
    void NewWindow3(IDispatch**, VARIANT_BOOL*, DWORD flags, BSTR, BSTR url) override {
        lines.push_back(L"newwindow " + std::to_wstring(flags) + L" " + (url != nullptr ? url : L""));
    }
    void ShowScriptError(LONG line, LONG character, LONG code, const wchar_t* message, const wchar_t* url) override {
        lines.push_back(L"scripterror " + std::to_wstring(line) + L" " + std::to_wstring(character) + L" " +
                        std::to_wstring(code) + L" " + message + L" " + url);
    }
    // Borrows the BSTR without copying it; the result is "?" for a null or non-string variant.
    static std::wstring Text(VARIANT* value) {
        return value != nullptr && value->vt == VT_BSTR ? value->bstrVal : L"?";
    }
    // Matches whole lines only, in any position of the log.
    bool Saw(const std::wstring& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::vector<std::wstring> lines;
};

// The variant owns a newly allocated BSTR.
VARIANT Text(const wchar_t* text) {
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = ::SysAllocString(text);
    return value;
}

VARIANT Number(LONG number) {
    VARIANT value;
    value.vt = VT_I4;
    value.lVal = number;
    return value;
}

// An event as the browser fires it: arguments last first.
HRESULT Fire(IDispatch* control, DISPID id, std::vector<VARIANT> arguments) {
    // DISPPARAMS hold arguments last first: {frame, url} is passed with url at index 0 and frame
    // at index 1.
    std::reverse(arguments.begin(), arguments.end());
    DISPPARAMS params = {arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    // No named arguments and no result slot, as the browser fires its events.
    return control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// Adds no reference; the caller keeps ownership of object.
VARIANT Object(IDispatch* object) {
    VARIANT value;
    value.vt = VT_DISPATCH;
    value.pdispVal = object;
    return value;
}

// The control's references handed out and not yet returned.
ULONG Outstanding(Weft::CWebBrowserUI* control) {
    // An AddRef followed by Release returns to the same count, and Release reports that count.
    control->AddRef();
    return control->Release();
}

// Where the browser is, or is going.
std::wstring Location(Weft::CWebBrowserUI* control) {
    BSTR url = nullptr;
    // Empty when there is no browser object or the location cannot be read.
    if (control->GetWebBrowser2() == nullptr || FAILED(control->GetWebBrowser2()->get_LocationURL(&url))) return {};
    std::wstring location = url != nullptr ? url : L"";
    ::SysFreeString(url);
    return location;
}

// The sink the next browser controls of a layout hear from, from their creation on.
SinkLog* g_sink = nullptr;

// Registered for the WebBrowser tag; the sink is attached at construction, so g_sink must be set
// before Open builds the window.
Weft::CControlUI* MakeHeardBrowser() {
    auto* control = new Weft::CWebBrowserUI;
    control->SetWebBrowserEventHandler(g_sink);
    return control;
}

class WebBrowserWindow : public ::testing::Test {
protected:
    WebBrowserWindow() { g_sink = &sink; }
    // Cleared so that a later factory call cannot attach a log that no longer exists; members are
    // destroyed after this body in reverse order, window before sink.
    ~WebBrowserWindow() override { g_sink = nullptr; }
    // A second call replaces the window, destroying the previous one and its controls.
    void Open(const wchar_t* attributes) {
        const std::wstring skin = std::wstring(
                                      L"<Window><VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\">"
                                      L"<WebBrowser name=\"web\" height=\"120\" ") +
                                  attributes + L"/><Control/></VerticalLayout></Window>";
        // The registration runs as part of building the window, so the WebBrowser tag resolves to
        // MakeHeardBrowser.
        window.emplace(skin.c_str(), 300, 200, true,
                       [] { Weft::RegisterControlClass(L"WebBrowser", MakeHeardBrowser); });
        web = window->Find<Weft::CWebBrowserUI>(L"web");
    }
    // The child windows of a class anywhere below the window.
    int CountWindows(const wchar_t* className) {
        // Passed through LPARAM so that the capture-less callback can count.
        struct Search {
            const wchar_t* name;
            int count;
        } search = {className, 0};
        ::EnumChildWindows(
            window->hwnd(),
            [](HWND child, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                // Longer class names are cut at 63 characters before the comparison.
                wchar_t name[64] = {};
                ::GetClassNameW(child, name, 64);
                if (wcscmp(name, s->name) == 0) ++s->count;
                // EnumChildWindows also visits descendants of children, so nested windows are
                // counted.
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.count;
    }

    SinkLog sink;
    std::optional<toolkit_test::SkinWindow> window;
    Weft::CWebBrowserUI* web = nullptr;
};

TEST_F(WebBrowserWindow, TheSystemBrowserLivesAtTheControlsRectangleAndNavigates) {
    Open(L"");
    ASSERT_NE(web->GetWebBrowser2(), nullptr);
    const RECT host = window->ChildRect(web->GetNativeWindow());
    // The 10-pixel inset puts the host at 10,10, and its right edge at 300 - 10 = 290 and its
    // bottom at 10 + 120 = 130.
    EXPECT_EQ(host.left, 10);
    EXPECT_EQ(host.top, 10);
    EXPECT_EQ(host.right, 290);
    EXPECT_EQ(host.bottom, 130);
    EXPECT_EQ(CountWindows(L"Shell Embedding"), 1);
    // The browser's own window fills the control's host window.
    const HWND inner = ::GetWindow(web->GetNativeWindow(), GW_CHILD);
    wchar_t className[64] = {};
    ::GetClassNameW(inner, className, 64);
    EXPECT_STREQ(className, L"Shell Embedding");
    const RECT embedded = window->ChildRect(inner);
    EXPECT_EQ(embedded.left, 10);
    EXPECT_EQ(embedded.right, 290);
    EXPECT_EQ(embedded.bottom, 130);
    web->Navigate2(L"about:blank");
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return sink.Saw(L"before about:blank"); }));
}

TEST_F(WebBrowserWindow, AutoNavigationGoesHomeAtCreationOnlyWhenAsked) {
    // With autonavi the control goes to the home page while it is being created.
    Open(L"homepage=\"about:blank#home\" autonavi=\"true\"");
    EXPECT_EQ(web->GetHomePage(), L"about:blank#home");
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return Location(web) == L"about:blank#home"; }));
    // The sink listens from just after the home page's start: it hears what follows.
    web->Navigate2(L"about:blank#later");
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return sink.Saw(L"before about:blank#later"); }));
    EXPECT_FALSE(sink.Saw(L"before about:blank#home"));
    sink.lines.clear();
    // The same home page without autonavi: the location stays elsewhere until Navigate2 is called.
    Open(L"homepage=\"about:blank#away\"");
    EXPECT_NE(Location(web), L"about:blank#away");
    web->Navigate2(L"about:blank#asked");
    EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return sink.Saw(L"before about:blank#asked"); }));
    EXPECT_FALSE(sink.Saw(L"before about:blank#away"));
    EXPECT_EQ(Location(web), L"about:blank#asked");
}

TEST_F(WebBrowserWindow, ANewClassReleasesThePreviousObjectAndItsSite) {
    Open(L"");
    // Baseline count with the default browser in place.
    const ULONG connected = Outstanding(web);
    EXPECT_GT(connected, 0u);
    web->SetAttribute(L"clsid", L"{8856F961-340A-11D0-A96B-00C04FD705A2}");
    web->NeedUpdate();
    window->Layout();
    EXPECT_EQ(CountWindows(L"Shell Embedding"), 1);
    EXPECT_EQ(CountWindows(L"ActiveXWnd"), 1);
    // Swapping the class leaves the control's reference count where it started.
    EXPECT_EQ(Outstanding(web), connected);
    // The test controls count their own references.
    test_activex::State& state = *TestActiveXState();
    // The next classes come from the test module, whose State counts live objects and container
    // references.
    web->SetAttribute(L"modulename", L"test_activex.dll");
    web->SetAttribute(L"clsid", L"{5B0D7E21-8C3A-4F61-9E27-41C27A106D02}");
    web->NeedUpdate();
    window->Layout();
    EXPECT_EQ(state.liveObjects, 1);
    EXPECT_EQ(CountWindows(L"Shell Embedding"), 0);
    web->SetAttribute(L"clsid", L"{5B0D7E21-8C3A-4F61-9E27-41C27A106D01}");
    web->NeedUpdate();
    window->Layout();
    EXPECT_EQ(state.liveObjects, 1);
    // Destroying the window must release the last test object and each reference it held on its
    // container.
    window.reset();
    EXPECT_EQ(state.liveObjects, 0);
    EXPECT_EQ(state.heldContainerReferences, 0);
}

TEST_F(WebBrowserWindow, OnlyTheTopLevelDocumentCompletes) {
    Open(L"");
    auto* frame = utility::makeComObject<FakeObject>().Detach();
    // A document of a frame, whose dispatch is not the browser object, is not forwarded.
    EXPECT_EQ(Fire(web, DISPID_DOCUMENTCOMPLETE, {Object(frame), Text(L"about:frame")}), S_OK);
    EXPECT_EQ(Fire(web, DISPID_DOCUMENTCOMPLETE, {Object(web->GetWebBrowser2()), Text(L"about:top")}), S_OK);
    EXPECT_EQ(sink.lines, (std::vector<std::wstring>{L"document about:top"}));
    // Unknown event ids are refused, and a known event with too few arguments gets E_INVALIDARG.
    EXPECT_EQ(Fire(web, 9999, {}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Fire(web, DISPID_DOCUMENTCOMPLETE, {}), E_INVALIDARG);
    frame->Release();
}

TEST_F(WebBrowserWindow, ANewDocumentGetsTheControlAsUIHandlerUntilRelease) {
    Open(L"");
    const ULONG before = Outstanding(web);
    auto* document = utility::makeComObject<FakeObject>().Detach();
    auto* browser = utility::makeComObject<FakeObject>().Detach();
    browser->PutObject(L"Document", document);
    // Completing a navigation makes the control read the browser's Document property and register
    // itself on it through SetUIHandler.
    EXPECT_EQ(Fire(web, DISPID_NAVIGATECOMPLETE2, {Object(browser), Text(L"about:doc")}), S_OK);
    EXPECT_EQ(sink.lines, (std::vector<std::wstring>{L"complete2 about:doc"}));
    ComPtr<IDocHostUIHandler> own;
    ASSERT_EQ(web->QueryInterface(IID_PPV_ARGS(&own)), S_OK);
    EXPECT_EQ(document->handler(), own.Get());
    own.Reset();
    // Without a sink the questions get the browser's defaults.
    EXPECT_EQ(web->ShowContextMenu(0, nullptr, nullptr, nullptr), S_FALSE);
    // Set to a non-null value so that the check below proves the call cleared it.
    void* service = &service;
    EXPECT_EQ(web->QueryService(kDownloadManager, kDownloadManager, &service), E_NOINTERFACE);
    EXPECT_EQ(service, nullptr);
    // Destroying the window hands the document's handler back as null.
    window.reset();
    EXPECT_EQ(document->handler(), nullptr);
    browser->Release();
    document->Release();
    (void)before;
}

TEST_F(WebBrowserWindow, AScriptErrorReachesTheSinkAndKeepsThePageRunning) {
    Open(L"");
    auto* event = utility::makeComObject<FakeObject>().Detach();
    // Stored under the property names the control reads from the event object.
    VARIANT line = Number(12), character = Number(3), code = Number(-2146827850);
    VARIANT message = Text(L"boom"), url = Text(L"about:script");
    event->Put(L"errorLine", line);
    event->Put(L"errorCharacter", character);
    event->Put(L"errorCode", code);
    event->Put(L"errorMessage", message);
    event->Put(L"errorUrl", url);
    ::VariantClear(&message);
    ::VariantClear(&url);
    auto* htmlWindow = utility::makeComObject<FakeObject>().Detach();
    htmlWindow->PutObject(L"event", event);
    auto* document = utility::makeComObject<FakeObject>().Detach();
    // The control reaches the event through document, then parentWindow, then event.
    document->PutObject(L"parentWindow", htmlWindow);
    VARIANT in = Object(document);
    VARIANT out;
    ::VariantInit(&out);
    // Answering TRUE in out tells the browser to keep running the page's scripts.
    EXPECT_EQ(web->Exec(&kDocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, &in, &out), S_OK);
    EXPECT_EQ(out.vt, VT_BOOL);
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);
    EXPECT_EQ(sink.lines, (std::vector<std::wstring>{L"scripterror 12 3 -2146827850 boom about:script"}));
    EXPECT_EQ(web->Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, &in, &out), OLECMDERR_E_UNKNOWNGROUP);
    EXPECT_EQ(web->Exec(&kDocHostCommandHandler, 41, 0, &in, &out), OLECMDERR_E_NOTSUPPORTED);
    // Fire reverses these, so flags 6 and the last URL reach NewWindow3 as the sink logs them.
    EXPECT_EQ(
        Fire(web, DISPID_NEWWINDOW3, {Number(0), Number(0), Number(6), Text(L"about:from"), Text(L"about:popup")}),
        S_OK);
    EXPECT_TRUE(sink.Saw(L"newwindow 6 about:popup"));
    document->Release();
    htmlWindow->Release();
    event->Release();
}

// Counts the keys the browser object is offered: Wine's object answers S_FALSE to
// every key, so its answer alone cannot tell. Its TranslateAccelerator slot is
// redirected here for the test's time.
struct AcceleratorSpy {
    using Translate = HRESULT(STDMETHODCALLTYPE*)(IOleInPlaceActiveObject*, MSG*);
    static constexpr int kSlot = 5;  // after IUnknown's three and IOleWindow's two
    // Shared across instances; set only by the first Swap so that restoring cannot overwrite it.
    static inline Translate original = nullptr;
    static inline int offered = 0;

    // Counts each offer and passes it on, so the browser object still answers as before.
    static HRESULT STDMETHODCALLTYPE Count(IOleInPlaceActiveObject* self, MSG* msg) {
        ++offered;
        return original(self, msg);
    }
    // Points at the TranslateAccelerator entry of the object's vtable.
    explicit AcceleratorSpy(IOleInPlaceActiveObject* object) : slot(*reinterpret_cast<void***>(object) + kSlot) {
        Swap(reinterpret_cast<void*>(&Count));
    }
    ~AcceleratorSpy() { Swap(reinterpret_cast<void*>(original)); }
    // The vtable is made writable only for the one pointer write, then its previous protection is
    // put back.
    void Swap(void* function) {
        DWORD protection = 0;
        ::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
        if (original == nullptr) original = reinterpret_cast<Translate>(*slot);
        *slot = function;
        ::VirtualProtect(slot, sizeof(void*), protection, &protection);
    }
    void** slot;
};

TEST_F(WebBrowserWindow, AcceleratorsReachTheBrowserOnlyWithFocusInsideIt) {
    Open(L"");
    ComPtr<IOleInPlaceActiveObject> active;
    ASSERT_EQ(web->GetWebBrowser2()->QueryInterface(IID_PPV_ARGS(&active)), S_OK);
    const AcceleratorSpy spy(active.Get());
    // The message first targets the outer window, where the focus is set next.
    MSG key = {window->hwnd(), WM_KEYDOWN, 'C', 0, 0, {}};
    ::SetFocus(window->hwnd());
    // With the focus outside the browser, the key is not offered to it.
    EXPECT_EQ(web->TranslateAccelerator(&key), S_FALSE);
    EXPECT_EQ(AcceleratorSpy::offered, 0);
    // The focus in the browser's own window, below the control's host window.
    const HWND inner = ::GetWindow(web->GetNativeWindow(), GW_CHILD);
    ASSERT_NE(inner, nullptr);
    ::SetFocus(inner);
    ASSERT_EQ(::GetFocus(), inner);
    key.hwnd = inner;
    MSG mouse = {inner, WM_LBUTTONDOWN, 0, 0, 0, {}};
    // Even with the focus inside, a mouse message is not offered.
    EXPECT_EQ(web->TranslateAccelerator(&mouse), S_FALSE);
    EXPECT_EQ(AcceleratorSpy::offered, 0);
    // Through the message loop's translators, as a queued key would be.
    EXPECT_FALSE(Weft::CWindowManagerUI::TranslateMessage(&key));
    EXPECT_EQ(AcceleratorSpy::offered, 1);
}

}  // namespace
