/*
 * Implements the skin test window. It builds a skin into a shown, topmost test window at a fixed
 * place on the screen, logs the notifications of its controls, and pumps messages until painting
 * settles. Setup runs in order: canvas link, stock classes, optional replacements, renderer and
 * font, then the builder. Only after that are the notifier added and the first layout run. Screen
 * captures copy the display pixels over the client area, so they rely on the window staying
 * topmost at that place.
 */
#include "tests/toolkit/controls/skin_window.h"

#include "tests/support/message_pump.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace toolkit_test {

namespace {

// Away from the other test programs' windows, which open at 40,40.
constexpr int kScreenX = 700;
constexpr int kScreenY = 380;

}  // namespace

// Keeps only the low byte of each wide character, so text beyond that range comes out changed. A
// null pointer gives an empty string.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != L'\0'; ++text)
        out += static_cast<char>(*text);
    return out;
}

void NotifyLines::Notify(Weft::NotifyMessage& msg) {
    // Drops window-level, timer, focus and click messages, so the lines hold only the
    // notifications a test is looking for.
    for (const wchar_t* own : {L"windowinit", L"timer", L"setfocus", L"killfocus", L"click"}) {
        if (msg.sType == own) return;
    }
    lines.push_back(Narrow(msg.sType) + ":" + Narrow(msg.pSender->GetName()));
}

SkinWindow::SkinWindow(const wchar_t* skin,
                       int width,
                       int height,
                       bool direct2D,
                       const std::function<void()>& registerClasses)
    // Hosted child windows keep their pixels when the window paints.
    : window_(manager_, true, width, height, nullptr, WS_CLIPCHILDREN), width_(width), height_(height) {
    Weft::InstallCanvasLink();
    Weft::RegisterStockControls();
    // Runs after the stock classes are registered, so its classes take the place of theirs.
    if (registerClasses) registerClasses();
    manager_.SetD2DEnabled(direct2D);
    manager_.SetDefaultFont(kPrefixLatinFace, 16, false, false, false, false);
    // Far from the window, so the system's own mouse messages stay out.
    ::SetCursorPos(1270, 790);
    ::SetWindowPos(window_.hwnd(), HWND_TOPMOST, kScreenX, kScreenY, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    Weft::CLayoutBuilder builder;
    manager_.AttachDialog(builder.Create(skin, nullptr, nullptr, &manager_));
    manager_.AddNotifier(&notes);
    Layout();
}

SkinWindow::~SkinWindow() {
    manager_.RemoveNotifier(&notes);
}

bool SkinWindow::Layout() {
    // Marks the whole layout as due and the whole window as dirty, so a full pass must follow.
    manager_.NeedUpdate();
    manager_.InvalidateAll();
    // Counted before pumping, so only a paint after this invalidation counts.
    const int before = window_.paints();
    // Done once a new paint has happened, no layout update is pending, and Windows has no area
    // left to repaint.
    return tarnvex::test::PumpMessagesUntil([&] {
        return window_.paints() > before && !manager_.IsUpdateNeeded() &&
               !::GetUpdateRect(window_.hwnd(), nullptr, FALSE);
    });
}

void SkinWindow::Click(int x, int y) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

std::unique_ptr<PixelSurface> SkinWindow::CaptureScreen(const wchar_t* name,
                                                        const std::function<bool(const PixelSurface&)>& shows) {
    Layout();
    ::RedrawWindow(window_.hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Same size as the client area.
    auto surface = std::make_unique<PixelSurface>(width_, height_);
    // The screen is copied again after each repaint until `shows` accepts it. The copy starts from
    // the client origin in screen coordinates.
    tarnvex::test::PumpRepaintingUntil(window_.hwnd(), [&] {
        POINT origin = {0, 0};
        ::ClientToScreen(window_.hwnd(), &origin);
        const HDC screen = ::GetDC(nullptr);
        ::BitBlt(surface->dc(), 0, 0, width_, height_, screen, origin.x, origin.y, SRCCOPY);
        ::ReleaseDC(nullptr, screen);
        surface->MakeOpaque();
        return shows(*surface);
    });
    // Saved once `shows` has accepted it or the pump has stopped waiting.
    surface->SavePng(name);
    return surface;
}

RECT SkinWindow::ChildRect(HWND child) const {
    return manager_.ScreenToClientRect(child);
}

}  // namespace toolkit_test
