/*
 * Tests how a window manager reads window attributes: DPI scaling of sizes, name case rules,
 * attribute lists and custom attributes, colours, short number lists, round corners, per-class
 * default attribute lists and caption-excluded classes. Each test gets a fixture holding a
 * main-thread scope, a manager and a test window bound to that manager. ScopedScale changes
 * process-wide scaling state, so it restores the saved state when the test ends to keep later
 * tests unaffected.
 */
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_window.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

// Process-wide scaling for one test, put back afterwards.
class ScopedScale {
public:
    // The current scaling state is captured in the initializers, before the body changes it, so
    // the destructor can put it back.
    explicit ScopedScale(float scale) : on_(Weft::IsDpiScaling()), scale_(Weft::GetDpiScale()) {
        Weft::SetDpiScaling(true);
        Weft::SetDpiScale(scale);
    }
    ~ScopedScale() {
        Weft::SetDpiScaling(on_);
        Weft::SetDpiScale(scale_);
    }
    ScopedScale(const ScopedScale&) = delete;
    ScopedScale& operator=(const ScopedScale&) = delete;

private:
    bool on_;
    float scale_;
};

std::wstring Custom(Weft::CWindowManagerUI& manager, const wchar_t* name) {
    const Weft::CWeftString* value = manager.GetWindowCustomAttribute(name);
    return value != nullptr ? std::wstring(value->GetData()) : L"<none>";
}

class WindowAttributes : public ::testing::Test {
protected:
    // Members are built in declaration order, so manager exists before window is given it;
    // declaring window above manager would hand it an unbuilt manager.
    WindowAttributes() : window(manager, false) {}

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    toolkit_test::TestWindow window;
};

// At scale 1.5: 800x600 gives 1200x900, a caption bottom of 30 gives 45, and min 101,50 gives
// 151,75 (151.5 is expected to come out as 151). The size box stays 4,5,6,7.
TEST_F(WindowAttributes, SizesAndCaptionScaleWhileTheSizeBoxNeverDoes) {
    ScopedScale scale(1.5f);
    manager.SetWindowAttribute(L"size", L"800,600");
    manager.SetWindowAttribute(L"sizebox", L"4,5,6,7");
    manager.SetWindowAttribute(L"caption", L"0,0,0,30");
    manager.SetWindowAttribute(L"mininfo", L"101,50");
    manager.SetWindowAttribute(L"maxinfo", L"1000,700");
    EXPECT_EQ(manager.GetInitSize().cx, 1200);
    EXPECT_EQ(manager.GetInitSize().cy, 900);
    const RECT sizeBox = manager.GetSizeBox();
    EXPECT_EQ(sizeBox.left, 4);
    EXPECT_EQ(sizeBox.top, 5);
    EXPECT_EQ(sizeBox.right, 6);
    EXPECT_EQ(sizeBox.bottom, 7);
    EXPECT_EQ(manager.GetCaptionRect().bottom, 45);
    EXPECT_EQ(manager.GetMinInfo().cx, 151);
    EXPECT_EQ(manager.GetMinInfo().cy, 75);
    EXPECT_EQ(manager.GetMaxInfo().cx, 1500);
    EXPECT_EQ(manager.GetMaxInfo().cy, 1050);
}

// In these cases, "SIZE" acts on the size while "NoActivate" does not act and is kept as a custom
// value. Only the value "TRUE" sets no-activate, "yes" does not, and an empty title is not stored.
// A fresh manager per case keeps the cases apart.
TEST_F(WindowAttributes, NamesByTheirCaseRules) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool noActivate;
        int initWidth;
        const wchar_t* custom;
    } cases[] = {
        {L"SIZE", L"320,240", false, 320, L"<none>"}, {L"NoActivate", L"true", false, 0, L"true"},
        {L"noactivate", L"TRUE", true, 0, L"<none>"}, {L"noactivate", L"yes", false, 0, L"<none>"},
        {L"LayeredOpacity", L"10", false, 0, L"10"},  {L"title", L"", false, 0, L"<none>"},
    };
    for (const Case& c : cases) {
        Weft::CWindowManagerUI fresh;
        toolkit_test::TestWindow freshWindow(fresh, false);
        fresh.SetWindowAttribute(c.name, c.value);
        EXPECT_EQ(fresh.IsNoActivate(), c.noActivate) << c.name;
        EXPECT_EQ(fresh.GetInitSize().cx, c.initWidth) << c.name;
        EXPECT_EQ(Custom(fresh, c.name), c.custom) << c.name;
    }
}

// " caption" keeps its leading space, so the caption rectangle is untouched and the value is
// stored under " caption". A later list giving that name again leaves the first value.
TEST_F(WindowAttributes, ListsCustomValuesAndColours) {
    // Two spaces: the second starts the next name, which keeps its space.
    manager.ApplyWindowAttributeList(L"size=\"10,20\"  caption=\"0,0,0,5\"");
    EXPECT_EQ(manager.GetInitSize().cy, 20);
    EXPECT_EQ(manager.GetCaptionRect().bottom, 0);
    EXPECT_EQ(Custom(manager, L" caption"), L"0,0,0,5");
    manager.ApplyWindowAttributeList(L"x=\"1\"  caption=\"second\"");
    EXPECT_EQ(Custom(manager, L" caption"), L"0,0,0,5");
    // A malformed pair ends the list; what came before stays.
    manager.ApplyWindowAttributeList(L"y=\"1\" broken z=\"2\"");
    EXPECT_EQ(Custom(manager, L"y"), L"1");
    EXPECT_EQ(Custom(manager, L"z"), L"<none>");

    // A colour is read as ARGB hex, with or without a leading '#'.
    manager.SetWindowAttribute(L"LinkHoverFontColor", L"#FF00FF00");
    manager.SetWindowAttribute(L"disabledfontcolor", L"FF808080");
    EXPECT_EQ(manager.GetLinkHoverFontColor(), 0xFF00FF00u);
    EXPECT_EQ(manager.GetDisabledFontColor(), 0xFF808080u);
    EXPECT_TRUE(manager.RemoveWindowCustomAttribute(L"y"));
    EXPECT_FALSE(manager.RemoveWindowCustomAttribute(L"y"));
}

// A missing number leaves its field at 0: "800" sets cx only, and "4," sets left only.
TEST_F(WindowAttributes, ShortNumberListsStopAtTheEndOfTheText) {
    manager.SetWindowAttribute(L"size", L"800");
    manager.SetWindowAttribute(L"sizebox", L"4,");
    EXPECT_EQ(manager.GetInitSize().cx, 800);
    EXPECT_EQ(manager.GetInitSize().cy, 0);
    EXPECT_EQ(manager.GetSizeBox().left, 4);
    EXPECT_EQ(manager.GetSizeBox().bottom, 0);
}

// While system round corners are on, roundcorner has no effect; once they are off, it takes
// effect.
TEST_F(WindowAttributes, RoundCornerIsIgnoredUnderSystemRoundCorners) {
    manager.SetSystemRoundCorner(true);
    manager.SetWindowAttribute(L"roundcorner", L"6,6");
    EXPECT_EQ(manager.GetRoundCorner().cx, 0);
    manager.SetSystemRoundCorner(false);
    manager.SetWindowAttribute(L"roundcorner", L"6,7");
    EXPECT_EQ(manager.GetRoundCorner().cy, 7);
}

// Lookup matches the class name's exact case. A window-only list is seen just by its own manager,
// and it takes precedence over a shared one there. Adding again for the same class replaces the
// list.
TEST_F(WindowAttributes, DefaultListsByClassAsWrittenWindowBeforeShared) {
    Weft::CWindowManagerUI other;
    toolkit_test::TestWindow otherWindow(other, false);
    manager.AddDefaultAttributeList(L"Button", L"bkcolor=\"#FF000000\"", false);
    manager.AddDefaultAttributeList(L"Label", L"shared=\"1\"", true);
    EXPECT_STREQ(manager.GetDefaultAttributeList(L"Button"), L"bkcolor=\"#FF000000\"");
    EXPECT_EQ(manager.GetDefaultAttributeList(L"button"), nullptr);
    EXPECT_EQ(other.GetDefaultAttributeList(L"Button"), nullptr);
    EXPECT_STREQ(other.GetDefaultAttributeList(L"Label"), L"shared=\"1\"");
    manager.AddDefaultAttributeList(L"Label", L"own=\"1\"", false);
    EXPECT_STREQ(manager.GetDefaultAttributeList(L"Label"), L"own=\"1\"");
    manager.AddDefaultAttributeList(L"Button", L"second=\"1\"", false);
    EXPECT_STREQ(manager.GetDefaultAttributeList(L"Button"), L"second=\"1\"");

    // With force-shared on, a window-only add on `other` is shared and becomes visible to
    // `manager`. Removing it a second time reports false.
    other.SetForceShared(true);
    other.AddDefaultAttributeList(L"Edit", L"forced=\"1\"", false);
    EXPECT_STREQ(manager.GetDefaultAttributeList(L"Edit"), L"forced=\"1\"");
    EXPECT_TRUE(manager.RemoveDefaultAttributeList(L"Edit", true));
    EXPECT_FALSE(manager.RemoveDefaultAttributeList(L"Edit", true));
    manager.RemoveAllDefaultAttributeLists(true);
    EXPECT_EQ(other.GetDefaultAttributeList(L"Label"), nullptr);
}

// Button, option and TEXT are expected to be excluded without being listed. Entries are trimmed of
// spaces, and empty entries match nothing.
TEST_F(WindowAttributes, CaptionExcludedClasses) {
    manager.SetWindowAttribute(L"excludecontrol", L" CLabelUI ,uTile,Progress,,CUI,U");
    struct Case {
        const wchar_t* className;
        bool excluded;
    } cases[] = {
        {L"Button", true},   {L"option", true},     {L"TEXT", true},     {L"Label", true}, {L"tile", true},
        {L"progress", true}, {L"Container", false}, {L"LabelUI", false}, {L"", false},     {L"VerticalLayout", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.IsCaptionExcluded(c.className), c.excluded) << c.className;
    // Clearing the list with nullptr leaves Label no longer excluded.
    manager.SetExcludeControl(nullptr);
    EXPECT_FALSE(manager.IsCaptionExcluded(L"Label"));
}

}  // namespace
