#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "tests/support/message_pump.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/temp_folder.h"
#include "tests/toolkit/controls/skin_window.h"
#include "toolkit/controls/basic/gif_anim.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/control/control_classes.h"
#include "toolkit/core/control/notify.h"

namespace {

using toolkit_test::PixelSurface;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// One solid frame; a negative delay writes no graphic control block.
struct Frame {
    uint32_t rgb;
    int delay;
};

// A GIF of 8 x 8 solid frames. The codes stay 3 bits wide: a clear code
// after every two pixels keeps the code table from growing.
std::string MakeGif(const std::vector<Frame>& frames) {
    std::string out = "GIF89a";
    const auto word = [&](int value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    };
    word(8);
    word(8);
    out += static_cast<char>(0xF1);  // a global table of 4 colours
    out += '\0';
    out += '\0';
    std::vector<uint32_t> palette;
    for (const Frame& frame : frames)
        palette.push_back(frame.rgb);
    palette.resize(4, 0);
    for (uint32_t rgb : palette) {
        out += static_cast<char>(rgb >> 16);
        out += static_cast<char>((rgb >> 8) & 0xFF);
        out += static_cast<char>(rgb & 0xFF);
    }
    for (size_t index = 0; index < frames.size(); ++index) {
        if (frames[index].delay >= 0) {
            out += "\x21\xF9\x04\x04";
            word(frames[index].delay);
            out += std::string("\0\0", 2);
        }
        out += '\x2C';
        word(0);
        word(0);
        word(8);
        word(8);
        out += '\0';
        out += '\x02';
        std::vector<int> codes;
        for (int pixel = 0; pixel < 64; ++pixel) {
            if (pixel % 2 == 0) codes.push_back(4);
            codes.push_back(static_cast<int>(index));
        }
        codes.push_back(5);
        std::string data;
        uint32_t bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= static_cast<uint32_t>(code) << count;
            count += 3;
            while (count >= 8) {
                data += static_cast<char>(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0) data += static_cast<char>(bits & 0xFF);
        out += static_cast<char>(data.size());
        out += data;
        out += '\0';
    }
    out += '\x3B';
    return out;
}

// Records the delay of every frame timer it starts; with `held` it starts none,
// so that the test steps the frames itself.
class RecordingGif : public Weft::CGifAnimUI {
public:
    static std::vector<UINT>* delays;
    static bool held;

protected:
    bool StartFrameTimer(UINT elapseMs) override {
        if (delays != nullptr) delays->push_back(elapseMs);
        return held || CGifAnimUI::StartFrameTimer(elapseMs);
    }
};
std::vector<UINT>* RecordingGif::delays = nullptr;
bool RecordingGif::held = false;

Weft::CControlUI* MakeRecordingGif() {
    return new RecordingGif;
}

class GifAnimWindow : public ::testing::Test {
protected:
    GifAnimWindow() {
        RecordingGif::delays = &delays;
        folder.emplace();
        Write(L"cycle.gif", MakeGif({{kRed, 20}, {kGreen, 0}, {kBlue, 5}}));
        Write(L"nodelay.gif", MakeGif({{kRed, -1}, {kGreen, -1}}));
        Write(L"single.gif", MakeGif({{kBlue, -1}}));
        Write(L"empty.gif", MakeGif({}));
    }
    ~GifAnimWindow() override {
        RecordingGif::delays = nullptr;
        RecordingGif::held = false;
    }

    void Write(const wchar_t* name, const std::string& bytes) {
        tarnvex::test::WriteFileBytes(folder->file(name), bytes);
    }
    // A window of one 40 x 40 GIF control showing the file.
    void Show(const wchar_t* file, const wchar_t* extra = L"") {
        const std::wstring skin =
            L"<Window><VerticalLayout bkcolor=\"#FFFFFFFF\"><GifAnim name=\"gif\" width=\"40\" "
            L"height=\"40\" bkimage=\"" +
            folder->file(file) + L"\" " + extra + L"/></VerticalLayout></Window>";
        window.emplace(skin.c_str(), 80, 60, true, [] { Weft::RegisterControlClass(L"GifAnim", MakeRecordingGif); });
        gif = window->Find<Weft::CGifAnimUI>(L"gif");
    }
    // The colour shown at a point once it is `expected`, or what shows when it never becomes it.
    uint32_t Shown(const wchar_t* png, uint32_t expected, int x = 20, int y = 20) {
        const auto at = [&](const PixelSurface& surface) { return surface.At(x, y) & 0xFFFFFF; };
        return at(*window->CaptureScreen(png, [&](const PixelSurface& surface) { return at(surface) == expected; }));
    }
    bool Becomes(uint32_t rgb) { return Shown(L"gif_wait", rgb) == rgb; }

    std::optional<tarnvex::test::TempFolder> folder;
    std::vector<UINT> delays;
    std::optional<toolkit_test::SkinWindow> window;
    Weft::CGifAnimUI* gif = nullptr;
};

TEST_F(GifAnimWindow, EachFrameTickShowsTheNextFrameAfterItsDelay) {
    Show(L"cycle.gif", L"autoplay=\"false\"");
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(Shown(L"gif_first", kRed), kRed);
    gif->PlayGif();
    ASSERT_TRUE(Becomes(kGreen));
    ASSERT_TRUE(Becomes(kBlue));
    ASSERT_TRUE(Becomes(kRed));
    // 20 x 10 ms, a delay of 0 as 100 ms, 5 x 10 ms, and round again.
    ASSERT_GE(delays.size(), 4u);
    EXPECT_EQ(std::vector<UINT>(delays.begin(), delays.begin() + 4), (std::vector<UINT>{200, 100, 50, 200}));
}

TEST_F(GifAnimWindow, APaintShowsTheFrameTheOneBeforeItSelected) {
    Show(L"cycle.gif", L"autoplay=\"false\"");
    ASSERT_EQ(Shown(L"gif_lag_first", kRed), kRed);
    RecordingGif::held = true;
    // Painted straight into a bitmap, nothing pumped in between: a paint draws the frame the
    // paint before it selected, then selects the frame the animation is at.
    PixelSurface surface(80, 60);
    const auto paint = [&] {
        gif->DoPaint(surface.dc(), gif->GetPos(), nullptr);
        ::GdiFlush();
        return surface.At(20, 20) & 0xFFFFFF;
    };
    EXPECT_EQ(paint(), kRed);
    Weft::ControlEvent tick;
    tick.Type = Weft::kEventTimer;
    tick.wParam = Weft::CGifAnimUI::kFrameTimerId;
    gif->DoEvent(tick);
    EXPECT_EQ(paint(), kRed) << "the first paint after the tick";
    EXPECT_EQ(paint(), kGreen);
    gif->DoEvent(tick);
    EXPECT_EQ(paint(), kGreen);
    EXPECT_EQ(paint(), kBlue);
}

TEST_F(GifAnimWindow, HidingReturnsToTheFirstFrameAndShowingPlaysAgain) {
    Show(L"cycle.gif");
    ASSERT_TRUE(Becomes(kGreen));
    gif->SetVisible(false);
    EXPECT_EQ(Shown(L"gif_hidden", 0xFFFFFFu), 0xFFFFFFu);
    delays.clear();
    gif->SetVisible(true);
    // Held where showing put it.
    gif->PauseGif();
    EXPECT_EQ(Shown(L"gif_shown_again", kRed), kRed);
    EXPECT_EQ(delays, (std::vector<UINT>{200}));
}

TEST_F(GifAnimWindow, FramesWithoutDelaysAdvanceEvery100Ms) {
    Show(L"nodelay.gif");
    ASSERT_TRUE(Becomes(kGreen));
    ASSERT_TRUE(Becomes(kRed));
    ASSERT_GE(delays.size(), 2u);
    for (UINT delay : delays)
        EXPECT_EQ(delay, 100u);
}

TEST_F(GifAnimWindow, ASingleFramePlaysLikeAnyOther) {
    // Wine's GDI+ reports no frame delay for a one-frame GIF, so the picture waits to be
    // asked, then ticks over its one frame every 100 ms.
    Show(L"single.gif");
    EXPECT_EQ(Shown(L"gif_single", kBlue), kBlue);
    EXPECT_TRUE(delays.empty());
    gif->PlayGif();
    gif->SetVisible(false);
    gif->SetVisible(true);
    EXPECT_EQ(Shown(L"gif_single_again", kBlue), kBlue);
    ASSERT_GE(delays.size(), 2u);
    EXPECT_EQ(delays[0], 100u);
    EXPECT_EQ(delays[1], 100u);
}

TEST_F(GifAnimWindow, AFileWithoutFramesOrImageDrawsNothingAndTicksDoNothing) {
    for (const wchar_t* file : {L"empty.gif", L"missing.gif"}) {
        Show(file, L"bkcolor=\"#FF00FF00\"");
        // Frame ticks of a control without frames must not step anything.
        Weft::ControlEvent tick;
        tick.Type = Weft::kEventTimer;
        tick.wParam = Weft::CGifAnimUI::kFrameTimerId;
        gif->DoEvent(tick);
        gif->PlayGif();
        // The control paints no background either: only the layout's white shows.
        EXPECT_EQ(Shown(L"gif_empty", 0xFFFFFFu), 0xFFFFFFu);
        EXPECT_TRUE(delays.empty());
    }
}

// Pictures under the data folder are read only where they lie, never where a link leads;
// elsewhere a file is read through a link as any program reads it.
TEST_F(GifAnimWindow, AFileBehindALinkIsReadOnlyOutsideTheDataFolder) {
    tarnvex::test::TempFolder elsewhere;
    tarnvex::test::WriteFileBytes(elsewhere.file(L"cycle.gif"), MakeGif({{kRed, 20}}));
    const tarnvex::test::UnixFolderLink link(folder->file(L"linked"), elsewhere.path());
    ASSERT_TRUE(link.made());
    tarnvex::test::TempFolder outside;
    const struct {
        const char* name;
        std::wstring dataFolder;
        uint32_t shown;
    } cases[] = {
        {"under the data folder", folder->path(), 0xFFFFFFu},
        {"outside the data folder", outside.path(), kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppPaths::ScopedOverride data(c.dataFolder);
        delays.clear();
        Show(L"linked\\cycle.gif", L"autoplay=\"false\"");
        EXPECT_EQ(Shown(L"gif_linked", c.shown), c.shown);
        EXPECT_TRUE(delays.empty());
    }
}

TEST_F(GifAnimWindow, APlayCountStopsOnTheLastFrame) {
    Show(L"cycle.gif", L"autoplay=\"false\"");
    int finished = 0;
    gif->onFinished = [&] { ++finished; };
    gif->SetPlayCount(1);
    gif->PlayGif();
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return finished == 1; }));
    EXPECT_TRUE(gif->IsPlayFinished());
    EXPECT_EQ(Shown(L"gif_finished", kBlue), kBlue);
    EXPECT_EQ(delays, (std::vector<UINT>{200, 100, 50}));
}

TEST_F(GifAnimWindow, ANewFileStopsTheAnimationAndLoadsAtTheNextPaint) {
    Show(L"cycle.gif");
    ASSERT_TRUE(Becomes(kGreen));
    gif->SetAutoSize(true);
    delays.clear();
    gif->SetBkImage(folder->file(L"single.gif").c_str());
    // Sized to the new image's 8 x 8 pixels at its load.
    EXPECT_EQ(Shown(L"gif_swapped", kBlue, 4, 4), kBlue);
    EXPECT_EQ(Shown(L"gif_swapped", 0xFFFFFFu, 20, 20), 0xFFFFFFu);
    EXPECT_EQ(gif->GetFixedWidth(), 8);
    EXPECT_TRUE(delays.empty());
}

}  // namespace
