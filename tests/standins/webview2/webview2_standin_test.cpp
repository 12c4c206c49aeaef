// Our WebView2Loader.dll over the headless browser, in a plain window under Xvfb: pictures,
// input, messages, scripts, navigations, new windows, the network and the browser's life.

#include <winsock2.h>

#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "foundation/files/ufile.h"
#include "foundation/strings/strings.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/child_process.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_helpers.h"
#include "web/webview2/com_handler.h"
#include "web/webview2/com_string.h"
#include "web/webview2/webview2_loader.h"

namespace {

using Microsoft::WRL::ComPtr;
using tarnvex::test::PumpMessagesFor;
using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::TempFolder;
using WeftEx::makeHandler;

// The parent's background brush colour. RGB(0, 160, 0) reads back through Pixel as 0x00A000, the
// value the tests expect wherever the browser's picture should not be.
constexpr COLORREF kParentColour = RGB(0, 160, 0);
// Expected page colours in Pixel's 0xRRGGBB order, not COLORREF's 0x00BBGGRR: the pages' #f00 and
// #fff come back as these two values.
constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kWhite = 0xFFFFFF;

using WeftEx::TakeOutString;

// A plain top-level window whose own colour shows wherever the browser is not.
class PlainWindow {
public:
    // Each fixture gets a fresh borderless 400 by 300 window at the screen's origin, large enough
    // for the bounds {20, 30, 220, 150}. The short pump lets its first messages be handled before
    // any pixel is read.
    PlainWindow() {
        // A function-local static, so the class is registered once per process and every later
        // window reuses it; the atom is kept only to force that single run.
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = ::DefWindowProcW;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            // DefWindowProcW erases the background with the class brush, which is why the parent's
            // green shows wherever no child covers it.
            windowClass.hbrBackground = ::CreateSolidBrush(kParentColour);
            windowClass.lpszClassName = L"WebView2StandinTestWindow";
            return ::RegisterClassW(&windowClass);
        }();
        (void)registered;
        // Topmost, because Pixel reads what the screen shows through the window's device context,
        // and any window on top would change those pixels. As a popup it has no border or caption,
        // so client coordinates equal window coordinates.
        window_ = ::CreateWindowExW(WS_EX_TOPMOST, L"WebView2StandinTestWindow", L"standin", WS_POPUP | WS_VISIBLE, 0,
                                    0, 400, 300, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        PumpMessagesFor(std::chrono::milliseconds(50));
    }
    // Only the window is destroyed; the class stays registered for the next fixture.
    ~PlainWindow() { ::DestroyWindow(window_); }
    HWND hwnd() const { return window_; }

    // The window's pixel as 0xRRGGBB, read from the screen's picture of it.
    DWORD Pixel(int x, int y) const {
        ::RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        // A client-area context: x and y are in the window's client coordinates, the same ones the
        // bounds use.
        const HDC dc = ::GetDC(window_);
        const COLORREF colour = ::GetPixel(dc, x, y);
        ::ReleaseDC(window_, dc);
        // COLORREF holds red in its low byte, and the shifts move it to the top. Example: red
        // RGB(255, 0, 0) is the COLORREF 0x0000FF and comes back as 0xFF0000, matching kRed.
        return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    }

private:
    HWND window_ = nullptr;
};

// Pages of a made-up https host, answered from memory by the test's resource handler.
struct Site {
    // Keyed by the exact URL the resource handler sees, with the body held as UTF-8 bytes.
    std::map<std::wstring, std::string> pages;
    // Every URL the resource handler was shown, in order, whether or not a page answered it.
    std::vector<std::wstring> requested;
};

// Filled in arrival order by the handlers Hook registers. A test can clear it with events_ = {}
// between cases.
struct Events {
    std::vector<std::wstring> started;
    // The IsSuccess and WebErrorStatus of each finished navigation.
    std::vector<std::pair<bool, COREWEBVIEW2_WEB_ERROR_STATUS>> completed;
    std::vector<std::wstring> messages;  // "source|json|string"
    std::vector<std::wstring> newWindows;
    // Counts WindowCloseRequested events, such as those raised by a page's window.close().
    int closeRequests = 0;
};

// One profile folder, one loader and one environment, all static, serve every test in the suite,
// so a single browser runs across tests. Each test gets its own window, controller and view,
// opened in SetUp and closed in TearDown.
class WebView2Standin : public ::testing::Test {
protected:
    // Only the folder is made here. The loader and the environment come from the first SetUp that
    // finds environment_ empty.
    static void SetUpTestSuite() { profile_ = new TempFolder(); }
    static void TearDownTestSuite() {
        // The browser writes its profile until it ends: the folder goes after that.
        const std::string profile = ProfileOf(*profile_);
        // Releasing the shared environment is what ends the suite's browser. The wait then polls
        // the process list until no process names the profile.
        environment_.Reset();
        PumpMessagesUntil([profile] { return !BrowserRuns(profile); });
        // The loader is deleted only after the environment it made has been released and its
        // browser has ended.
        delete loader_;
        loader_ = nullptr;
        delete profile_;
        profile_ = nullptr;
    }

    // The Unix path of the browser profile in a user-data folder.
    static std::string ProfileOf(const TempFolder& folder) {
        return tarnvex::test::UnixPath(folder.file(L"HeadlessProfile"));
    }

    // Whether a browser process runs on the profile: one with an argument that is exactly the
    // profile's. The script that started it holds that text inside a longer argument, and
    // outlives it briefly. One grep over every process: a process per process is too slow.
    static bool BrowserRuns(const std::string& profile) {
        TempFolder scratch;  // the script leaves its exit code there
        // grep's -z makes each NUL-ended argument in /proc/<pid>/cmdline a line, -x requires the
        // whole line to match, and -F takes it as plain text. So only an argument that is exactly
        // --user-data-dir=<profile> counts. The script leaves its exit code, and "0" means a
        // match.
        return tarnvex::test::RunUnixScript(scratch, "a=--user-data-dir=; grep -lxzqF -e \"${a}" + profile +
                                                         "\" /proc/[0-9]*/cmdline 2>/dev/null && exit 0; exit 1") ==
               "0";
    }

    // The stand-in beside the test program, or a copy with other settings in a folder of its own.
    static std::unique_ptr<WeftEx::IWebView2Loader> Loader(const std::wstring& settings = std::wstring()) {
        const std::wstring dll = utility::ufile::getExeDir() + L"WebView2Loader.dll";
        // With no settings, the DLL beside the executable is used as it is.
        if (settings.empty()) return WeftEx::makeLibraryWebView2Loader(dll);
        // Static, so every copy's folder, DLL and settings file stay until the process ends,
        // outliving the loader returned for them. Each call with settings adds a new folder.
        static std::vector<std::unique_ptr<TempFolder>> copies;
        copies.push_back(std::make_unique<TempFolder>());
        const std::wstring copy = copies.back()->file(L"WebView2Loader.dll");
        ::CopyFileW(dll.c_str(), copy.c_str(), FALSE);
        // The settings go into a WebView2Loader.ini beside the copied DLL, converted from UTF-16
        // to UTF-8.
        tarnvex::test::WriteFileBytes(copies.back()->file(L"WebView2Loader.ini"), utility::wideToUtf8(settings));
        return WeftEx::makeLibraryWebView2Loader(copy);
    }

    // Starts the asynchronous environment creation and pumps messages until the completion handler
    // has stored a result. completedInsideCall, when given, is set true only if the handler ran
    // before CreateEnvironmentWithOptions returned.
    static HRESULT CreateEnvironment(WeftEx::IWebView2Loader& loader,
                                     const std::wstring& folder,
                                     ComPtr<ICoreWebView2Environment>& environment,
                                     bool* completedInsideCall = nullptr) {
        HRESULT result = E_PENDING;
        bool returned = false;
        const HRESULT called =
            loader.CreateEnvironmentWithOptions(nullptr, folder.c_str(), nullptr,
                                                makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                                                    [&](HRESULT created, ICoreWebView2Environment* made) {
                                                        // returned is still false while the call is on the
                                                        // stack, so a completion delivered synchronously
                                                        // records true here.
                                                        if (completedInsideCall != nullptr)
                                                            *completedInsideCall = !returned;
                                                        result = created;
                                                        environment = made;
                                                        return S_OK;
                                                    })
                                                    .Get());
        // Set only after the call has returned, so any later completion records false.
        returned = true;
        // A failure returned by the call itself comes back at once, without waiting for a handler
        // that may never run.
        if (FAILED(called)) return called;
        // The completion arrives after the call, so this thread's messages are pumped until the
        // handler has replaced E_PENDING.
        PumpMessagesUntil([&] { return result != E_PENDING; });
        return result;
    }

    // The first test to run creates the shared loader and environment. If that assertion fails,
    // environment_ stays empty and the next test tries again. Every test then opens its view at
    // {20, 30, 220, 150}, a 200 by 120 area inside the 400 by 300 window.
    void SetUp() override {
        if (!environment_) {
            loader_ = Loader().release();
            ASSERT_EQ(S_OK, CreateEnvironment(*loader_, profile_->path(), environment_));
        }
        Open(environment_.Get(), window_.hwnd(), {20, 30, 220, 150});
    }

    // The controller is closed before the pointers are released. A second run, as when a test
    // calls TearDown itself before the framework does, finds controller_ empty and only resets
    // empty pointers.
    void TearDown() override {
        if (controller_) controller_->Close();
        controller_.Reset();
        webView_.Reset();
        viewEnvironment_.Reset();
    }

    // Creates a controller for parent in the given environment, pumps until its completion handler
    // has run, and checks that the completion did not come inside the call. It then keeps the
    // environment and bounds, takes the view and hooks its events. Calling it again replaces
    // controller_, webView_ and viewEnvironment_.
    void Open(ICoreWebView2Environment* environment, HWND parent, RECT bounds) {
        bool done = false;
        bool completedInsideCall = false;
        bool returned = false;
        environment->CreateCoreWebView2Controller(
            parent,
            makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>([&](HRESULT result,
                                                                                       ICoreWebView2Controller* made) {
                // Same scheme as CreateEnvironment: true only when the handler runs before the
                // create call has returned.
                completedInsideCall = !returned;
                EXPECT_EQ(S_OK, result);
                controller_ = made;
                // A null controller leaves controller_ empty, and the assertion after the wait
                // stops the test.
                if (made != nullptr) {
                    controller_->put_Bounds(bounds);
                    ComPtr<ICoreWebView2Controller2> controller2;
                    controller_.As(&controller2);
                    // COREWEBVIEW2_COLOR is ordered alpha, red, green, blue. This is opaque 0x15,
                    // 0x18, 0x1D, which Pixel reports as 0x15181D.
                    controller2->put_DefaultBackgroundColor({255, 0x15, 0x18, 0x1D});
                    // Before any frame of the browser: the background colour.
                    backgroundBeforeFrame_ = window_.Pixel(bounds.left + 5, bounds.top + 5);
                }
                done = true;
                return S_OK;
            }).Get());
        returned = true;
        ASSERT_TRUE(PumpMessagesUntil([&] { return done; }));
        EXPECT_FALSE(completedInsideCall);
        ASSERT_TRUE(controller_);
        // Kept so the resource handler builds its responses with the environment this view belongs
        // to, which after a reopen differs from the shared one.
        viewEnvironment_ = environment;
        bounds_ = bounds;
        // Fills webView_, which Hook and the tests use from here on.
        ASSERT_EQ(S_OK, controller_->get_CoreWebView2(&webView_));
        Hook();
    }

    // Registers the handlers that record into events_ and answer the made-up site from site_.
    // Every registration writes the same token and none is ever removed, so the handlers stay as
    // long as the view.
    void Hook() {
        EventRegistrationToken token{};
        webView_->add_NavigationStarting(makeHandler<ICoreWebView2NavigationStartingEventHandler>(
                                             [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                                                 LPWSTR uri = nullptr;
                                                 args->get_Uri(&uri);
                                                 const std::wstring text = TakeOutString(uri);
                                                 events_.started.push_back(text);
                                                 if (text.rfind(L"https", 0) != 0) args->put_Cancel(TRUE);
                                                 return S_OK;
                                             })
                                             .Get(),
                                         &token);
        webView_->add_NavigationCompleted(makeHandler<ICoreWebView2NavigationCompletedEventHandler>(
                                              [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                                                  BOOL success = FALSE;
                                                  COREWEBVIEW2_WEB_ERROR_STATUS status{};
                                                  args->get_IsSuccess(&success);
                                                  args->get_WebErrorStatus(&status);
                                                  events_.completed.push_back({success != FALSE, status});
                                                  return S_OK;
                                              })
                                              .Get(),
                                          &token);
        webView_->add_WebMessageReceived(
            makeHandler<ICoreWebView2WebMessageReceivedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                    LPWSTR source = nullptr, json = nullptr, text = nullptr;
                    args->get_Source(&source);
                    args->get_WebMessageAsJson(&json);
                    // Fails for a message that is not a JSON string, such as the click's object,
                    // which is then logged as (none) in the third field.
                    const HRESULT asString = args->TryGetWebMessageAsString(&text);
                    events_.messages.push_back(TakeOutString(source) + L"|" + TakeOutString(json) + L"|" +
                                               (SUCCEEDED(asString) ? TakeOutString(text) : L"(none)"));
                    return S_OK;
                })
                .Get(),
            &token);
        webView_->add_NewWindowRequested(makeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
                                             [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                                 LPWSTR uri = nullptr;
                                                 args->get_Uri(&uri);
                                                 // The request is only recorded: no new window is
                                                 // supplied and Handled is not set.
                                                 events_.newWindows.push_back(TakeOutString(uri));
                                                 return S_OK;
                                             })
                                             .Get(),
                                         &token);
        webView_->add_WindowCloseRequested(
            makeHandler<ICoreWebView2WindowCloseRequestedEventHandler>([this](ICoreWebView2*, IUnknown*) {
                ++events_.closeRequests;
                return S_OK;
            }).Get(),
            &token);
        // The filter call needs ICoreWebView2_22. If the view lacks it, the assertion returns from
        // Hook before the resource handler is registered.
        ComPtr<ICoreWebView2_22> webView22;
        ASSERT_EQ(S_OK, webView_.As(&webView22));
        webView22->AddWebResourceRequestedFilterWithRequestSourceKinds(
            L"https://*.test/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
            COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
        webView_->add_WebResourceRequested(
            makeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                    ComPtr<ICoreWebView2WebResourceRequest> request;
                    args->get_Request(&request);
                    LPWSTR uri = nullptr;
                    request->get_Uri(&uri);
                    const std::wstring url = TakeOutString(uri);
                    site_.requested.push_back(url);
                    const auto page = site_.pages.find(url);
                    // An unknown page gets no response, so the request goes on to the network like
                    // any other; ARequestNoHandlerAnswersReachesTheNetwork depends on this.
                    if (page == site_.pages.end()) return S_OK;
                    ComPtr<IStream> body;
                    // SHCreateMemStream copies the page's bytes into a new stream, and Attach
                    // takes over its reference without adding one.
                    body.Attach(::SHCreateMemStream(reinterpret_cast<const BYTE*>(page->second.data()),
                                                    static_cast<UINT>(page->second.size())));
                    ComPtr<ICoreWebView2WebResourceResponse> response;
                    // Every answer is a 200 labelled as UTF-8 HTML, whatever the page's text is.
                    environmentOf()->CreateWebResourceResponse(body.Get(), 200, L"OK",
                                                               L"Content-Type: text/html; charset=utf-8", &response);
                    args->put_Response(response.Get());
                    return S_OK;
                })
                .Get(),
            &token);
    }

    ICoreWebView2Environment* environmentOf() { return viewEnvironment_.Get(); }

    // Navigates and waits for the navigation's end; true when it loaded.
    bool Load(const std::wstring& url) {
        // Counting completions before navigating keeps an earlier navigation's end from being
        // taken as this one's.
        const size_t before = events_.completed.size();
        webView_->Navigate(url.c_str());
        if (!PumpMessagesUntil([&] { return events_.completed.size() > before; })) return false;
        return events_.completed.back().first;
    }

    // Polls until the pixel matches. Each poll goes through Pixel, which forces a redraw first.
    bool WaitForPixel(int x, int y, DWORD colour) {
        return PumpMessagesUntil([&] { return window_.Pixel(x, y) == colour; });
    }

    bool WaitForMessages(size_t count) {
        // At least count messages, not exactly; tests that need an exact count check the size
        // afterwards.
        return PumpMessagesUntil([&] { return events_.messages.size() >= count; });
    }

    // Input goes to the top child of the plain window as window messages, not through the
    // controller. Its client coordinates are the page's, so Click(25, 35) arrives as clientX 25
    // and clientY 35.
    void Post(UINT message, WPARAM wParam, LPARAM lParam) {
        ::PostMessageW(::GetWindow(window_.hwnd(), GW_CHILD), message, wParam, lParam);
    }

    // A left click at the browser window's point, as its messages.
    void Click(int x, int y) {
        // MAKELPARAM puts x in the low word and y in the high word, as mouse messages expect.
        Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        Post(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    // Static inline members shared by every test. They are made lazily in SetUp and released only
    // in TearDownTestSuite.
    static inline TempFolder* profile_ = nullptr;
    static inline WeftEx::IWebView2Loader* loader_ = nullptr;
    static inline ComPtr<ICoreWebView2Environment> environment_;
    // The page's steps shown by the test of the same name, in a browser of its own.
    void ShowLastChangeOfABurstWhileHeld();

    // Declared before the COM pointers, so it is destroyed after them: the window outlives
    // anything that uses it as a parent.
    PlainWindow window_;
    ComPtr<ICoreWebView2Environment> viewEnvironment_;  // the one the view was opened in
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> webView_;
    // The bounds the current view was opened with, so tests can place pixels relative to them.
    RECT bounds_{};
    // The pixel read inside the controller's completion, before the browser could send any frame.
    DWORD backgroundBeforeFrame_ = 0;
    Site site_;
    Events events_;
};

// A white page with a 40 by 40 red square at (10, 10). Each mousedown posts an object, not a
// string, holding the click's client coordinates and the device pixel ratio.
const char* kBlockPage =
    "<html><body style='margin:0;background:#fff'>"
    "<div style='position:absolute;left:10px;top:10px;width:40px;height:40px;background:#f00'></div>"
    "<script>document.addEventListener('mousedown', e => chrome.webview.postMessage({x: e.clientX, y: e.clientY,"
    " ratio: devicePixelRatio}));</script></body></html>";

// With bounds at (20, 30), the square covers window pixels 30 to 69 across and 40 to 79 down. The
// checks sample inside it at both ends, just outside it, the view's last pixel at (219, 149), and
// the parent just outside the bounds at (19, 29).
TEST_F(WebView2Standin, ThePagesPictureSitsAtTheBoundsOverTheBackgroundAndHidingShowsTheParent) {
    // The default background set in Open, {255, 0x15, 0x18, 0x1D}, seen before any frame.
    EXPECT_EQ(0x15181Du, backgroundBeforeFrame_);
    site_.pages[L"https://pages.test/block.html"] = kBlockPage;
    ASSERT_TRUE(Load(L"https://pages.test/block.html"));
    const int x = bounds_.left, y = bounds_.top;
    // Waiting on the square's middle makes sure a frame of the page has arrived before the exact
    // checks.
    ASSERT_TRUE(WaitForPixel(x + 30, y + 30, kRed));
    EXPECT_EQ(kRed, window_.Pixel(x + 10, y + 10));
    EXPECT_EQ(kRed, window_.Pixel(x + 49, y + 49));
    EXPECT_EQ(kWhite, window_.Pixel(x + 9, y + 9));
    EXPECT_EQ(kWhite, window_.Pixel(x + 50, y + 50));
    EXPECT_EQ(kWhite, window_.Pixel(bounds_.right - 1, bounds_.bottom - 1));
    // kParentColour as Pixel reports it.
    EXPECT_EQ(0x00A000u, window_.Pixel(x - 1, y - 1));

    // Once the view is hidden, its area must show the parent's green again.
    controller_->put_IsVisible(FALSE);
    EXPECT_TRUE(WaitForPixel(x + 30, y + 30, 0x00A000u));
}

TEST_F(WebView2Standin, AClickBecomesTheMainFramesMessageWithItsSource) {
    site_.pages[L"https://pages.test/block.html"] = kBlockPage;
    ASSERT_TRUE(Load(L"https://pages.test/block.html"));
    ASSERT_TRUE(WaitForPixel(bounds_.left + 30, bounds_.top + 30, kRed));
    // The point (25, 35) on the view's child lies inside the square, whose page coordinates run
    // from 10 to 49. The message carries the same numbers, and ratio 1 shows no scaling between
    // them.
    Click(25, 35);
    ASSERT_TRUE(WaitForMessages(1));
    // The payload is an object, so the string field is (none).
    EXPECT_EQ(L"https://pages.test/block.html|{\"x\":25,\"y\":35,\"ratio\":1}|(none)", events_.messages[0]);
}

// The browser sends a new picture only while fewer than three are unacknowledged and drops
// the rest for good. With the acknowledgements left to this thread, holding it makes the
// browser drop the page's later changes for sure; the page ends red and then tells the
// service: the red picture must still come once this thread runs again.
TEST_F(WebView2Standin, TheLastChangeShowsAfterTheBrowserDroppedItsPicture) {
    std::string reason;
    if (!tarnvex::test::StandinService::Locate(reason)) GTEST_SKIP() << reason;
    tarnvex::test::StandinService::Reset();
    static const auto held =
        Loader(utility::utf8ToWide(tarnvex::test::ReadFileBytes(utility::ufile::getExeDir() + L"WebView2Loader.ini")) +
               L"\nackFramesOnArrival=off\n");
    // A folder of its own, so this environment starts a browser of its own beside the suite's.
    TempFolder folder;
    ComPtr<ICoreWebView2Environment> environment;
    ASSERT_EQ(S_OK, CreateEnvironment(*held, folder.path(), environment));
    // The fixture's view is closed before Open replaces it with one in the held browser; Hook then
    // records this view's events.
    controller_->Close();
    Open(environment.Get(), window_.hwnd(), bounds_);
    ShowLastChangeOfABurstWhileHeld();
    // This browser ends before its folder goes.
    TearDown();
    // Releasing this environment is what ends its browser, which must happen before the folder is
    // removed.
    environment.Reset();
    const std::string profile = ProfileOf(folder);
    EXPECT_TRUE(PumpMessagesUntil([&] { return !BrowserRuns(profile); }));
}

// Loads a page that, on a message, turns the square through eight colours for two animation frames
// each, ending on red, waits two more frames and then fetches the service's done URL. Meanwhile
// this thread waits on a signal without pumping; only afterwards does it pump and expect red.
void WebView2Standin::ShowLastChangeOfABurstWhileHeld() {
    const std::string done = tarnvex::test::StandinService::BaseUrl() + "/webview-changes-done";
    site_.pages[L"https://pages.test/changes.html"] =
        "<html><body style='margin:0;background:#fff'>"
        "<div id=b style='position:absolute;left:10px;top:10px;width:40px;height:40px;background:#00f'></div>"
        "<script>const colours = ['#0f0', '#ff0', '#0ff', '#f0f', '#888', '#080', '#008', '#f00'];"
        "const frame = () => new Promise(resolve => requestAnimationFrame(resolve));"
        "chrome.webview.addEventListener('message', async () => {"
        "  for (const colour of colours) { b.style.background = colour; await frame(); await frame(); }"
        "  await frame(); await frame();"
        "  fetch('" +
        done +
        "', {mode: 'no-cors'});"
        "});</script></body></html>";
    ASSERT_TRUE(Load(L"https://pages.test/changes.html"));
    // Blue is the page's first colour; seeing it shows the page is drawn before the burst starts.
    ASSERT_TRUE(WaitForPixel(bounds_.left + 30, bounds_.top + 30, 0x0000FFu));
    // The string reaches the page's message listener and starts the burst.
    ASSERT_EQ(S_OK, webView_->PostWebMessageAsString(L"go"));
    // Held without pumping until the page has made its last change.
    tarnvex::test::Signal changed;
    // Lets the watcher stop if the wait gives up before the page has reported.
    std::atomic<bool> givenUp{false};
    // The watcher polls the service every 20 ms for the page's done request, then sets the signal;
    // it also leaves when told to give up.
    std::thread watcher([&] {
        while (!givenUp && tarnvex::test::StandinService::Requests("/webview-changes-done").empty())
            ::Sleep(20);
        changed.Set();
    });
    // Blocks this thread: no messages are pumped until the signal is set or the wait ends.
    const bool finished = changed.Wait();
    givenUp = true;
    // Joined before the locals the watcher uses go out of scope.
    watcher.join();
    ASSERT_TRUE(finished);
    // Pumping again lets the held thread's work go on, and the final red must then reach the
    // window.
    EXPECT_TRUE(WaitForPixel(bounds_.left + 30, bounds_.top + 30, kRed));
}

TEST_F(WebView2Standin, TypedChineseAndEnterReachTheFocusedField) {
    site_.pages[L"https://pages.test/field.html"] =
        "<html><body><input id=f autofocus style='width:100%'><script>"
        "f.addEventListener('keydown', e => { if (e.key === 'Enter') chrome.webview.postMessage(f.value); });"
        "</script></body></html>";
    ASSERT_TRUE(Load(L"https://pages.test/field.html"));
    // Clicks the top-left of the field so that it has focus, on top of autofocus.
    Click(10, 10);
    // 你 and 好 are each a single UTF-16 unit, so this posts two WM_CHAR messages, each with a
    // repeat count of 1 in lParam.
    for (wchar_t c : std::wstring(L"你好"))
        Post(WM_CHAR, c, 1);
    // Enter as the key sequence a keyboard produces: keydown, the carriage-return character,
    // keyup. The page reacts to the keydown whose key is Enter.
    Post(WM_KEYDOWN, VK_RETURN, 1);
    Post(WM_CHAR, L'\r', 1);
    Post(WM_KEYUP, VK_RETURN, 1);
    ASSERT_TRUE(WaitForMessages(1));
    // A string message, so it appears both as quoted JSON and as plain text.
    EXPECT_EQ(L"https://pages.test/field.html|\"你好\"|你好", events_.messages[0]);
}

TEST_F(WebView2Standin, PostedMessagesAreAnsweredAndAnIframeOfAnotherOriginSendsNothing) {
    site_.pages[L"https://pages.test/echo.html"] =
        "<html><body><iframe src='https://other.test/frame.html'></iframe><script>"
        "chrome.webview.addEventListener('message', e => chrome.webview.postMessage('pong:' + e.data));"
        "</script></body></html>";
    site_.pages[L"https://other.test/frame.html"] =
        "<html><body><script>"
        "try { window.chrome.webview.postMessage('from frame'); } catch (e) {}"
        "try { window.__tarnvexWebView2(JSON.stringify({k: 'm', d: '\"forged\"'})); } catch (e) {}"
        "</script></body></html>";
    ASSERT_TRUE(Load(L"https://pages.test/echo.html"));
    // Waits until the iframe's page was requested, then gives its script time to run before the
    // ping is posted.
    ASSERT_TRUE(PumpMessagesUntil([&] {
        return std::count(site_.requested.begin(), site_.requested.end(), L"https://other.test/frame.html") > 0;
    }));
    PumpMessagesFor(std::chrono::milliseconds(300));
    EXPECT_EQ(S_OK, webView_->PostWebMessageAsString(L"ping"));
    // Not valid JSON, so the call is refused and nothing is delivered; only the ping's answer can
    // arrive.
    EXPECT_EQ(E_INVALIDARG, webView_->PostWebMessageAsJson(L"alert(1)"));
    ASSERT_TRUE(WaitForMessages(1));
    // Extra time for any late message, from the frame or elsewhere, to show up before the count is
    // checked.
    PumpMessagesFor(std::chrono::milliseconds(200));
    ASSERT_EQ(1u, events_.messages.size());
    EXPECT_EQ(L"https://pages.test/echo.html|\"pong:ping\"|pong:ping", events_.messages[0]);
}

TEST_F(WebView2Standin, ABindingCallOfTheWrongFormIsRefusedAndThePageGoesOn) {
    // Each payload differs from the form the binding takes, {k: 'm', d: JSON text}: k is a number,
    // an array or null, d is a number or an object, or d is missing.
    site_.pages[L"https://pages.test/forms.html"] =
        "<html><body><script>"
        "for (const payload of [{k: 1}, {k: ['c']}, {k: null, d: '1'}, {k: 'm', d: 5}, {k: 'm', d: {}}, {k: 'm'}])"
        "  window.__tarnvexWebView2(JSON.stringify(payload));"
        "chrome.webview.postMessage('still here');"
        "</script></body></html>";
    ASSERT_TRUE(Load(L"https://pages.test/forms.html"));
    // Messages arrive in the order sent: a refused call that got through would come first.
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(L"https://pages.test/forms.html|\"still here\"|still here", events_.messages[0]);
}

TEST_F(WebView2Standin, ScriptsRunInOrderInEveryDocumentWithTheirIds) {
    std::vector<std::wstring> ids;
    for (const wchar_t* script :
         {L"window.order = (window.order || []).concat('a');", L"window.order = (window.order || []).concat('b');"}) {
        // Each registration completes asynchronously with an id. The handler captures ids by
        // reference, so both completions are waited for before the ids are used.
        webView_->AddScriptToExecuteOnDocumentCreated(
            script, makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([&](HRESULT result,
                                                                                                      LPCWSTR id) {
                        EXPECT_EQ(S_OK, result);
                        // A null id is stored as empty, so the check that the first id is not
                        // empty catches it.
                        ids.push_back(id != nullptr ? id : L"");
                        return S_OK;
                    }).Get());
    }
    ASSERT_TRUE(PumpMessagesUntil([&] { return ids.size() == 2; }));
    EXPECT_FALSE(ids[0].empty());
    EXPECT_NE(ids[0], ids[1]);
    site_.pages[L"https://pages.test/one.html"] = "<script>chrome.webview.postMessage(order.join())</script>";
    site_.pages[L"https://pages.test/two.html"] = "<script>chrome.webview.postMessage(order.join())</script>";
    ASSERT_TRUE(Load(L"https://pages.test/one.html"));
    ASSERT_TRUE(Load(L"https://pages.test/two.html"));
    ASSERT_TRUE(WaitForMessages(2));
    // Both scripts ran in registration order in each new document, so order.join() gives "a,b" on
    // both pages.
    EXPECT_EQ(L"https://pages.test/one.html|\"a,b\"|a,b", events_.messages[0]);
    EXPECT_EQ(L"https://pages.test/two.html|\"a,b\"|a,b", events_.messages[1]);
}

TEST_F(WebView2Standin, CancelledAndFailedNavigationsEndAsSuch) {
    struct Case {
        const wchar_t* url;
        COREWEBVIEW2_WEB_ERROR_STATUS status;
    };
    // http is cancelled by the https-only NavigationStarting handler, and so is about:blank. A
    // .invalid host is a reserved name that never resolves.
    const Case cases[] = {
        {L"http://pages.test/plain.html", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
        {L"about:blank", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
        {L"https://nowhere.invalid/", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utility::wideToUtf8(c.url));
        // Events are cleared so that each case sees exactly one start and one completion of its
        // own.
        events_ = {};
        EXPECT_FALSE(Load(c.url));
        ASSERT_EQ(1u, events_.started.size());
        EXPECT_EQ(c.url, events_.started[0]);
        ASSERT_EQ(1u, events_.completed.size());
        EXPECT_EQ(c.status, events_.completed[0].second);
    }
    // None of the cancelled http navigations produced a request for the resource handler.
    EXPECT_TRUE(std::none_of(site_.requested.begin(), site_.requested.end(),
                             [](const std::wstring& url) { return url.rfind(L"http:", 0) == 0; }));
}

TEST_F(WebView2Standin, NewWindowsAreRequestedAndNothingOpens) {
    // Three blocks, each 40 pixels high, stacked from the top: the target=_blank link, a button
    // calling window.open and a button calling window.close.
    site_.pages[L"https://pages.test/links.html"] =
        "<html><body style='margin:0'>"
        "<a id=a target=_blank href='https://pages.test/blank.html' style='display:block;height:40px'>a</a>"
        "<button onclick=\"window.open('https://pages.test/opened.html')\" style='display:block;height:40px'>b</button>"
        "<button onclick='window.close()' style='display:block;height:40px'>c</button>"
        "</body></html>";
    site_.pages[L"https://pages.test/blank.html"] = "blank";
    site_.pages[L"https://pages.test/opened.html"] = "opened";
    ASSERT_TRUE(Load(L"https://pages.test/links.html"));
    // Gives the page time to lay out before the clicks.
    PumpMessagesFor(std::chrono::milliseconds(200));
    // y values of 20, 60 and 100 fall in the middle of the first, second and third block.
    for (int y : {20, 60, 100}) {
        Click(5, y);
    }
    // Two new-window requests and one close request, each only recorded and never acted on.
    ASSERT_TRUE(PumpMessagesUntil([&] { return events_.newWindows.size() == 2 && events_.closeRequests == 1; }));
    EXPECT_EQ(L"https://pages.test/blank.html", events_.newWindows[0]);
    EXPECT_EQ(L"https://pages.test/opened.html", events_.newWindows[1]);
    PumpMessagesFor(std::chrono::milliseconds(300));
    // Neither blank.html nor opened.html was ever fetched, so no window opened for them.
    for (const std::wstring& url : site_.requested)
        EXPECT_EQ(L"https://pages.test/links.html", url);
    // window.close() only asked: the page is still there.
    LPWSTR source = nullptr;
    webView_->get_Source(&source);
    EXPECT_EQ(L"https://pages.test/links.html", TakeOutString(source));
}

TEST_F(WebView2Standin, ARequestNoHandlerAnswersReachesTheNetwork) {
    std::string reason;
    if (!tarnvex::test::StandinService::Locate(reason)) GTEST_SKIP() << reason;
    tarnvex::test::StandinService::Reset();
    // No entry in site_.pages answers this URL, so the service hears of it only if the request
    // went out over the network.
    const std::string target = tarnvex::test::StandinService::BaseUrl() + "/webview-probe";
    site_.pages[L"https://pages.test/probe.html"] = "<script>fetch('" + target + "', {mode: 'no-cors'})</script>";
    ASSERT_TRUE(Load(L"https://pages.test/probe.html"));
    EXPECT_TRUE(PumpMessagesUntil([] { return !tarnvex::test::StandinService::Requests("/webview-probe").empty(); }));
}

// Each copy of the stand-in in a folder of its own runs a browser of its own.
TEST_F(WebView2Standin, TheBrowserEndsWithTheLastReleaseAndAMissingOneFailsTheCompletion) {
    TempFolder folder;
    auto copy = Loader(L"[standin]\nbrowser=/usr/bin/chromium-headless-shell\nlocalNetworkChecks=off\n");
    ComPtr<ICoreWebView2Environment> environment;
    // Preset to true, so that if the completion handler never runs, the check below fails instead
    // of passing.
    bool completedInsideCall = true;
    ASSERT_EQ(S_OK, CreateEnvironment(*copy, folder.path(), environment, &completedInsideCall));
    EXPECT_FALSE(completedInsideCall);
    const std::string profile = ProfileOf(folder);
    // The browser may still be starting when creation completes, so its process is waited for.
    EXPECT_TRUE(PumpMessagesUntil([&] { return BrowserRuns(profile); }));
    // The suite's browser runs alongside it, unaffected.
    EXPECT_TRUE(BrowserRuns(ProfileOf(*profile_)));
    // The last release of this environment ends its browser.
    environment.Reset();
    EXPECT_TRUE(PumpMessagesUntil([&] { return !BrowserRuns(profile); }));

    // A browser path that does not exist. Creation must fail with kWebView2Missing, whether the
    // call itself returns it or the completion reports it, and leave no environment.
    auto missing = Loader(L"[standin]\nbrowser=/nonexistent/browser\n");
    TempFolder other;
    EXPECT_EQ(WeftEx::kWebView2Missing, CreateEnvironment(*missing, other.path(), environment, &completedInsideCall));
    EXPECT_FALSE(completedInsideCall);
    EXPECT_FALSE(environment);
    LPWSTR version = nullptr;
    // The missing browser also makes the version query fail. The suite's loader reports a
    // non-empty version, but when given a browser folder, C:\webview2, it also answers missing.
    EXPECT_EQ(WeftEx::kWebView2Missing, missing->GetAvailableBrowserVersionString(nullptr, &version));
    EXPECT_EQ(S_OK, loader_->GetAvailableBrowserVersionString(nullptr, &version));
    EXPECT_FALSE(TakeOutString(version).empty());
    EXPECT_EQ(WeftEx::kWebView2Missing, loader_->GetAvailableBrowserVersionString(L"C:\\webview2", &version));
    PumpMessagesFor(std::chrono::milliseconds(300));
}

// The program hands the stand-in a folder of its data folder: a link put in that folder's
// place leads the stand-in's log nowhere else.
TEST_F(WebView2Standin, ALinkInTheDataFolderLeadsTheLogNowhereElse) {
    TempFolder elsewhere;
    // The Tarnvex folder under the application data folder, where the link is placed.
    const std::wstring data = utility::ufile::getAppDataDir() + L"\\Tarnvex";
    ASSERT_TRUE(utility::ufile::makeDir(data));
    // The process id in the name keeps separate test processes from sharing one link.
    const std::wstring linked = data + L"\\linked_webview2_" + std::to_wstring(::GetCurrentProcessId());
    const tarnvex::test::UnixFolderLink link(linked, elsewhere.path());
    ASSERT_TRUE(link.made());
    auto missing = Loader(L"[standin]\nbrowser=/nonexistent/browser\n");
    ComPtr<ICoreWebView2Environment> environment;
    EXPECT_EQ(WeftEx::kWebView2Missing, CreateEnvironment(*missing, linked, environment));
    // INVALID_FILE_ATTRIBUTES here means no log file exists in the folder the link points to.
    EXPECT_EQ(::GetFileAttributesW(elsewhere.file(L"webview2-standin.log").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WebView2Standin, ABrowserThatDiedFailsTheNextControllerInsteadOfLeavingItWaiting) {
    TempFolder folder;
    auto copy = Loader(L"[standin]\nbrowser=/usr/bin/chromium-headless-shell\n");
    ComPtr<ICoreWebView2Environment> environment;
    ASSERT_EQ(S_OK, CreateEnvironment(*copy, folder.path(), environment));
    // The environment is ready once the script beside the browser has connected, which can be
    // before it has started the browser: killing then would miss it.
    const std::string profile = ProfileOf(folder);
    ASSERT_TRUE(PumpMessagesUntil([&] { return BrowserRuns(profile); }));
    // Every process of this browser names its profile on its command line; the script's own
    // text does not hold that argument whole, so it spares itself. A process started while one
    // round of killing runs escapes it, so the rounds go on until none is left.
    EXPECT_EQ("0", tarnvex::test::RunUnixScript(
                       folder, "a=--user-data-dir=; p=\"${a}" + profile +
                                   "\"; n=0; while [ $n -lt 100 ] && grep -lxzqF -e \"$p\" /proc/[0-9]*/cmdline"
                                   " 2>/dev/null; do for f in $(grep -laF -e \"$p\" /proc/[0-9]*/cmdline 2>/dev/null);"
                                   " do q=${f#/proc/}; kill -9 ${q%/cmdline} 2>/dev/null; done; n=$((n+1)); sleep 0.1;"
                                   " done; true"));
    // The kill loop strips /proc/ and /cmdline from each matching path to get the pid, runs at
    // most 100 rounds 0.1 s apart, and ends in true so its code is 0 whatever the last grep found.
    // This wait confirms that no process is left.
    ASSERT_TRUE(PumpMessagesUntil([&] { return !BrowserRuns(profile); }));
    // E_PENDING marks that no completion has arrived yet.
    HRESULT result = E_PENDING;
    // With the browser gone, the controller's creation must still complete, with a failure and no
    // controller.
    environment->CreateCoreWebView2Controller(
        window_.hwnd(),
        makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>([&](HRESULT created,
                                                                                   ICoreWebView2Controller* made) {
            result = created;
            EXPECT_EQ(nullptr, made);
            return S_OK;
        }).Get());
    EXPECT_TRUE(PumpMessagesUntil([&] { return result != E_PENDING; }));
    EXPECT_TRUE(FAILED(result));
}

// The browser profiles the stand-in logged in a user-data folder, oldest first.
std::vector<std::string> LoggedProfiles(const TempFolder& folder) {
    const std::string log = tarnvex::test::ReadFileBytes(folder.file(L"webview2-standin.log"));
    std::vector<std::string> profiles;
    // The capture runs to the end of the line, so a profile path containing spaces is kept whole.
    const std::regex line("browser running on its debugging pipe, profile ([^\r\n]+)");
    // Matches come in the log's order, so the last one is the newest.
    for (auto match = std::sregex_iterator(log.begin(), log.end(), line); match != std::sregex_iterator(); ++match)
        profiles.push_back((*match)[1]);
    return profiles;
}

TEST_F(WebView2Standin, ASecondProcessGetsItsOwnProfileAndItsBrowserEndsWhenItIsKilled) {
    // Counted before the child starts, so a new entry can only be the child's.
    const size_t before = LoggedProfiles(*profile_).size();
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The child is this same executable, started with --child and the suite's data folder, which
    // main hands to RunChild.
    auto child =
        std::make_unique<tarnvex::test::ChildProcess>(program, std::vector<std::wstring>{L"--child", profile_->path()});
    ASSERT_TRUE(child->started());
    // Waits until the shared log gains an entry.
    ASSERT_TRUE(PumpMessagesUntil([&] { return LoggedProfiles(*profile_).size() > before; }));
    const std::string childProfile = LoggedProfiles(*profile_).back();
    // Same data folder, yet the child's browser must use a profile other than the suite's.
    EXPECT_NE(childProfile, ProfileOf(*profile_));
    // The stand-in is driving the browser once its pipe is connected: the browser's process may
    // still be starting then.
    EXPECT_TRUE(PumpMessagesUntil([&] { return BrowserRuns(childProfile); }));
    child.reset();  // terminated, as a crash or the task manager would
    EXPECT_TRUE(PumpMessagesUntil([&] { return !BrowserRuns(childProfile); }));
    // The suite's browser is unaffected by the child's end.
    EXPECT_TRUE(BrowserRuns(ProfileOf(*profile_)));
}

// The browser is driven over its debugging pipe alone: no debugging port, which any local
// process could use to run script in the program's pages, is ever opened.
TEST_F(WebView2Standin, TheBrowserOpensNoDebuggingPort) {
    const std::string profile = ProfileOf(*profile_);
    ASSERT_TRUE(PumpMessagesUntil([&] { return BrowserRuns(profile); }));
    // The browser writes no DevToolsActivePort file into the profile.
    EXPECT_FALSE(::PathFileExistsW(profile_->file(L"HeadlessProfile\\DevToolsActivePort").c_str()));
    // In the script, -e lets the pattern --remote-debugging-port start with dashes, exit 2 marks a
    // process holding it, and the final test makes the code 0 only if at least one process was
    // found.
    TempFolder scratch;  // the script leaves its exit code there
    // The processes with the profile's argument: some, and none of them with a port.
    EXPECT_EQ("0", tarnvex::test::RunUnixScript(scratch, "a=--user-data-dir=; n=0; for f in $(grep -lxzF -e \"${a}" +
                                                             profile +
                                                             "\" /proc/[0-9]*/cmdline 2>/dev/null); do grep -qaF -e "
                                                             "--remote-debugging-port $f && exit 2; n=$((n+1)); done; "
                                                             "[ $n -gt 0 ]"));
}

// The second process of the test above: a browser on the same user-data folder, until killed.
int RunChild(const std::wstring& folder) {
    auto loader = WeftEx::makeLibraryWebView2Loader(utility::ufile::getExeDir() + L"WebView2Loader.dll");
    ComPtr<ICoreWebView2Environment> environment;
    HRESULT result = E_PENDING;
    loader->CreateEnvironmentWithOptions(
        nullptr, folder.c_str(), nullptr,
        makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>([&](HRESULT created,
                                                                                    ICoreWebView2Environment* made) {
            result = created;
            environment = made;
            return S_OK;
        }).Get());
    // Pumps for 60 seconds whatever the result, so the browser lives until the process is killed
    // or the time runs out.
    PumpMessagesFor(std::chrono::seconds(60));
    // If no completion arrived, result is still E_PENDING, a failure code, so the child exits with
    // 1.
    return SUCCEEDED(result) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    // The command line is parsed again in wide form, since argv is narrow.
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // Exactly the program, --child and a folder: the process is the second process of the profile
    // test and runs no tests.
    if (count == 3 && std::wstring(arguments[1]) == L"--child") return RunChild(arguments[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
