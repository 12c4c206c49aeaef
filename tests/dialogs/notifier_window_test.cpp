#include "dialogs/notifier_window.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "adverts/msg_slot_model.h"
#include "foundation/files/app_paths.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/fakes/refused_creation.h"
#include "tests/support/message_pump.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "tests/support/programs/standin_service.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/core/graphics/dpi_scaling.h"

namespace {

using tarnvex::test::OverlayTestWindow;
using tarnvex::test::PumpMessagesUntil;
using toolkit_test::PixelSurface;

// Collects every top-level window whose class name is exactly the toast's. EnumWindows hands the
// vector through its LPARAM, and the callback always returns TRUE, so the whole list is walked.
std::vector<HWND> NotifierWindows() {
    std::vector<HWND> found;
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            // GetClassNameW cuts a name of 64 or more characters short; that can only make a
            // longer class name fail to match.
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            if (std::wstring(name) == L"NotifierWindow") reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A press and release at the toast's client point, once its controls are laid out.
void ClickToast(HWND window, int x, int y) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Painting first and waiting until no update region is left means the controls have positions,
    // so the coordinates below land on the intended control.
    PumpMessagesUntil([&] { return !::GetUpdateRect(window, nullptr, FALSE); });
    ::SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// The constructor installs a message-centre opener that only counts, so a click on a toast's title
// or text is recorded rather than opening anything.
class Notifier : public ::testing::Test {
protected:
    Notifier() {
        NotifierWindow::SetMessageCentreOpener([this] { ++centreOpened_; });
    }
    // Leftover toasts are destroyed here in the destructor body, so any completion they still run
    // writes to members that are alive. The scaling is then set back to off at 1.0 for the next
    // test.
    ~Notifier() override {
        for (HWND window : NotifierWindows())
            ::DestroyWindow(window);
        NotifierWindow::SetMessageCentreOpener(nullptr);
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }

    // Shows one toast and returns its window; the completion records whether its window
    // was gone when it ran.
    HWND ShowOne(const std::wstring& title, const std::wstring& message) {
        // The list taken before Show lets the loop below pick out only the window Show created; a
        // toast left by an earlier call is never chosen.
        const std::vector<HWND> before = NotifierWindows();
        NotifierWindow::Show(
            [this] {
                ++completions_;
                // IsWindowVisible is false both for a destroyed window and for a hidden one, so
                // this records that the toast was off screen when its completion ran.
                goneAtCompletion_ = shown_ != nullptr && !::IsWindowVisible(shown_);
            },
            title, message);
        for (HWND window : NotifierWindows()) {
            // When no new window appears, shown_ keeps its earlier value, which starts as nullptr.
            if (std::find(before.begin(), before.end(), window) == before.end()) shown_ = window;
        }
        return shown_;
    }
    static void Click(HWND window, int x, int y) { ClickToast(window, x, y); }

    tarnvex::test::ScopedMainThread mainThread_;
    OverlayTestWindow host_;
    HWND shown_ = nullptr;
    int completions_ = 0;
    bool goneAtCompletion_ = false;
    int centreOpened_ = 0;
};

TEST_F(Notifier, SitsAtTheWorkAreasCornerAt1And15WithoutTakingTheFocus) {
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Each row is the toast's outer size and its gap to the work area's bottom-right corner. The
    // 1.5 row is the 1.0 row times 1.5, for example 376 × 1.5 = 564 and 30 × 1.5 = 45, so at 1.5
    // the left edge must be work.right − 45 − 564.
    const struct {
        float scale;
        int width, height, margin;
    } cases[] = {{1.0f, 376, 88, 30}, {1.5f, 564, 132, 45}};
    for (const auto& c : cases) {
        // Scaling is switched on only for factors above 1.0, so the 1.0 row runs with scaling off.
        Weft::SetDpiScaling(c.scale > 1.0f);
        Weft::SetDpiScale(c.scale);
        const HWND window = ShowOne(L"Title", L"Text");
        ASSERT_NE(window, nullptr) << c.scale;
        RECT rect = {};
        ::GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, work.right - c.margin - c.width) << c.scale;
        EXPECT_EQ(rect.top, work.bottom - c.margin - c.height) << c.scale;
        EXPECT_EQ(rect.right - rect.left, c.width) << c.scale;
        EXPECT_EQ(rect.bottom - rect.top, c.height) << c.scale;
        EXPECT_TRUE(::IsWindowVisible(window));
        EXPECT_TRUE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_TRUE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
        // Other programs on the display may take the foreground at any time; what this
        // window must not do is take it, or the activation of its own thread.
        EXPECT_NE(::GetForegroundWindow(), window) << c.scale;
        EXPECT_NE(::GetActiveWindow(), window) << c.scale;
        ::DestroyWindow(window);
    }
    // Each toast's completion ran when its window was destroyed at the end of its pass, giving one
    // per scale.
    EXPECT_EQ(completions_, 2);
}

TEST_F(Notifier, TagsAreDroppedAndEntitiesKept) {
    // StripMarkup drops everything from a '<' through the next '>', even when it is no real tag.
    // In "a < b and c > d" the span "< b and c >" goes and the spaces on either side stay, leaving
    // two spaces. Entities such as "&amp;" pass through undecoded.
    const struct {
        const wchar_t* message;
        const wchar_t* shown;
    } cases[] = {
        {L"<p>Server <b>maintenance</b> tonight</p>", L"Server maintenance tonight"},
        {L"a < b and c > d", L"a  d"},
        {L"&amp;", L"&amp;"},
        {L"no markup", L"no markup"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotifierWindow::StripMarkup(c.message), c.shown) << c.message;
}

TEST_F(Notifier, DrawsTheTitleInGreenOnTheDarkPanel) {
    const HWND window = ShowOne(L"服务器维护通知", L"<p>Server <b>maintenance</b> tonight</p>");
    ASSERT_NE(window, nullptr);
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    PixelSurface surface(rect.right - rect.left, rect.bottom - rect.top);
    // Scans a band of the captured toast, rows 22 to 43 and columns 90 to 339, for any pixel close
    // to the title's ink colour.
    const auto titleInk = [&] {
        for (int y = 22; y < 44; ++y) {
            for (int x = 90; x < 340; ++x) {
                // Glyph edges are smoothed: the ink's own colour within a small margin.
                const uint32_t pixel = surface.At(x, y);
                const auto within = [](uint32_t value, uint32_t wanted) {
                    // Each channel may differ by up to 24 either way; for a wanted 0xD9 (217),
                    // values from 193 to 241 pass. Writing value + 24 >= wanted rather than value
                    // >= wanted − 24 keeps the unsigned arithmetic from wrapping below zero.
                    return value + 24 >= wanted && value <= wanted + 24;
                };
                if (within(pixel >> 16 & 0xFF, 0x16) && within(pixel >> 8 & 0xFF, 0xD9) && within(pixel & 0xFF, 0x98))
                    return true;
            }
        }
        return false;
    };
    // The screen only shows the toast once it has been drawn there, so the capture is retried
    // while repainting until both the panel colour at (200, 80) and the title ink appear.
    EXPECT_TRUE(tarnvex::test::PumpRepaintingUntil(window, [&] {
        const HDC screen = ::GetDC(nullptr);
        ::BitBlt(surface.dc(), 0, 0, surface.width(), surface.height(), screen, rect.left, rect.top, SRCCOPY);
        ::ReleaseDC(nullptr, screen);
        surface.MakeOpaque();
        return (surface.At(200, 80) & 0xFFFFFF) == 0x15181D && titleInk();
    }));
    // The PNG is written before the checks below, so a failing run still leaves the capture to
    // inspect.
    surface.SavePng(L"notifier_window");
    EXPECT_EQ(surface.At(200, 80) & 0xFFFFFF, 0x15181Du);
    EXPECT_TRUE(titleInk());
}

TEST_F(Notifier, ClicksCloseItAndTheCompletionRunsOnceAfterTheWindowIsGone) {
    // Each row clicks one part of the toast. The close box closes it without opening the message
    // centre, while the title and the text each open it once. In every case the toast must be
    // destroyed before its completion runs, and the completion must run exactly once.
    const struct {
        const char* what;
        int x, y;
        int centre;
    } cases[] = {{"close box", 360, 16, 0}, {"title", 150, 33, 1}, {"text", 150, 55, 1}};
    for (const auto& c : cases) {
        // The fixture's counters carry over between passes, so they are reset for each row.
        completions_ = 0;
        centreOpened_ = 0;
        goneAtCompletion_ = false;
        const HWND window = ShowOne(L"Title", L"Text");
        ASSERT_NE(window, nullptr) << c.what;
        Click(window, c.x, c.y);
        // The completion may run after the click's messages have returned, so the pump waits for
        // it.
        EXPECT_TRUE(PumpMessagesUntil([&] { return completions_ > 0; })) << c.what;
        EXPECT_FALSE(::IsWindow(window)) << c.what;
        EXPECT_TRUE(goneAtCompletion_) << c.what;
        EXPECT_EQ(completions_, 1) << c.what;
        EXPECT_EQ(centreOpened_, c.centre) << c.what;
    }
}

TEST_F(Notifier, TwoCallsOpenTwoWindowsAtOnePlace) {
    const HWND first = ShowOne(L"One", L"1");
    const HWND second = ShowOne(L"Two", L"2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    RECT a = {};
    RECT b = {};
    ::GetWindowRect(first, &a);
    ::GetWindowRect(second, &b);
    // A second call opens a separate window in exactly the same rectangle as the first rather than
    // stacking it elsewhere.
    EXPECT_TRUE(::EqualRect(&a, &b));
    EXPECT_EQ(NotifierWindows().size(), 2u);
}

}  // namespace

namespace {

// The message-slot model's notices through the program's notifier, against the stand-in.
class NotifierMessages : public tarnvex::test::StandinServiceTest {
protected:
    // dataFolder_ is built from data_'s path, which works because data_ is declared first and so
    // already exists.
    NotifierMessages() : dataFolder_(data_.path()) {
        tarnvex::test::PrepareTestToolkit();
        Tarnvex::SetMessageNotifier(&NotifierWindow::AsMessageNotifier());
    }
    ~NotifierMessages() override {
        for (HWND window : NotifierWindows())
            ::DestroyWindow(window);
        Tarnvex::SetMessageNotifier(nullptr);
    }

    // The stand-in's message list: messages 9 and 11.
    static void OfferMessages() {
        nlohmann::json messages = nlohmann::json::array();
        for (const int id : {9, 11}) {
            messages.push_back(
                {{"id", id}, {"msgTitle", "title " + std::to_string(id)}, {"msgContent", "<p>text</p>"}});
        }
        const nlohmann::json envelope = {
            {"code", 200}, {"msg", "success"}, {"data", messages}, {"time", 1797200000000}};
        tarnvex::test::StandinService::AddRule(
            {{"path", "/api/msg/msgSlotList"}, {"status", 200}, {"body", envelope.dump()}});
    }
    // A model whose one fetch has been asked for.
    static std::unique_ptr<Tarnvex::MsgSlotModel> Fetching() {
        // The model hands its fetch task to this scheduling callback while it is being
        // constructed. The callback keeps the task, ignoring its uint32_t argument, so it can be
        // run at once.
        std::function<void()> fetch;
        auto model = std::make_unique<Tarnvex::MsgSlotModel>(
            [&](uint32_t, std::function<void()> task) { fetch = std::move(task); });
        // A model that scheduled nothing is flagged, and the guard then skips the call.
        EXPECT_TRUE(fetch);
        if (fetch) fetch();
        return model;
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder data_;
    AppPaths::ScopedOverride dataFolder_;
};

TEST_F(NotifierMessages, TheServicesMessagesAppearOneAfterTheOther) {
    OfferMessages();
    const auto model = Fetching();
    const std::wstring seen = data_.file(Tarnvex::MsgSlotModel::kFileName);
    // After each close, the seen file holds the ids closed so far: first [9], then [9,11].
    for (const char* shown : {"[9]", "[9,11]"}) {
        // Waiting for exactly one toast means the second message's toast must not be up alongside
        // the first.
        ASSERT_TRUE(PumpMessagesUntil([] { return NotifierWindows().size() == 1; })) << shown;
        const HWND window = NotifierWindows().front();
        ClickToast(window, 360, 16);
        EXPECT_TRUE(PumpMessagesUntil([&] { return tarnvex::test::ReadFileBytes(seen) == shown; })) << shown;
        EXPECT_FALSE(::IsWindow(window));
    }
    // Both offered messages have been shown and closed, so no toast is left.
    EXPECT_TRUE(NotifierWindows().empty());
}

// When no toast can be made none is recorded as seen, so each message comes again in a later
// run, instead of all being saved as seen one after the other.
TEST_F(NotifierMessages, AMessageWhoseToastCannotOpenIsNotRecordedAsSeen) {
    OfferMessages();
    tarnvex::test::LogCapture log;
    // Creation of the toast's class is refused, so every attempt to show one fails; hooked() stops
    // the test if the refusal could not be installed.
    tarnvex::test::RefusedCreation refused(L"NotifierWindow");
    ASSERT_TRUE(refused.hooked());
    const auto model = Fetching();
    EXPECT_TRUE(PumpMessagesUntil(
        [&] { return log.contains(L"MsgSlotModel: The notifier could not open; 2 messages stay pending"); }));
    // The extra 50 ms leaves time for a late save before the file's absence is checked.
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(::GetFileAttributesW(data_.file(Tarnvex::MsgSlotModel::kFileName).c_str()), INVALID_FILE_ATTRIBUTES)
        << "nothing recorded as seen";
    // No save is logged either, so not even an empty record was written.
    EXPECT_FALSE(log.contains(L"MsgSlotModel: Saved"));
}

}  // namespace
