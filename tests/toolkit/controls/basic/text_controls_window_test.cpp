/*
 * Tests the basic controls (button, grouped and ungrouped options, check box, progress bar,
 * slider, label and text) inside a real shown window. Each test drives them with mouse messages
 * and checks the notifications, control state and captured pixels that result. The fixture builds
 * a white root container that holds each control at its "pos", attaches it to the manager,
 * registers a NotifyLog and paints once. Tests that add controls later use Add and then Repaint or
 * Capture, so the new control is laid out before it is checked. Send calls the window procedure
 * synchronously, and the tests read the log as soon as it returns. Pixel checks mask off alpha and
 * compare against the colours given in the attributes.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/test_container.h"
#include "tests/toolkit/core/test_window.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "tests/toolkit/render/prefix_fonts.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/basic/progress.h"
#include "toolkit/controls/basic/slider.h"
#include "toolkit/controls/basic/text.h"
#include "toolkit/controls/control_state.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using toolkit_test::G;
using toolkit_test::PixelSurface;

// Client size of the test window, and also the size of every PixelSurface, because Capture copies
// exactly this rectangle.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Keeps the low byte of each wide unit, so only ASCII text comes through unchanged; that covers
// the types and names logged here. A null pointer gives an empty string.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text != nullptr && *text != L'\0'; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Lines "type:sender" of every notification but the window's own.
struct NotifyLog : Weft::INotifyUI {
    // Each notification that passes the filter becomes one line, in arrival order, so tests can
    // compare whole sequences with one EXPECT_EQ. The four skipped types come from the window
    // itself rather than from a control.
    void Notify(Weft::NotifyMessage& msg) override {
        for (const wchar_t* own : {L"windowinit", L"timer", L"setfocus", L"killfocus"}) {
            if (msg.sType == own) return;
        }
        // Every logged notification is expected to carry a sender; its name is the part after the
        // colon, e.g. "click:button".
        lines.push_back(Narrow(msg.sType) + ":" + Narrow(msg.pSender->GetName()));
        // Link notifications also record their wParam in a set, so a link hit many times is
        // counted once.
        if (msg.sType == L"link") links.insert(msg.wParam);
    }
    // Cleared by tests between steps; the fixture itself never clears it.
    std::vector<std::string> lines;
    // Unlike lines, never cleared, so it collects the link indices from every click in a test.
    std::set<WPARAM> links;
};

// A shown window whose white root holds the controls at their "pos".
class TextControlsWindow : public ::testing::Test {
protected:
    // The font is set before any control exists, and Repaint runs last, so each test starts with
    // every control laid out at its pos and painted once.
    TextControlsWindow() {
        Weft::InstallCanvasLink();
        manager.SetDefaultFont(toolkit_test::kPrefixLatinFace, 16, false, false, false, false);
        // Far from the window, so the system's own mouse messages stay out.
        ::SetCursorPos(1270, 790);
        // The root is filled and populated before AttachDialog hands it to the manager.
        root = new toolkit_test::TestContainer;
        // A white root lets pixel tests read 0xFFFFFF wherever no control paints.
        root->SetBkColor(0xFFFFFFFF);
        // Normal, hot and pushed get distinct pure colours, so the single pixel at (50,25) tells
        // the three states apart.
        button = Add<Weft::CButtonUI>(
            L"name=\"button\" pos=\"10,10,90,40\" bkcolor=\"#FFFF0000\" "
            L"hotbkcolor=\"#FF00FF00\" pushbkcolor=\"#FF0000FF\"");
        // g1 and g2 share the group "pair", and g1 starts selected. Both paint cyan only when
        // selected, so an unselected one shows the white root.
        grouped1 = Add<Weft::COptionUI>(
            L"name=\"g1\" pos=\"100,10,140,40\" group=\"pair\" selected=\"true\" "
            L"selectedbkcolor=\"#FF00FFFF\"");
        grouped2 = Add<Weft::COptionUI>(
            L"name=\"g2\" pos=\"150,10,190,40\" group=\"pair\" "
            L"selectedbkcolor=\"#FF00FFFF\"");
        // Having no group, this check box toggles on every click.
        single = Add<Weft::CCheckBoxUI>(L"name=\"single\" pos=\"200,10,240,40\" selectedbkcolor=\"#FF00FFFF\"");
        // 200 pixels wide at value 25; PaintShowsStatesFillThumbAndText expects the fill to cover
        // x 10 to 59, that is 50 pixels, and to stop at x 60.
        progress = Add<Weft::CProgressUI>(
            L"name=\"progress\" pos=\"10,60,210,72\" value=\"25\" "
            L"forecolor=\"#FFFF00FF\"");
        // Starts at value 0, so the thumb sits at the left end, x 10 to 19.
        slider = Add<Weft::CSliderUI>(L"name=\"slider\" pos=\"10,90,120,110\" thumbcolor=\"#FF000080\"");
        // Centred text in a 100 by 30 box; the paint test checks that no ink falls outside it.
        label = Add<Weft::CLabelUI>(
            L"name=\"label\" pos=\"10,130,110,160\" text=\"WWWW\" textcolor=\"#FF000000\" "
            L"align=\"center\"");
        // Attaching comes after the root is complete, so the manager sees every control from the
        // start.
        manager.AttachDialog(root);
        manager.AddNotifier(&log);
        Repaint();
    }
    // log is declared after manager and window, so it is destroyed before them; removing it here
    // keeps the manager from holding a pointer to a destroyed log.
    ~TextControlsWindow() override { manager.RemoveNotifier(&log); }

    // Applies the attributes before the control joins root, so it enters with its pos and colours
    // already set. The returned raw pointer is for the test to use.
    template <typename Control>
    Control* Add(const wchar_t* attributes) {
        auto* control = new Control;
        control->ApplyAttributeList(attributes);
        root->Add(control);
        return control;
    }
    // Lets the window lay out and paint everything that is invalid.
    void Repaint() {
        ::InvalidateRect(window.hwnd(), nullptr, FALSE);
        // Only paints counted after the invalidation can end the wait.
        const int before = window.paints();
        // Waits on three conditions together: at least one new paint, no layout still pending in
        // the manager, and no region left to update. A paint counter alone could be satisfied by a
        // paint that ran before a layout invalidated the window again.
        tarnvex::test::PumpMessagesUntil([&] {
            return window.paints() > before && !manager.IsUpdateNeeded() &&
                   !::GetUpdateRect(window.hwnd(), nullptr, FALSE);
        });
    }
    // Coordinates are client coordinates. wParam reports the left button as down for every message
    // except the button-up, so moves are seen as drags.
    void Send(UINT message, int x, int y) {
        ::SendMessageW(window.hwnd(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
        // Only moves start leave tracking, so the other messages need no cleanup.
        if (message != WM_MOUSEMOVE) return;
        // The move asked Wine for a leave report, which Wine gives by the real pointer, elsewhere
        // on this shared display: it would end the hover and a press whenever messages are next
        // taken. Taken back.
        TRACKMOUSEEVENT cancel = {sizeof(cancel), TME_CANCEL | TME_LEAVE | TME_HOVER, window.hwnd(), 0};
        ::TrackMouseEvent(&cancel);
        // Drains any WM_MOUSELEAVE already queued before the cancel took effect, so none is left
        // to end the hover later.
        MSG dropped;
        while (::PeekMessageW(&dropped, window.hwnd(), WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE)) {
        }
    }
    // Press and release at the same point, the sequence that yields one "click" on a button.
    void Click(int x, int y) {
        Send(WM_LBUTTONDOWN, x, y);
        Send(WM_LBUTTONUP, x, y);
    }
    // The window's pixels now, also left as a PNG.
    void Capture(PixelSurface& surface, const wchar_t* name) {
        // Repaint first, so the picture reflects state changed by the messages just sent.
        Repaint();
        const HDC dc = ::GetDC(window.hwnd());
        ::BitBlt(surface.dc(), 0, 0, kWidth, kHeight, dc, 0, 0, SRCCOPY);
        ::ReleaseDC(window.hwnd(), dc);
        ::GdiFlush();
        surface.SavePng(name);
    }
    // Drops the alpha byte, e.g. 0xFFFF0000 becomes 0xFF0000.
    static uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

    // Declared first, so it is constructed before, and destroyed after, the manager and the
    // window.
    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
    // Needs manager already constructed, which the declaration order above guarantees.
    toolkit_test::TestWindow window{manager, true, kWidth, kHeight};
    NotifyLog log;
    toolkit_test::TestContainer* root = nullptr;
    Weft::CButtonUI* button = nullptr;
    Weft::COptionUI* grouped1 = nullptr;
    Weft::COptionUI* grouped2 = nullptr;
    Weft::CCheckBoxUI* single = nullptr;
    Weft::CProgressUI* progress = nullptr;
    Weft::CSliderUI* slider = nullptr;
    Weft::CLabelUI* label = nullptr;
};

// The cases run in order in one window and share state; only the log is cleared between them. Each
// sequence ends with the button released.
TEST_F(TextControlsWindow, TheReleaseOverTheButtonDecidesTheClick) {
    struct Case {
        const char* what;
        std::vector<std::pair<UINT, POINT>> messages;
        std::vector<std::string> expected;
    } cases[] = {
        {"press and release", {{WM_LBUTTONDOWN, {20, 20}}, {WM_LBUTTONUP, {20, 20}}}, {"click:button"}},
        {"release outside", {{WM_LBUTTONDOWN, {20, 20}}, {WM_LBUTTONUP, {200, 150}}}, {}},
        {"back inside before the release",
         {{WM_LBUTTONDOWN, {20, 20}}, {WM_MOUSEMOVE, {200, 150}}, {WM_MOUSEMOVE, {30, 20}}, {WM_LBUTTONUP, {30, 20}}},
         {"click:button"}},
        {"double click",
         {{WM_LBUTTONDOWN, {20, 20}}, {WM_LBUTTONUP, {20, 20}}, {WM_LBUTTONDBLCLK, {20, 20}}, {WM_LBUTTONUP, {20, 20}}},
         {"click:button", "click:button"}},
    };
    // Case two releases at (200,150), inside the label, so the press alone gives no click. Case
    // three leaves the button and comes back before the release, and still clicks. Together they
    // show that the release point decides the click.
    for (const Case& c : cases) {
        log.lines.clear();
        // The double-click message acts as a second press, which is why case four logs two clicks.
        for (const auto& [message, point] : c.messages)
            Send(message, point.x, point.y);
        EXPECT_EQ(log.lines, c.expected) << c.what;
    }
}

// (160,20) lies inside g2 (x 150 to 190), and (210,20) inside the check box (x 200 to 240).
TEST_F(TextControlsWindow, ASelectedGroupedOptionOnlyClicksAnUngroupedOneToggles) {
    // The member that loses the selection says nothing.
    Click(160, 20);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"click:g2", "selectchanged:g2"}));
    EXPECT_TRUE(grouped2->IsSelected());
    EXPECT_FALSE(grouped1->IsSelected());
    log.lines.clear();
    // A second click on the already selected g2 notifies only the click and leaves the selection
    // as it is.
    Click(160, 20);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"click:g2"}));
    EXPECT_TRUE(grouped2->IsSelected());
    log.lines.clear();
    // Two clicks on the ungrouped box toggle it on and then off, each with its own selectchanged,
    // so it ends unchecked.
    Click(210, 20);
    Click(210, 20);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"click:single", "selectchanged:single", "click:single",
                                                   "selectchanged:single"}));
    EXPECT_FALSE(single->GetCheck());
}

TEST_F(TextControlsWindow, AnOptionLeftForTheCleanUpLeavesItsGroup) {
    // g2 leaves root and is handed to delayed cleanup; the group must shrink to one member right
    // away, before the pump runs the cleanup.
    root->Remove(grouped2, true);
    manager.AddDelayedCleanup(grouped2);
    ASSERT_NE(manager.GetOptionGroup(L"pair"), nullptr);
    EXPECT_EQ(manager.GetOptionGroup(L"pair")->GetSize(), 1);
    // Lets the delayed cleanup run.
    toolkit_test::TestWindow::Pump();
    // Selecting walks the group, which holds no deleted member.
    grouped1->Selected(false, false);
    grouped1->Selected(true, true);
    EXPECT_TRUE(grouped1->IsSelected());
}

TEST_F(TextControlsWindow, ASliderFollowsThePressAndTheWheel) {
    // 110 wide with a 10-pixel thumb: left + 55 is the middle of 0..100.
    Send(WM_LBUTTONDOWN, 10 + 55, 100);
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_TRUE(log.lines.empty());
    Send(WM_LBUTTONUP, 10 + 55, 100);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"valuechanged:slider"}));
    log.lines.clear();
    // At the top of the range, a wheel step toward higher values cannot raise it.
    slider->SetValue(100);
    // WM_MOUSEWHEEL carries screen coordinates, hence ClientToScreen; (30,100) lies on the slider.
    POINT screen = {30, 100};
    ::ClientToScreen(window.hwnd(), &screen);
    ::SendMessageW(window.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    // The value stays clamped at 100, yet valuechanged is still sent.
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"valuechanged:slider"}));
}

TEST_F(TextControlsWindow, PaintShowsStatesFillThumbAndText) {
    PixelSurface normal(kWidth, kHeight);
    // Sample points: (50,25) is in the button, (120,25) in g1, (170,25) in g2, row 66 crosses the
    // progress bar, and row 100 crosses the slider.
    Capture(normal, L"text_controls_normal");
    // The move makes the button hot for the next capture.
    Send(WM_MOUSEMOVE, 20, 20);
    PixelSurface hot(kWidth, kHeight);
    Capture(hot, L"text_controls_hot");
    // A window of another program taking the activation ends the mouse capture, and a test
    // beside this one moving the shared pointer sends the captured window a move away from the
    // button: either ends the pressed state. The press is made again until it outlasts the picture.
    PixelSurface pushed(kWidth, kHeight);
    // At most five tries. held is read right after the capture, so a true value means the pushed
    // picture was taken while the press lasted.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Send(WM_LBUTTONDOWN, 20, 20);
        Capture(pushed, L"text_controls_pushed");
        const bool held = ::GetCapture() == window.hwnd() && (button->GetButtonState() & Weft::kStatePushed) != 0;
        Send(WM_LBUTTONUP, 20, 20);
        if (held) break;
        ::SetCursorPos(1270, 790);
    }

    EXPECT_EQ(Rgb(normal.At(50, 25)), 0xFF0000u) << "button normal";
    EXPECT_EQ(Rgb(hot.At(50, 25)), 0x00FF00u) << "button hot";
    EXPECT_EQ(Rgb(pushed.At(50, 25)), 0x0000FFu) << "button pushed";
    EXPECT_EQ(Rgb(normal.At(120, 25)), 0x00FFFFu) << "selected option";
    EXPECT_EQ(Rgb(normal.At(170, 25)), 0xFFFFFFu) << "unselected option";
    EXPECT_EQ(Rgb(normal.At(10 + 49, 66)), 0xFF00FFu) << "progress fill";
    EXPECT_EQ(Rgb(normal.At(10 + 50, 66)), 0xFFFFFFu) << "past the fill";
    EXPECT_EQ(Rgb(normal.At(12, 100)), 0x000080u) << "thumb at value 0";
    EXPECT_EQ(Rgb(normal.At(22, 100)), 0xFFFFFFu) << "right of the thumb";
    // Counts ink (green at most 128) in a frame of 0 to 129 by 120 to 174 around the label at 10
    // to 109 by 130 to 159. No other control paints inside that frame.
    int inside = 0;
    int outside = 0;
    for (int y = 120; y < 175; ++y) {
        for (int x = 0; x < 130; ++x) {
            if (G(normal.At(x, y)) > 128) continue;
            const bool inLabel = x >= 10 && x < 110 && y >= 130 && y < 160;
            ++(inLabel ? inside : outside);
        }
    }
    EXPECT_GT(inside, 0) << "text ink";
    EXPECT_EQ(outside, 0) << "ink outside the label";
}

}  // namespace

// Tag text split at "<n>" is drawn one line per band, 18 pixels apart, only with both flags.
TEST_F(TextControlsWindow, AButtonDrawsTagTextLinesInBandsOnlyWithBothFlags) {
    // Each case adds its own button over the same rectangle and removes it afterwards, so one
    // case's ink cannot carry into the next.
    struct Case {
        const wchar_t* flags;
        bool bands;
    };
    const Case cases[] = {
        {L"showhtml=\"true\" drawmulline=\"true\"", true},
        {L"showhtml=\"true\"", false},
        {L"drawmulline=\"true\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.flags));
        // "<n>" splits the text into two lines of "WW".
        std::wstring attributes = L"pos=\"230,60,310,120\" text=\"WW<n>WW\" textcolor=\"#FF000000\" ";
        auto* lines = Add<Weft::CButtonUI>((attributes + c.flags).c_str());
        PixelSurface surface(kWidth, kHeight);
        Capture(surface, L"text_controls_line_bands");
        // For each row of the button that has at least one dark pixel, the row is recorded once;
        // the break stops scanning the row.
        std::vector<int> inkRows;
        for (int y = 60; y < 120; ++y) {
            for (int x = 230; x < 310; ++x) {
                if (G(surface.At(x, y)) > 128) continue;
                inkRows.push_back(y);
                break;
            }
        }
        ASSERT_FALSE(inkRows.empty());
        // For the bands 74 to 87 and 92 to 105, extent is 32 while only 28 rows hold ink, so gap
        // is true. One unbroken block would make them equal.
        const int extent = inkRows.back() - inkRows.front() + 1;
        const bool gap = extent > static_cast<int>(inkRows.size());
        // Two bands of 14 at a pitch of 18 in a 60-pixel rectangle: 74-87 and 92-105.
        EXPECT_EQ(gap && inkRows.front() >= 74 && inkRows.back() < 106 && extent > 18, c.bands)
            << "ink rows " << inkRows.front() << " to " << inkRows.back();
        // The false argument keeps the control alive, so the pointer stays valid until the fixture
        // ends.
        root->Remove(lines, false);
    }
}

TEST_F(TextControlsWindow, LabelsEstimateFromTheFontAndMeasureOnlyWhenStale) {
    // The tests expect a one-line label to measure the default font's tmHeight plus 8.
    const int lineHeight = manager.GetFontInfo(-1)->metrics.tmHeight + 8;
    auto* single = Add<Weft::CLabelUI>(L"text=\"WWWW\"");
    const SIZE first = single->EstimateSize({300, 200});
    EXPECT_EQ(first.cy, lineHeight);
    EXPECT_GT(first.cx, 0);
    // Offered only 40 pixels, a single line still reports its full text width.
    EXPECT_EQ(single->EstimateSize({40, 200}).cx, first.cx) << "a single line keeps its estimate";
    single->SetAttribute(L"minwidthex", L"200");
    // minwidthex raises the width to 200 even though the text is narrower.
    EXPECT_EQ(single->EstimateSize({300, 200}).cx, 200);
    single->SetAttribute(L"maxwidthex", L"0");
    EXPECT_EQ(single->EstimateSize({300, 200}).cx, 200) << "0 is no upper bound";
    single->SetAttribute(L"textpadding", L"0,3,0,5");
    // Padding adds its top and bottom, 3 + 5 = 8, to the height.
    EXPECT_EQ(single->EstimateSize({300, 200}).cy, lineHeight + 8);

    auto* multi = Add<Weft::CLabelUI>(L"text=\"WWWW WWWW WWWW WWWW\" multiline=\"true\"");
    const SIZE wide = multi->EstimateSize({400, 200});
    const SIZE narrow = multi->EstimateSize({60, 200});
    // A multi-line label takes the whole width it is offered. At 60 pixels, four "WWWW" words wrap
    // onto more lines, so it grows taller.
    EXPECT_EQ(wide.cx, 400);
    EXPECT_EQ(narrow.cx, 60);
    EXPECT_GT(narrow.cy, wide.cy) << "a multi-line label measures again for a new width";

    // An empty text takes no room beyond the padding, whatever room is offered.
    auto* emptyMulti = Add<Weft::CLabelUI>(L"multiline=\"true\" textpadding=\"0,2,0,3\"");
    // Top 2 plus bottom 3 gives 5.
    EXPECT_EQ(emptyMulti->EstimateSize({400, 600}).cy, 5);
    auto* emptySingle = Add<Weft::CLabelUI>(L"textpadding=\"4,0,6,0\"");
    // Left 4 plus right 6 gives 10.
    EXPECT_EQ(emptySingle->EstimateSize({400, 200}).cx, 10);
}

TEST_F(TextControlsWindow, AFadeReachesHotInFiveTicksAndBack) {
    // With a delta of 51, the alpha moves from 255 to 0 in 255 / 51 = 5 ticks and then stays
    // there.
    button->SetFadeDelta(51);
    Send(WM_MOUSEMOVE, 20, 20);
    // Timer events go straight to DoEvent, so each call is exactly one fade tick with no real
    // timer involved.
    Weft::ControlEvent tick;
    tick.Type = Weft::kEventTimer;
    tick.wParam = Weft::CButtonUI::kFadeTimerId;
    const BYTE towardsHot[] = {204, 153, 102, 51, 0, 0};
    for (BYTE expected : towardsHot) {
        button->DoEvent(tick);
        EXPECT_EQ(button->GetFadeAlpha(), expected);
    }
    // Moving off the button reverses the fade, climbing back by 51 per tick to 255.
    Send(WM_MOUSEMOVE, 200, 150);
    const BYTE towardsNormal[] = {51, 102, 153, 204, 255, 255};
    for (BYTE expected : towardsNormal) {
        button->DoEvent(tick);
        EXPECT_EQ(button->GetFadeAlpha(), expected);
    }
}

TEST_F(TextControlsWindow, ADisabledSelectedOptionStaysSelectedAndIgnoresClicks) {
    grouped1->SetEnabled(false);
    EXPECT_TRUE(grouped1->IsSelected());
    // After disabling, the state holds the selected bit and nothing else.
    EXPECT_EQ(grouped1->GetButtonState(), static_cast<uint32_t>(Weft::kStateSelected));
    // (120,20) lies on g1, which gives no notification while disabled.
    Click(120, 20);
    EXPECT_TRUE(log.lines.empty());
    PixelSurface pixels(kWidth, kHeight);
    Capture(pixels, L"text_controls_disabled_option");
    // It still paints its selected colour.
    EXPECT_EQ(Rgb(pixels.At(120, 25)), 0x00FFFFu);
}

TEST_F(TextControlsWindow, ATextSendsTheIndexOfTheLinkReleasedOn) {
    // The text spans x 130 to 309, with two links on one line.
    auto* text = Add<Weft::CTextUI>(
        L"name=\"text\" pos=\"130,130,310,160\" showhtml=\"true\" "
        L"text=\"<a one>first</a> <a two>second</a>\"");
    Repaint();
    std::set<std::string> seen;
    // Clicks every third pixel along row 138, so each link is hit at least once; only link
    // notifications may appear.
    for (int x = 130; x < 310; x += 3) {
        log.lines.clear();
        Click(x, 138);
        for (const std::string& line : log.lines)
            seen.insert(line);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"link:text"}));
    // Indices count from 0, so 1 is the second link ("two"), and index 2 does not exist.
    ASSERT_NE(text->GetLinkContent(1), nullptr);
    EXPECT_EQ(*text->GetLinkContent(1), L"two");
    EXPECT_EQ(text->GetLinkContent(2), nullptr);
    EXPECT_EQ(log.links, (std::set<WPARAM>{0, 1}));
}

// The painter finds more link rectangles than a text keeps (one per link and
// line): the text answers for the ones it keeps and no further.
TEST_F(TextControlsWindow, ATextWithMoreLinksThanItKeepsAnswersOnlyForTheKeptOnes) {
    // The link-rectangle behaviour checked here is that of the Direct2D painter.
    ASSERT_TRUE(manager.IsD2DEnabled());
    std::wstring markup;
    // Ten links, "a0" to "a9", with targets "l0" to "l9".
    for (int i = 0; i < 10; ++i)
        markup += L"<a l" + std::to_wstring(i) + L">a" + std::to_wstring(i) + L"</a> ";
    auto* text = Add<Weft::CTextUI>(L"name=\"text\" pos=\"10,165,310,198\" showhtml=\"true\"");
    text->SetText(markup.c_str());
    Repaint();
    // Indices 0 to 7 are kept, so 7 is the last one with content.
    ASSERT_NE(text->GetLinkContent(7), nullptr);
    EXPECT_EQ(*text->GetLinkContent(7), L"l7");
    EXPECT_EQ(text->GetLinkContent(8), nullptr);
    EXPECT_EQ(text->GetLinkContent(9), nullptr);
    for (int y = 166; y < 198; y += 4) {
        for (int x = 10; x < 310; x += 3) {
            // Each click is preceded by a move through the window's own Send, so the text also
            // sees the pointer arrive.
            window.Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
            Click(x, y);
        }
    }
    // Moving to (5,5) ends the hover over the text before the check.
    window.Send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(log.links, (std::set<WPARAM>{0, 1, 2, 3, 4, 5, 6, 7}));
}
