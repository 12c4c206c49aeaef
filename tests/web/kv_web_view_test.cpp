/*
 * Exercises the KvWebView control against a fake WebView2 loader that writes every browser call as
 * a text line into loader_.record. The fixture creates a popup paint window and a window manager,
 * installs the fake loader, and routes notice boxes into notices_. Attach builds the control,
 * applies attributes, and joins it to the manager, which starts the environment request. MakeReady
 * then completes the environment and controller callbacks by hand. Most tests compare recorded
 * lines, often only those after handler registration. Table tests rebuild the fixture per case by
 * calling TearDown, resetting loader_ and calling SetUp.
 */
#include "web/kv_web_view.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes/log_capture.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/web/fake_webview2.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "web/notice_box.h"

namespace {

using namespace webview_test;
using WeftEx::KvWebView;

using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

// One call to the notice-box hook, kept so tests can check the title, text and button value shown
// to the user.
struct Notice {
    std::wstring title;
    std::wstring text;
    int buttons;
};

// A control on a window manager whose paint window is `window`, behind the recording loader.
class KvWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ =
            ::CreateWindowExW(0, L"STATIC", L"paint", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        manager_.Init(window_, L"webview");
        // The fake writes into loader_, which the tests read after Attach and MakeReady, so
        // loader_ must outlive the installed loader.
        WeftEx::setWebView2Loader(std::make_unique<FakeLoader>(loader_));
        WeftEx::setNoticeBox([this](const std::wstring& title, const std::wstring& text, int buttons) {
            notices_.push_back({title, text, buttons});
        });
    }
    void TearDown() override {
        // Uses the control's own Delete, which also closes the browser controller (the
        // script-completion test sees a final Close line). view_ is nulled so a second TearDown,
        // as the table loops cause, does nothing.
        if (view_ != nullptr) view_->Delete();
        view_ = nullptr;
        // Both global hooks are removed so no test leaves its fake or its notices_ lambda behind.
        WeftEx::setWebView2Loader(nullptr);
        WeftEx::setNoticeBox({});
        ::DestroyWindow(window_);
    }

    // Attributes are set before SetManager because joining the manager is what starts creation.
    // The creation test reads the loader's arguments right after Attach. Any earlier view_ must
    // already be deleted, since it is overwritten.
    KvWebView& Attach(const Attributes& attributes = {}) {
        view_ = new KvWebView();
        for (const auto& [name, value] : attributes)
            view_->SetAttribute(name.c_str(), value.c_str());
        view_->SetManager(&manager_, &parent_, true);
        return *view_;
    }

    // Completes the environment and the controller, as the runtime would later on.
    void MakeReady(bool revision22 = true) {
        ASSERT_TRUE(loader_.completion);
        environment_ = utility::makeComObject<FakeEnvironment>(loader_.record);
        // The environment completion must come first: it makes the control call CreateController,
        // which is what stores environment_->completion. revision22 controls which filter call is
        // recorded; with false, the control uses the plain AddFilter.
        loader_.completion->Invoke(S_OK, environment_.Get());
        ASSERT_TRUE(environment_->completion);
        webView_ = utility::makeComObject<FakeWebView>(loader_.record, revision22);
        controller_ = utility::makeComObject<FakeController>(loader_.record, webView_.Get());
        environment_->completion->Invoke(S_OK, controller_.Get());
    }

    // What was recorded after the last handler was added (readiness and later).
    std::vector<std::wstring> AfterHandlers() const {
        const auto& r = loader_.record;
        for (size_t i = r.size(); i > 0; --i)
            if (r[i - 1] == L"add_WebResourceRequested") return {r.begin() + static_cast<long>(i), r.end()};
        return r;
    }

    tarnvex::test::ScopedMainThread mainThread_;
    HWND window_ = nullptr;
    Weft::CWindowManagerUI manager_;
    Weft::CControlUI parent_;
    KvWebView* view_ = nullptr;
    FakeLoaderState loader_;
    std::vector<Notice> notices_;
    ComPtr<FakeEnvironment> environment_;
    ComPtr<FakeWebView> webView_;
    ComPtr<FakeController> controller_;
};

// The full record pins down the setup order. Creation flags and the user data folder come first.
// Then settings and the overflow script are applied, then the opaque background from bkcolor, then
// handler registration with a filter for all URIs and kinds. Finally the control is hidden, since
// it has no size yet, and the homepage is opened.
TEST_F(KvWebViewTest, CreationAsksForTheEnvironmentAndSetsUpTheBrowserInOrder) {
    Attach({{L"homepage", L"https://a.example/"}, {L"bkcolor", L"#FF1E2127"}});
    EXPECT_EQ(loader_.arguments,
              L"--disable-extensions --disable-translate --disable-features=TranslateUI --disable-component-update "
              L"--disable-sync");
    EXPECT_EQ(loader_.browserFolder, L"<none>");
    EXPECT_NE(loader_.userDataFolder.find(L"\\tarnvex\\webview2"), std::wstring::npos) << loader_.userDataFolder;
    MakeReady();
    EXPECT_EQ(environment_->parent, window_);
    const std::vector<std::wstring> expected = {
        L"CreateEnvironment",
        L"CreateController",
        L"settings.IsZoomControlEnabled=0",
        L"ZoomFactor=1.00",
        L"ShouldDetectMonitorScaleChanges=0",
        L"BoundsMode=0",
        L"RasterizationScale=1.00",
        L"settings.IsScriptEnabled=1",
        L"settings.IsWebMessageEnabled=1",
        L"settings.IsBuiltInErrorPageEnabled=1",
        L"settings.AreDevToolsEnabled=0",
        L"settings.AreDefaultContextMenusEnabled=0",
        L"settings.IsStatusBarEnabled=0",
        L"settings.AreDefaultScriptDialogsEnabled=0",
        L"settings.AreBrowserAcceleratorKeysEnabled=0",
        L"AddScript document.body.style.overflow='hidden';",
        L"Background=FF1E2127",
        L"add_NavigationStarting",
        L"add_NavigationCompleted",
        L"add_WebMessageReceived",
        L"add_FrameNavigationCompleted",
        L"add_NewWindowRequested",
        L"add_WindowCloseRequested",
        L"AddFilterWithKinds * 0 ffffffff",
        L"add_WebResourceRequested",
        L"IsVisible=0",
        L"Navigate https://a.example/",
    };
    EXPECT_EQ(loader_.record, expected);
}

// before runs between Attach and MakeReady, after runs once the browser is ready. expected is
// compared with AfterHandlers.
struct ReadinessCase {
    const char* name;
    Attributes attributes;
    std::function<void(KvWebView&)> before;
    std::function<void(KvWebView&)> after;
    std::vector<std::wstring> expected;
};

TEST_F(KvWebViewTest, NavigationsAndScriptsAroundReadiness) {
    // The third case shows the order: a script added after readiness goes in at once, while a
    // script queued earlier is applied only at the first Navigate. The last case shows attribute
    // names are matched case-sensitively for homepage.
    const ReadinessCase cases[] = {
        {"two navigations before readiness: the second opens after the queued scripts",
         {},
         [](KvWebView& v) {
             v.Navigate(L"https://first/");
             v.AddScriptOnDocumentCreated(L"s1");
             v.Navigate(L"https://second/");
         },
         {},
         {L"IsVisible=0", L"AddScript s1", L"Navigate https://second/"}},
        {"autonavi off: scripts go in, nothing loads until Navigate",
         {{L"homepage", L"https://home/"}, {L"autonavi", L"false"}},
         [](KvWebView& v) { v.AddScriptOnDocumentCreated(L"s1"); },
         [](KvWebView& v) { v.Navigate(L"https://later/"); },
         {L"IsVisible=0", L"AddScript s1", L"Navigate https://later/"}},
        {"no homepage: scripts wait for the first Navigate",
         {},
         [](KvWebView& v) { v.AddScriptOnDocumentCreated(L"s1"); },
         [](KvWebView& v) {
             v.AddScriptOnDocumentCreated(L"s2");
             v.Navigate(L"https://x/");
         },
         {L"IsVisible=0", L"AddScript s2", L"AddScript s1", L"Navigate https://x/"}},
        {"an empty URL changes nothing, before or after",
         {{L"homepage", L"https://home/"}},
         [](KvWebView& v) { v.Navigate(L""); },
         [](KvWebView& v) { v.Navigate(L""); },
         {L"IsVisible=0", L"Navigate https://home/"}},
        {"the attribute name homepage written with other capitals goes to the base control",
         {{L"HomePage", L"https://other/"}},
         {},
         {},
         {L"IsVisible=0"}},
    };
    for (const ReadinessCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture for each case; loader_ is reset between TearDown and SetUp so the
        // new fake starts with an empty record and no stored completion.
        TearDown();
        loader_ = FakeLoaderState();
        SetUp();
        KvWebView& view = Attach(c.attributes);
        if (c.before) c.before(view);
        MakeReady();
        if (c.after) c.after(view);
        EXPECT_EQ(AfterHandlers(), c.expected);
    }
}

// Placing the control at 100 by 200 hides the browser, reapplies zoom, sets bounds, then shows it.
// A width of zero (left 10, right 10) hides it again, as does SetVisible(false).
TEST_F(KvWebViewTest, BoundsFollowTheControlAndAnEmptyControlStaysHidden) {
    KvWebView& view = Attach();
    MakeReady();
    view.SetPos({10, 20, 110, 220});
    view.SetPos({10, 20, 10, 220});
    view.SetVisible(false);
    const std::vector<std::wstring> expected = {
        L"IsVisible=0",                                                               // readiness, size 0
        L"IsVisible=0", L"ZoomFactor=1.00", L"Bounds=10,20,110,220", L"IsVisible=1",  // placed
        L"IsVisible=0",                                                               // width 0
        L"IsVisible=0",                                                               // hidden
    };
    EXPECT_EQ(AfterHandlers(), expected);
}

// Alpha is forced to FF: #801E2127 becomes FF1E2127, and a missing bkcolor gives opaque black.
// Exactly one Background line is allowed.
TEST_F(KvWebViewTest, TheBackgroundBeforeThePageIsTheBkcolorMadeOpaque) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {nullptr, L"Background=FF000000"},
        {L"#FF15181D", L"Background=FF15181D"},
        {L"#801E2127", L"Background=FF1E2127"},
    };
    for (const auto& [bkcolor, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(expected)));
        TearDown();
        loader_ = FakeLoaderState();
        SetUp();
        Attach(bkcolor != nullptr ? Attributes{{L"bkcolor", bkcolor}} : Attributes{});
        MakeReady();
        EXPECT_EQ(std::count_if(loader_.record.begin(), loader_.record.end(),
                                [](const std::wstring& line) { return line.rfind(L"Background=", 0) == 0; }),
                  1);
        EXPECT_NE(std::find(loader_.record.begin(), loader_.record.end(), expected), loader_.record.end());
    }
}

// With DPI scaling on at 1.5, the zoom factor becomes 1.50. The global scaling is restored before
// the expectations so that a failure here cannot change later tests.
TEST_F(KvWebViewTest, TheScaleIsTheToolkitDpiFactor) {
    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(1.5f);
    KvWebView& view = Attach();
    MakeReady();
    view.SetPos({0, 0, 150, 90});
    Weft::SetDpiScale(1.0f);
    Weft::SetDpiScaling(false);
    EXPECT_NE(std::find(loader_.record.begin(), loader_.record.end(), L"ZoomFactor=1.50"), loader_.record.end());
    EXPECT_EQ(AfterHandlers().back(), L"IsVisible=1");
}

// A failed completion keeps the browser hidden and the first success shows it. After that, a later
// failure followed by a resize still leaves it visible.
TEST_F(KvWebViewTest, ShowAfterLoadedWaitsForTheFirstSuccessfulNavigation) {
    KvWebView& view = Attach({{L"showAfterLoaded", L"true"}});
    MakeReady();
    view.SetPos({0, 0, 100, 100});
    // Fires the navigation-completed handler the control registered on the fake, as the browser
    // would.
    auto complete = [&](bool success) {
        ComPtr<FakeNavigationCompleted> args;
        args = utility::makeComObject<FakeNavigationCompleted>(success);
        webView_->navigationCompleted->Invoke(webView_.Get(), args.Get());
    };
    complete(false);
    EXPECT_EQ(AfterHandlers().back(), L"IsVisible=0");
    complete(true);
    EXPECT_EQ(AfterHandlers().back(), L"IsVisible=1");
    complete(false);
    view.SetPos({0, 0, 120, 100});
    EXPECT_EQ(AfterHandlers().back(), L"IsVisible=1");
}

TEST_F(KvWebViewTest, MustHttpsCancelsEverythingElseButFourCharacterUris) {
    // The attribute's value also shows its spellings: TRUE and True are true, 1 and yes false.
    struct Case {
        const wchar_t* mustHttps;
        const wchar_t* uri;
        bool cancelled;
    };
    const Case cases[] = {
        {L"true", L"https://a/", false}, {L"TRUE", L"HTTPS://a/", false}, {L"True", L"http://a/", true},
        {L"true", L"about:blank", true}, {L"true", L"abcd", false},       {L"false", L"http://a/", false},
        {L"1", L"http://a/", false},     {L"yes", L"http://a/", false},
    };
    for (const Case& c : cases) {
        // As the table shows, about:blank is cancelled while the four-character abcd passes. The
        // handler returns S_OK whether or not it cancels.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.mustHttps) + L" " + c.uri));
        TearDown();
        loader_ = FakeLoaderState();
        SetUp();
        Attach({{L"musthttps", c.mustHttps}});
        MakeReady();
        ComPtr<FakeNavigationStarting> args;
        args = utility::makeComObject<FakeNavigationStarting>(c.uri);
        EXPECT_EQ(webView_->navigationStarting->Invoke(webView_.Get(), args.Get()), S_OK);
        EXPECT_EQ(args->cancelled, c.cancelled);
    }
}

// Without allowNewWindow, the request is marked handled and the control opens the popup URL in its
// own page. With it, nothing is recorded, so the last line is still the readiness IsVisible=0.
TEST_F(KvWebViewTest, WithoutNewWindowsALinkForANewWindowReplacesThePage) {
    for (bool allow : {false, true}) {
        TearDown();
        loader_ = FakeLoaderState();
        SetUp();
        Attach({{L"allowNewWindow", allow ? L"true" : L"false"}});
        MakeReady();
        ComPtr<FakeNewWindowRequested> args;
        args = utility::makeComObject<FakeNewWindowRequested>(L"https://popup/");
        webView_->newWindowRequested->Invoke(webView_.Get(), args.Get());
        EXPECT_EQ(args->handled, !allow);
        EXPECT_EQ(AfterHandlers().back(), allow ? L"IsVisible=0" : L"Navigate https://popup/");
    }
}

// Completions are posted to the UI thread rather than run inside Invoke, so the callback list
// stays empty until messages are pumped.
TEST_F(KvWebViewTest, ScriptCompletionsReachTheCallerLaterOnTheUiThreadAndNotAfterTheControlEnds) {
    KvWebView& view = Attach({{L"noScrollBar", L"false"}, {L"musthttps", L"true"}});
    MakeReady();
    std::vector<std::pair<bool, std::wstring>> added;
    view.AddScriptOnDocumentCreated(L"s1", [&](bool ok, const std::wstring& id) { added.emplace_back(ok, id); });
    view.AddScriptOnDocumentCreated(L"s2", [&](bool ok, const std::wstring& id) { added.emplace_back(ok, id); });
    ASSERT_EQ(webView_->scriptCompletions.size(), 2u);
    webView_->scriptCompletions[0]->Invoke(S_OK, L"id-1");
    EXPECT_TRUE(added.empty()) << "ran inside the browser's callback";
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return added.size() == 1; }));
    EXPECT_EQ(added[0], std::make_pair(true, std::wstring(L"id-1")));

    // Everything the browser still holds arrives after the control's end and does nothing.
    view_->Delete();
    view_ = nullptr;
    EXPECT_EQ(loader_.record.back(), L"Close");
    // With musthttps on, an http URI would normally be cancelled (see the musthttps table).
    // Staying uncancelled shows that the handler no longer acts after Delete.
    webView_->scriptCompletions[1]->Invoke(E_FAIL, nullptr);
    ComPtr<FakeNavigationStarting> args;
    args = utility::makeComObject<FakeNavigationStarting>(L"http://a/");
    webView_->navigationStarting->Invoke(webView_.Get(), args.Get());
    // Gives any wrongly posted completion time to arrive before checking that none did.
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(added.size(), 1u);
    EXPECT_FALSE(args->cancelled);
}

TEST_F(KvWebViewTest, AnEnvironmentCompletionAfterTheControlEndsDoesNothing) {
    Attach();
    // Keeps its own copy of the completion before Delete, so it can be invoked after the control
    // is gone.
    auto completion = loader_.completion;
    view_->Delete();
    view_ = nullptr;
    environment_ = utility::makeComObject<FakeEnvironment>(loader_.record);
    completion->Invoke(S_OK, environment_.Get());
    // No controller is requested from an environment that arrives after the control ends, so the
    // fake's completion stays empty.
    EXPECT_FALSE(environment_->completion);
}

// devToolsEnabled and contextMenusEnabled start true, so setting them true again records nothing.
// Accelerator keys start enabled, since turning them off is recorded. scriptEnable "yes" counts as
// false, matching the musthttps spellings.
TEST_F(KvWebViewTest, SettingsChangeOnlyOnAChangeOfTheStoredFlag) {
    KvWebView& view = Attach({{L"devToolsEnabled", L"true"}, {L"contextMenusEnabled", L"True"}});
    MakeReady(false);
    EXPECT_EQ(std::count(loader_.record.begin(), loader_.record.end(), L"AddFilter * 0"), 1);
    view.SetDevToolsEnabled(true);
    view.SetContextMenusEnabled(true);
    view.SetDevToolsEnabled(false);
    view.SetDevToolsEnabled(true);
    view.SetStatusBarEnabled(true);
    view.SetZoomControlEnabled(true);
    view.SetAcceleratorKeysEnabled(false);
    view.SetAllowExternalDrop(true);
    view.SetAttribute(L"scriptEnable", L"yes");
    const std::vector<std::wstring> expected = {
        L"IsVisible=0",
        L"settings.AreDevToolsEnabled=0",
        L"settings.AreDevToolsEnabled=1",
        L"settings.IsStatusBarEnabled=1",
        L"settings.IsZoomControlEnabled=1",
        L"settings.AreBrowserAcceleratorKeysEnabled=0",
        L"AllowExternalDrop=1",
        L"settings.IsScriptEnabled=0",
    };
    EXPECT_EQ(AfterHandlers(), expected);
}

TEST_F(KvWebViewTest, AFailedEnvironmentIsNoticedOncePerProcessAndLoggedEachTime) {
    tarnvex::test::LogCapture log;
    // The first control fails synchronously with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), which
    // is 0x80070002. The second control is created but its completion reports E_FAIL, which is
    // 0x80004005. Both failures are logged, but only the first produces a notice.
    loader_.createResult = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    Attach();
    view_->Delete();
    view_ = nullptr;
    loader_.createResult = S_OK;
    Attach();
    loader_.completion->Invoke(E_FAIL, nullptr);

    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].title, L"提示");
    EXPECT_EQ(notices_[0].text,
              L"WebView2 运行环境文件缺失。\r\n请重新安装软件，或修复 Microsoft Edge WebView2 Runtime。");
    EXPECT_EQ(notices_[0].buttons, 1);
    EXPECT_TRUE(log.contains(L"KvWebView: CreateCoreWebView2EnvironmentWithOptions failed: 0x80070002"));
    EXPECT_TRUE(log.contains(L"KvWebView: WebView2 environment creation failed: 0x80070002"));
    EXPECT_TRUE(log.contains(L"KvWebView: WebView2 environment creation failed: 0x80004005"));
    // The notice text is chosen per result code; E_FAIL gets different wording from the
    // missing-file case.
    EXPECT_EQ(KvWebView::EnvironmentFailureText(E_FAIL),
              L"WebView2 运行环境异常。\r\n请重新安装软件，或修复 Microsoft Edge WebView2 Runtime。");
}

// Only the child placed where the control is gets a window region; the 50 by 50 child at the
// origin keeps none, so GetWindowRgn returns ERROR for it. The radius value accepts a px suffix.
TEST_F(KvWebViewTest, RoundedCornersCutTheFirstChildOfTheControlsSize) {
    const HWND other = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 50, 50, window_, nullptr, nullptr, nullptr);
    const HWND browser =
        ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 10, 10, 101, 80, window_, nullptr, nullptr, nullptr);
    KvWebView& view = Attach({{L"roundRadiusWidth", L"12"}, {L"roundRadiusHeight", L"12px"}});
    MakeReady();
    view.SetPos({10, 10, 110, 90});
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(::GetWindowRgn(other, region), ERROR);
    EXPECT_NE(::GetWindowRgn(browser, region), ERROR);
    // A corner pixel is cut away, the middle stays.
    EXPECT_FALSE(::PtInRegion(region, 0, 0));
    EXPECT_TRUE(::PtInRegion(region, 50, 40));
    ::DeleteObject(region);
    ::DestroyWindow(browser);
    ::DestroyWindow(other);
}

// Start-up registers the class with the custom-control factory; a skin names it as an element.
TEST_F(KvWebViewTest, ASkinElementBuildsTheControlThroughTheBuilderCallback) {
    struct Factory : Weft::IDialogBuilderCallback {
        Weft::CControlUI* CreateControl(const wchar_t* className) override {
            // Matches the element name without regard to case and returns null for every other
            // class, leaving those to the builder.
            return ::_wcsicmp(className, L"KvWebView") == 0 ? new KvWebView() : nullptr;
        }
    } factory;
    Weft::CLayoutBuilder builder;
    Weft::CControlUI* built = builder.Create(
        L"<Window><KvWebView name=\"webview_help\" bkcolor=\"#FF1E2127\" homepage=\"https://help/\"/></Window>",
        nullptr, &factory, &manager_);
    ASSERT_NE(built, nullptr);
    // Stored in view_ so that TearDown deletes the built control.
    view_ = static_cast<KvWebView*>(built);
    // The window joins its controls once the tree is built.
    built->SetManager(&manager_, &parent_, true);
    EXPECT_STREQ(built->GetControlClass(), L"KvWebView");
    MakeReady();
    EXPECT_NE(std::find(loader_.record.begin(), loader_.record.end(), L"Background=FF1E2127"), loader_.record.end());
    EXPECT_EQ(loader_.record.back(), L"Navigate https://help/");
}

// Requests for the mounted host are answered from the package with their content type; anything
// else goes on to the network.
TEST_F(KvWebViewTest, ServesMountedHostsFromMemory) {
    KvWebView& view = Attach();
    view.AddVirtualHostResource(L"Pages.Test", 401);
    MakeReady();
    struct Case {
        const wchar_t* uri;
        const char* body;  // nullptr: not served
        const wchar_t* type;
    };
    const Case cases[] = {
        {L"https://pages.test", "page a", L"text/html; charset=utf-8"},
        {L"https://pages.test/", "page a", L"text/html; charset=utf-8"},
        {L"https://pages.test/message-manage", "page a", L"text/html; charset=utf-8"},
        {L"https://PAGES.TEST/Assets/App.JS?v=3", "script a", L"application/javascript; charset=utf-8"},
        {L"https://pages.test//assets/app.js", "script a", L"application/javascript; charset=utf-8"},
        {L"https://pages.test/a+b.txt", "blank", L"text/plain; charset=utf-8"},
        {L"https://pages.test/data.xyz", "unknown", L"application/octet-stream"},
        {L"https://pages.test/dot.", "dot", L"application/octet-stream"},
        {L"https://pages.test/missing.js", nullptr, nullptr},
        {L"https://pages.test/empty.bin", nullptr, nullptr},
        {L"https://other.test/index.html", nullptr, nullptr},
        {L"index.html", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto request = utility::makeComObject<FakeResourceRequested>(c.uri);
        view.OnWebResourceRequested(request.Get());
        if (c.body == nullptr) {
            EXPECT_FALSE(request->response) << c.uri;
            continue;
        }
        ASSERT_TRUE(request->response) << c.uri;
        EXPECT_EQ(request->response->status, 200);
        EXPECT_EQ(request->response->reason, L"OK");
        EXPECT_EQ(request->response->headers, L"Content-Type: " + std::wstring(c.type) + L"\r\n") << c.uri;
        // A 64-byte buffer is enough for every expected body; only the bytes actually read are
        // compared.
        std::string body(64, '\0');
        ULONG read = 0;
        request->response->content->Read(body.data(), static_cast<ULONG>(body.size()), &read);
        EXPECT_EQ(body.substr(0, read), c.body) << c.uri;
    }
}

}  // namespace
