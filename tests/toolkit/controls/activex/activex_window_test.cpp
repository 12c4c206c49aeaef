#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/toolkit/controls/skin_window.h"
#include "tests/toolkit/controls/test_activex/test_activex.h"
#include "toolkit/controls/activex/activex.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/control/notify.h"

namespace {

using toolkit_test::PixelSurface;

constexpr uint32_t Rgb(COLORREF colour) {
    return (static_cast<uint32_t>(GetRValue(colour)) << 16) | (static_cast<uint32_t>(GetGValue(colour)) << 8) |
           GetBValue(colour);
}
constexpr uint32_t kWindowless = Rgb(test_activex::kWindowlessColour);
constexpr uint32_t kWindowed = Rgb(test_activex::kWindowedColour);
constexpr uint32_t kWhite = 0xFFFFFF;

// A window-less control at 0,0-100,60 beside a windowed one at 100,0-200,60,
// then the rest of the row.
const wchar_t kSkin[] =
    L"<Window><VerticalLayout bkcolor=\"#FFFFFFFF\"><HorizontalLayout height=\"60\">"
    L"<ActiveX name=\"windowless\" width=\"100\" modulename=\"test_activex.dll\" "
    L"clsid=\"{5B0D7E21-8C3A-4F61-9E27-41C27A106D01}\"/>"
    L"<ActiveX name=\"windowed\" width=\"100\" modulename=\"test_activex.dll\" "
    L"clsid=\"{5B0D7E21-8C3A-4F61-9E27-41C27A106D02}\"/>"
    L"<Control name=\"rest\"/>"
    L"</HorizontalLayout></VerticalLayout></Window>";

class ActiveXWindow : public ::testing::Test {
protected:
    ActiveXWindow() : state(*TestActiveXState()) {
        state.messageCount = 0;
        state.enumeratedSelf = FALSE;
    }
    void Open() {
        window.emplace(kSkin, 300, 80);
        windowless = window->Find<Weft::CActiveXUI>(L"windowless");
        windowed = window->Find<Weft::CActiveXUI>(L"windowed");
    }
    // The messages the window-less object was given, among `of`.
    std::vector<UINT> Given(std::initializer_list<UINT> of) const {
        std::vector<UINT> given;
        for (LONG i = 0; i < state.messageCount; ++i) {
            if (std::find(of.begin(), of.end(), state.messages[i]) != of.end()) given.push_back(state.messages[i]);
        }
        return given;
    }
    RECT ChildRect() const { return window->ChildRect(windowed->GetNativeWindow()); }
    // The screen once the colour at a point is `rgb`.
    std::unique_ptr<PixelSurface> Showing(const wchar_t* png, int x, int y, uint32_t rgb) {
        return window->CaptureScreen(png,
                                     [&](const PixelSurface& surface) { return (surface.At(x, y) & kWhite) == rgb; });
    }
    void Mouse(UINT message, int x, int y, WPARAM keys = 0) { window->Send(message, keys, MAKELPARAM(x, y)); }

    test_activex::State& state;
    std::optional<toolkit_test::SkinWindow> window;
    Weft::CActiveXUI* windowless = nullptr;
    Weft::CActiveXUI* windowed = nullptr;
};

TEST_F(ActiveXWindow, ObjectsAreMadeAtTheFirstPlacementOrAtOnceWithoutDelay) {
    ASSERT_EQ(state.liveObjects, 0);
    Open();
    EXPECT_EQ(state.liveObjects, 2);
    const std::vector<std::string> shows = {"showactivex:windowless", "showactivex:windowed"};
    EXPECT_EQ(window->notes.lines, shows);
    EXPECT_TRUE(state.enumeratedSelf);
    {
        // Controls outside any window.
        Weft::CActiveXUI delayed;
        delayed.ApplyAttributeList(L"modulename=\"test_activex.dll\" clsid=\"{5B0D7E21-8C3A-4F61-9E27-41C27A106D01}\"");
        void* object = nullptr;
        EXPECT_EQ(delayed.QueryControl(IID_IOleObject, &object), E_PENDING);
        EXPECT_EQ(state.liveObjects, 2);
        // Switching the delay off makes it now.
        delayed.SetDelayCreate(false);
        EXPECT_EQ(state.liveObjects, 3);
        Weft::CActiveXUI immediate;
        immediate.ApplyAttributeList(
            L"modulename=\"test_activex.dll\" delaycreate=\"false\" "
            L"clsid=\"{5B0D7E21-8C3A-4F61-9E27-41C27A106D01}\"");
        EXPECT_EQ(state.liveObjects, 4);
        EXPECT_FALSE(immediate.CreateControl(L"{00000000-0000-0000-0000-000000000000}"));
        EXPECT_FALSE(immediate.CreateControl(L"no.such.progid"));
        EXPECT_EQ(state.liveObjects, 4);
    }
    EXPECT_EQ(state.liveObjects, 2);
}

TEST_F(ActiveXWindow, AWindowlessObjectPaintsAndHearsMouseOnlyInItsHitArea) {
    Open();
    const auto shown = Showing(L"activex_windowless", 20, 30, kWindowless);
    EXPECT_EQ(shown->At(20, 30) & kWhite, kWindowless);
    EXPECT_EQ(shown->At(80, 30) & kWhite, kWindowless);
    EXPECT_EQ(shown->At(250, 30) & kWhite, kWhite);
    // The right half is outside the object's hit area.
    Mouse(WM_MOUSEMOVE, 80, 30);
    Mouse(WM_LBUTTONDOWN, 80, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 80, 30);
    EXPECT_TRUE(Given({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
    window->manager().SetFocus(nullptr, false);
    Mouse(WM_MOUSEMOVE, 20, 30);
    Mouse(WM_LBUTTONDOWN, 20, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 30);
    EXPECT_EQ(Given({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_TRUE(windowless->IsFocused());
    // A hidden or disabled-mouse control's object hears nothing.
    state.messageCount = 0;
    windowless->SetMouseEnabled(false);
    Mouse(WM_LBUTTONDOWN, 20, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 30);
    EXPECT_TRUE(Given({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
    windowless->SetVisible(false);
    // The windowed one takes its place.
    const auto hidden = Showing(L"activex_windowless_hidden", 20, 30, kWindowed);
    EXPECT_EQ(hidden->At(20, 30) & kWhite, kWindowed);
    EXPECT_EQ(hidden->At(150, 30) & kWhite, kWhite);
}

TEST_F(ActiveXWindow, KeysReachAWindowlessObjectOnlyWhileItsControlHasFocus) {
    Open();
    // The first layout gave the first tab stop the focus.
    window->manager().SetFocus(nullptr, false);
    window->Send(WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(Given({WM_KEYDOWN}).empty());
    Mouse(WM_LBUTTONDOWN, 20, 30, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 20, 30);
    window->Send(WM_KEYDOWN, 'A', 0);
    window->Send(WM_CHAR, 'a', 0);
    EXPECT_EQ(Given({WM_KEYDOWN, WM_CHAR}), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
    window->manager().SetFocus(nullptr, false);
    state.messageCount = 0;
    window->Send(WM_KEYDOWN, 'B', 0);
    EXPECT_TRUE(Given({WM_KEYDOWN}).empty());
}

TEST_F(ActiveXWindow, AWindowedObjectsChildWindowFollowsTheControl) {
    Open();
    const HWND host = windowed->GetNativeWindow();
    ASSERT_NE(host, nullptr);
    wchar_t className[64] = {};
    ::GetClassNameW(host, className, 64);
    EXPECT_STREQ(className, L"ActiveXWnd");
    EXPECT_EQ(::GetParent(host), window->hwnd());
    RECT rect = ChildRect();
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.right, 200);
    auto shown = Showing(L"activex_windowed", 150, 30, kWindowed);
    EXPECT_EQ(shown->At(150, 30) & kWhite, kWindowed);
    // The window-less one grows: the windowed one moves right.
    windowless->SetFixedWidthRaw(150);
    shown = Showing(L"activex_windowed_moved", 225, 30, kWindowed);
    rect = ChildRect();
    EXPECT_EQ(rect.left, 150);
    EXPECT_EQ(rect.right, 250);
    EXPECT_EQ(shown->At(225, 30) & kWhite, kWindowed);
    EXPECT_EQ(shown->At(120, 30) & kWhite, kWindowless);
    windowed->SetVisible(false);
    EXPECT_FALSE(::IsWindowVisible(host));
    windowed->SetVisible(true);
    EXPECT_TRUE(::IsWindowVisible(host));
}

TEST_F(ActiveXWindow, EveryReferenceComesBackAtReleaseAndRecreation) {
    Open();
    EXPECT_EQ(state.liveObjects, 2);
    // The windowed object let go of the frame it was handed: nobody else held it.
    EXPECT_EQ(state.lastFrameRelease, 0);
    // A new class replaces the object at the next placement.
    windowless->SetAttribute(L"clsid", L"{5B0D7E21-8C3A-4F61-9E27-41C27A106D02}");
    windowless->NeedUpdate();
    window->Layout();
    EXPECT_EQ(state.liveObjects, 2);
    EXPECT_EQ(state.lastClientSiteRelease, 1);
    ASSERT_NE(windowless->GetNativeWindow(), nullptr);
    EXPECT_EQ(window->manager().GetNativeWindowCount(), 2);
    window.reset();
    EXPECT_EQ(state.liveObjects, 0);
    EXPECT_EQ(state.objectReferences, 0);
    EXPECT_EQ(state.heldContainerReferences, 0);
    EXPECT_EQ(state.runningLocks, 0);
    // The control's own reference was the last one left on its site.
    EXPECT_EQ(state.lastClientSiteRelease, 1);
}

}  // namespace
