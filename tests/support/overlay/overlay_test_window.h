#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/window_manager/window_impl_base.h"

namespace tarnvex::test {

// What the program's start-up gives every window: COM for the image decoders, the skin
// package with its styles, the stock controls and the drawing link. Once per process.
void PrepareTestToolkit();

// The main window as the overlay dialogs see it: 1080 x 692, a root of a known colour,
// a button under the dialog area, "overlay_root" declared as the main skin declares it,
// and Escape handed to the overlay stack before any other handling. It loads the
// program's skin package, styles and controls once per process, and initialises the
// overlay stack with itself; its destruction detaches the stack again. UI thread only.
class OverlayTestWindow : public Weft::WindowImplBase {
public:
    static constexpr int kWidth = 1080;
    static constexpr int kHeight = 692;
    static constexpr uint32_t kRootColor = 0xFF3070C0;
    // The host's button, inside the area a 580 x 420 dialog covers.
    static constexpr RECT kHostButton = {500, 330, 580, 360};

    // Controls of classes the skin names and the toolkit lacks, for the builder callback.
    using ControlFactory = std::function<Weft::CControlUI*(const wchar_t* className)>;

    // Without `overlayRoot` the skin lacks the container, as a broken main skin would.
    // `layers` is skin markup placed in the root before the overlay container, as the main
    // skin places its own layers there.
    explicit OverlayTestWindow(ControlFactory factory = nullptr, bool overlayRoot = true, std::wstring layers = {});
    ~OverlayTestWindow() override;

    // Clicks that reached the host's button.
    int hostClicks() const { return hostClicks_; }
    // Key-downs that reached the window's own handling.
    int keysReached() const { return keysReached_; }
    Weft::CControlUI* OverlayRoot() { return m_pm.FindSharedName(L"overlay_root"); }
    // The first control of that name in the overlay's dialogs, shown or not.
    Weft::CControlUI* Find(const wchar_t* name);
    // The first child of each item of the named container: the buttons of a dialog's
    // item list, in order.
    std::vector<Weft::CControlUI*> ItemButtons(const wchar_t* containerName);

    // Lays out and paints everything that is due.
    void Repaint();
    // The window's pixels now, also left as a PNG under "pixels".
    void Capture(toolkit_test::PixelSurface& surface, const wchar_t* name);
    // A press and release at the client point, as the system sends them.
    void Click(int x, int y);
    // A click at the centre of the control, laid out first.
    void ClickCentre(Weft::CControlUI* control);
    // The colour shown at the client point, child windows (a browser's) included, as 0xRRGGBB.
    uint32_t ShownPixel(int x, int y);
    // A mouse or key message posted to the child window (a browser's) under the client
    // point, as the system would post it; the point goes in lParam in the child's terms.
    void PostToChild(POINT client, UINT message, WPARAM wParam);
    // A press and release there.
    void ClickChild(POINT client);
    // A key-down of Escape through the message loop's filters, dispatched when none took it.
    void PressEscape();
    // The real cursor to the client point, and the move as the system sends it.
    void MoveMouse(int x, int y);
    // Sees every mouse move before the window's own handling, as the main window's filter does.
    void SetMouseMoveFilter(std::function<void(LPARAM lParam)> filter);
    // Sees every notification before the window's own table, as the main window's rows do.
    void SetNotifyHook(std::function<void(Weft::NotifyMessage& msg)> hook) { notifyHook_ = std::move(hook); }

    // WindowImplBase.
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    Weft::CControlUI* CreateControl(const wchar_t* className) override;
    void Notify(Weft::NotifyMessage& msg) override;

protected:
    const wchar_t* GetWindowClassName() const override { return L"TarnvexOverlayTestWindow"; }
    Weft::CWeftString GetSkinFolder() override { return L""; }
    Weft::CWeftString GetSkinFile() override;
    LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    ControlFactory factory_;
    bool overlayRoot_;
    std::wstring layers_;
    std::function<void(LPARAM lParam)> mouseMoveFilter_;
    std::function<void(Weft::NotifyMessage& msg)> notifyHook_;
    int hostClicks_ = 0;
    int keysReached_ = 0;
};

}  // namespace tarnvex::test
