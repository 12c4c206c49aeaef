#include "tests/support/overlay/overlay_test_window.h"

#include <objbase.h>

#include "tests/support/message_pump.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/skin/skin_loading.h"
#include "toolkit/core/skin/skin_resources.h"
#include "toolkit/core/skin/style_sheet.h"
#include "toolkit/render/canvas/canvas_link_install.h"
#include "window_base/overlay_dialog_manager.h"

namespace tarnvex::test {

void PrepareTestToolkit() {
    static const bool prepared = [] {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        Weft::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        Weft::LoadSkinArchiveResource(Weft::kSkinArchiveResourceId, L"multi_language.tsv");
        Weft::LoadStyleSheet(L"style.xml");
        Weft::RegisterStockControls();
        Weft::InstallCanvasLink();
        return true;
    }();
    (void)prepared;
}

OverlayTestWindow::OverlayTestWindow(ControlFactory factory, bool overlayRoot, std::wstring layers)
    : factory_(std::move(factory)), overlayRoot_(overlayRoot), layers_(std::move(layers)) {
    PrepareTestToolkit();
    // Far from the window, so the system's own mouse messages stay out.
    ::SetCursorPos(1270, 790);
    CreateDefault(nullptr, L"OverlayTestWindow", WS_POPUP | WS_VISIBLE, 0);
    ShowWindow(true, true);
    OverlayDialogManager::GetInstance().Init(&m_pm, this);
    Repaint();
}

OverlayTestWindow::~OverlayTestWindow() {
    // As the main window's teardown: the stack lets go before the controls do.
    OverlayDialogManager::GetInstance().Init(nullptr, nullptr);
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
}

Weft::CWeftString OverlayTestWindow::GetSkinFile() {
    std::wstring skin =
        L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        L"<Window size=\"1080,692\">"
        L"<VerticalLayout name=\"rootLayout\" bkcolor=\"#FF3070C0\">"
        L"<Button name=\"host_button\" float=\"true\" pos=\"500,330,580,360\" bkcolor=\"#FFE0E000\" />";
    skin += layers_;
    if (overlayRoot_) {
        skin +=
            L"<VerticalLayout name=\"overlay_root\" float=\"true\" pos=\"0,0,1080,692\" bkcolor=\"#40000000\" "
            L"bkblurradius=\"3\" visible=\"false\" mouse=\"true\" />";
    }
    skin += L"</VerticalLayout></Window>";
    return skin.c_str();
}

void OverlayTestWindow::Repaint() {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    PumpMessagesUntil([&] { return !m_pm.IsUpdateNeeded() && !::GetUpdateRect(m_hWnd, nullptr, FALSE); });
}

void OverlayTestWindow::Capture(toolkit_test::PixelSurface& surface, const wchar_t* name) {
    Repaint();
    const HDC dc = ::GetDC(m_hWnd);
    ::BitBlt(surface.dc(), 0, 0, surface.width(), surface.height(), dc, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWnd, dc);
    ::GdiFlush();
    surface.SavePng(name);
}

void OverlayTestWindow::Click(int x, int y) {
    ::SendMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    // The click's notification and the closed dialog's clean-up wait for the cleanup message.
    PumpMessagesFor(std::chrono::milliseconds(0));
}

uint32_t OverlayTestWindow::ShownPixel(int x, int y) {
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const HDC dc = ::GetDC(m_hWnd);
    const COLORREF colour = ::GetPixel(dc, x, y);
    ::ReleaseDC(m_hWnd, dc);
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

void OverlayTestWindow::PostToChild(POINT client, UINT message, WPARAM wParam) {
    const HWND child = ::ChildWindowFromPointEx(m_hWnd, client, CWP_SKIPINVISIBLE);
    if (child == nullptr || child == m_hWnd) return;
    ::MapWindowPoints(m_hWnd, child, &client, 1);
    ::PostMessageW(child, message, wParam, MAKELPARAM(client.x, client.y));
}

void OverlayTestWindow::ClickChild(POINT client) {
    PostToChild(client, WM_LBUTTONDOWN, MK_LBUTTON);
    PostToChild(client, WM_LBUTTONUP, 0);
}

Weft::CControlUI* OverlayTestWindow::Find(const wchar_t* name) {
    return m_pm.FindSubControlByName(OverlayRoot(), name);
}

std::vector<Weft::CControlUI*> OverlayTestWindow::ItemButtons(const wchar_t* containerName) {
    std::vector<Weft::CControlUI*> buttons;
    auto* box = static_cast<Weft::IContainerUI*>(Find(containerName)->QueryInterfaceByName(L"IContainer"));
    for (int i = 0; box != nullptr && i < box->GetCount(); ++i) {
        auto* item = static_cast<Weft::IContainerUI*>(box->GetItemAtIndex(i)->QueryInterfaceByName(L"IContainer"));
        if (item != nullptr && item->GetCount() > 0) buttons.push_back(item->GetItemAtIndex(0));
    }
    return buttons;
}

void OverlayTestWindow::ClickCentre(Weft::CControlUI* control) {
    Repaint();
    const RECT pos = control->GetPos();
    Click((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2);
}

void OverlayTestWindow::PressEscape() {
    MSG msg = {};
    msg.hwnd = m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    msg.lParam = 1;
    if (!Weft::CWindowManagerUI::TranslateMessage(&msg)) ::DispatchMessageW(&msg);
    PumpMessagesFor(std::chrono::milliseconds(0));
}

void OverlayTestWindow::SetMouseMoveFilter(std::function<void(LPARAM lParam)> filter) {
    // Sent messages reach the window's filters, not its pre-translation ones.
    if (!mouseMoveFilter_) m_pm.AddMessageFilter(this);
    mouseMoveFilter_ = std::move(filter);
}

void OverlayTestWindow::MoveMouse(int x, int y) {
    POINT screen = {x, y};
    ::ClientToScreen(m_hWnd, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PumpMessagesFor(std::chrono::milliseconds(0));
}

LRESULT OverlayTestWindow::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (message == WM_MOUSEMOVE && mouseMoveFilter_) mouseMoveFilter_(lParam);
    // The main window's filter: Escape belongs to the overlay stack, open or not.
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        OverlayDialogManager::GetInstance().HandleEscape();
        handled = true;
        return 0;
    }
    return WindowImplBase::MessageHandler(message, wParam, lParam, handled);
}

Weft::CControlUI* OverlayTestWindow::CreateControl(const wchar_t* className) {
    return factory_ ? factory_(className) : nullptr;
}

void OverlayTestWindow::Notify(Weft::NotifyMessage& msg) {
    if (msg.sType == L"click" && msg.pSender != nullptr && msg.pSender->GetName() == L"host_button") ++hostClicks_;
    if (notifyHook_) notifyHook_(msg);
    WindowImplBase::Notify(msg);
}

LRESULT OverlayTestWindow::OnKeyDown(UINT, WPARAM, LPARAM, bool& handled) {
    ++keysReached_;
    handled = false;
    return 0;
}

}  // namespace tarnvex::test
