// The web view control in a skinned window with our WebView2 stand-in behind it: the page
// sits at the control's place, rounded corners and a hidden control show the window, and
// at DPI 1.5 the page has devicePixelRatio 1.5 with its CSS pixels scaled.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/ufile.h"
#include "foundation/strings/base64.h"
#include "foundation/strings/strings.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"
#include "web/kv_web_view.h"
#include "web/webview2/com_string.h"
#include "web/webview2/webview2_loader.h"

namespace {

using tarnvex::test::PumpMessagesUntil;
using tarnvex::test::TempFolder;

constexpr DWORD kParent = 0x00A000;
constexpr DWORD kBackground = 0x15181D;
constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kWhite = 0xFFFFFF;

// The control with the page's messages recorded; the bridge proper is built on it elsewhere.
class RecordingWebView : public WeftEx::KvWebView {
public:
    void OnWebViewWebMessageReceived(ICoreWebView2WebMessageReceivedEventArgs* args) override {
        LPWSTR text = nullptr;
        args->get_WebMessageAsJson(&text);
        messages.push_back(WeftEx::TakeOutString(text));
    }
    std::vector<std::wstring> messages;
};

struct Factory : Weft::IDialogBuilderCallback {
    Weft::CControlUI* CreateControl(const wchar_t* className) override {
        return ::_wcsicmp(className, L"KvWebView") == 0 ? new RecordingWebView() : nullptr;
    }
};

// A red 40 x 40 block at CSS (10, 10) on white; a click reports the device pixel ratio.
std::wstring BlockPage() {
    const std::string html =
        "<html><body style='margin:0;background:#fff'>"
        "<div style='position:absolute;left:10px;top:10px;width:40px;height:40px;background:#f00'></div>"
        "<script>chrome.webview.postMessage({ratio: devicePixelRatio})</script></body></html>";
    return L"data:text/html;base64," +
           utility::utf8ToWide(utility::base64Encode(reinterpret_cast<const unsigned char*>(html.data()), html.size()));
}

class KvWebViewWindow : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        const double scale = GetParam();
        Weft::SetDpiScaling(scale != 1.0);
        Weft::SetDpiScale(static_cast<float>(scale));
        // A copy of the stand-in whose browser runs at the scale of this case.
        const std::wstring dll = utility::ufile::getExeDir() + L"WebView2Loader.dll";
        ::CopyFileW(dll.c_str(), folder_.file(L"WebView2Loader.dll").c_str(), FALSE);
        tarnvex::test::WriteFileBytes(
            folder_.file(L"WebView2Loader.ini"),
            "[standin]\nbrowser=/usr/bin/chromium-headless-shell\nlocalNetworkChecks=off\nscale=" +
                std::to_string(scale) + "\n");
        WeftEx::setWebView2Loader(WeftEx::makeLibraryWebView2Loader(folder_.file(L"WebView2Loader.dll")));

        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KvWebViewWindowTest";
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(WS_EX_TOPMOST, L"KvWebViewWindowTest", L"web", WS_POPUP, 0, 0, 400, 300, nullptr,
                                    nullptr, windowClass.hInstance, this);
        manager_.Init(window_, L"web");
        const std::wstring skin =
            L"<Window size=\"400,300\"><VerticalLayout bkcolor=\"#FF00A000\">"
            L"<KvWebView name=\"web\" float=\"true\" pos=\"20,30,220,150\" bkcolor=\"#FF15181D\" "
            L"roundRadiusWidth=\"16\" roundRadiusHeight=\"16\" homepage=\"" +
            BlockPage() + L"\"/></VerticalLayout></Window>";
        Weft::CLayoutBuilder builder;
        Weft::CControlUI* root = builder.Create(skin.c_str(), nullptr, &factory_, &manager_);
        ASSERT_NE(root, nullptr);
        manager_.AttachDialog(root);
        view_ = static_cast<RecordingWebView*>(manager_.FindSubControlByName(nullptr, L"web"));
        ASSERT_NE(view_, nullptr);
        ::ShowWindow(window_, SW_SHOWNOACTIVATE);
    }

    void TearDown() override {
        ::DestroyWindow(window_);
        tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(100));
        // The loader stays until the next case replaces it: the controls, and the browser
        // objects they hold, end with the fixture after this.
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<KvWebViewWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        LRESULT result = 0;
        if (self != nullptr && self->manager_.GetPaintWindow() == hwnd &&
            self->manager_.MessageHandler(message, wParam, lParam, result))
            return result;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    DWORD Pixel(int x, int y) const {
        ::RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        const HDC dc = ::GetDC(window_);
        const COLORREF colour = ::GetPixel(dc, x, y);
        ::ReleaseDC(window_, dc);
        return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    }

    tarnvex::test::ScopedMainThread mainThread_;
    TempFolder folder_;
    Factory factory_;
    HWND window_ = nullptr;
    Weft::CWindowManagerUI manager_;
    RecordingWebView* view_ = nullptr;
};

TEST_P(KvWebViewWindow, ThePageSitsAtTheControlsPlaceWithRoundedCornersAndHidesWithIt) {
    const double scale = GetParam();
    ASSERT_TRUE(PumpMessagesUntil([&] { return !view_->messages.empty(); }));
    const RECT pos = view_->GetPos();
    const int block = static_cast<int>(10 * scale), size = static_cast<int>(40 * scale);
    const int x = pos.left, y = pos.top;
    // A picture the browser took before the scale reached it is drawn stretched, red in the
    // middle but blended at the block's edges: the checks are of the picture that has them.
    PumpMessagesUntil([&] {
        return Pixel(x + block + size / 2, y + block + size / 2) == kRed && Pixel(x + block, y + block) == kRed &&
               Pixel(x + block + size, y + block + size) == kWhite;
    });
    EXPECT_EQ(kRed, Pixel(x + block + size / 2, y + block + size / 2));
    EXPECT_EQ(kRed, Pixel(x + block, y + block));
    EXPECT_EQ(kRed, Pixel(x + block + size - 1, y + block + size - 1));
    EXPECT_EQ(kWhite, Pixel(x + block - 1, y + block - 1));
    EXPECT_EQ(kWhite, Pixel(x + block + size, y + block + size));
    // The rounded corner shows the window behind the browser: there, the control's own colour.
    EXPECT_EQ(kBackground, Pixel(x, y));
    EXPECT_EQ(kBackground, Pixel(pos.right - 1, pos.bottom - 1));
    EXPECT_EQ(kWhite, Pixel(pos.right - 20, pos.bottom - 20));
    EXPECT_EQ(scale == 1.0 ? L"{\"ratio\":1}" : L"{\"ratio\":1.5}", view_->messages[0]);

    view_->SetVisible(false);
    EXPECT_TRUE(PumpMessagesUntil([&] { return Pixel(x + block + size / 2, y + block + size / 2) == kParent; }));
}

INSTANTIATE_TEST_SUITE_P(Scales, KvWebViewWindow, ::testing::Values(1.0, 1.5));

}  // namespace
