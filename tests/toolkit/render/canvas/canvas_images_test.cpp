/*
 * Tests how the canvas parses image attribute strings and paints the images they name from fixture
 * PNGs. ImageFixtures points the window manager's resource path at the images folder and, after
 * each test, undoes it along with the DPI settings, which are process-wide. ImageStrings paints
 * through both the Direct2D and GDI backends and probes chosen pixels. A separate test checks that
 * an image over a rounded clip draws straight into the pass, and ImageGrammar checks parsing, DPI
 * scaling of rectangles and the resetting of ImageDrawInfo.
 */
#include <d2d1_1.h>

#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <wrl/client.h>

#include "tests/support/scoped_main_thread.h"
#include "tests/toolkit/core/fixture_paths.h"
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/render_state.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas.h"

namespace {

using toolkit_test::A;
using toolkit_test::Backend;
using toolkit_test::PixelSurface;
using toolkit_test::R;
using Weft::CCanvas;
using Weft::ImageDrawInfo;

// Colours as 24-bit RGB, compared after Rgb drops the alpha byte.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kCyan = 0x00FFFF,
                   kMagenta = 0xFF00FF, kOrange = 0xFF8000, kPurple = 0x8000FF, kCentreLeft = 0x008000,
                   kCentreRight = 0x000080;

uint32_t Rgb(uint32_t pixel) {
    return pixel & 0x00FFFFFF;
}

// Draws from the image fixtures with a window manager of its own.
class ImageFixtures : public ::testing::Test {
protected:
    // Relative file names in attribute strings resolve against this path; TearDown restores it so
    // the setting does not carry into later tests.
    void SetUp() override { Weft::CWindowManagerUI::SetResourcePath(toolkit_test::FixturePath(L"images").c_str()); }
    void TearDown() override {
        Weft::CWindowManagerUI::SetResourcePath(nullptr);
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
};

class ImageStrings : public ImageFixtures, public ::testing::WithParamInterface<Backend> {
protected:
    // Draws the attribute string into a 120 x 90 control covering the surface.
    bool Draw(PixelSurface& surface, const wchar_t* attributes, const std::string& name, int cell = -1) {
        // The attribute string is parsed and loaded when it is painted.
        ImageDrawInfo info(attributes);
        const RECT control = {0, 0, surface.width(), surface.height()};
        bool result = false;
        EXPECT_TRUE(toolkit_test::Paint(GetParam(), manager, surface, [&](HDC dc) {
            // A negative cell paints the whole image; otherwise PaintImageString paints that cell.
            result = cell < 0 ? CCanvas::PaintImage(dc, &manager, control, control, info)
                              : CCanvas::PaintImageString(dc, &manager, control, control, info, cell);
        }));
        // The backend name keeps the PNGs of the two backends apart; the byte-by-byte widening
        // suits ASCII names.
        const std::string file = name + "_" + toolkit_test::BackendName(GetParam());
        surface.SavePng(std::wstring(file.begin(), file.end()));
        return result;
    }
};

struct Probe {
    int x, y;
    uint32_t rgb;
};

void ExpectPixels(const PixelSurface& surface, std::initializer_list<Probe> probes, const char* what) {
    for (const Probe& probe : probes) {
        EXPECT_EQ(Rgb(surface.At(probe.x, probe.y)), probe.rgb) << what << " at " << probe.x << "," << probe.y;
    }
}

TEST_P(ImageStrings, NineGridKeepsCornersAndStretchesEdgesAndCentre) {
    PixelSurface surface(120, 90);
    // dest is 90 x 60 with 10-pixel corners: the corners keep their colour (10..19 is all red),
    // the edges stretch, the centre shows its left and right halves, and pixels outside dest stay
    // 0.
    ASSERT_TRUE(Draw(surface, L"file='g.png' dest='10,10,100,70' corner='10,10,10,10'", "grid"));
    ExpectPixels(surface,
                 {{10, 10, kRed},
                  {19, 19, kRed},
                  {97, 12, kGreen},
                  {12, 67, kBlue},
                  {99, 69, kYellow},
                  {55, 12, kCyan},
                  {55, 67, kMagenta},
                  {12, 40, kOrange},
                  {97, 40, kPurple},
                  {30, 40, kCentreLeft},
                  {80, 40, kCentreRight},
                  {5, 5, 0},
                  {105, 40, 0}},
                 "grid");
}

TEST_P(ImageStrings, HoleTilingSourceAndFade) {
    // hole leaves the centre unpainted; xtiled repeats the 10-pixel centre from x 20, so 22 and 32
    // both fall in a left half; source takes only the red 10 x 10 corner and, with no dest,
    // stretches it over the whole control.
    struct Case {
        const wchar_t* attributes;
        const char* name;
        std::initializer_list<Probe> probes;
    } cases[] = {
        {L"file='g.png' dest='10,10,100,70' corner='10,10,10,10' hole='true'",
         "grid_hole",
         {{55, 40, 0}, {12, 12, kRed}, {55, 12, kCyan}}},
        // Tiles of the 10-pixel centre: x 20..24 left colour, 25..29 right colour, then again.
        {L"file='g.png' dest='10,10,100,70' corner='10,10,10,10' xtiled='true'",
         "grid_xtiled",
         {{22, 40, kCentreLeft}, {27, 40, kCentreRight}, {32, 40, kCentreLeft}, {87, 30, kCentreRight}}},
        {L"file='g.png' source='0,0,10,10'", "grid_source", {{60, 45, kRed}, {2, 2, kRed}}},
    };
    for (const Case& c : cases) {
        PixelSurface surface(120, 90);
        ASSERT_TRUE(Draw(surface, c.attributes, c.name)) << c.name;
        ExpectPixels(surface, c.probes, c.name);
    }
    PixelSurface faded(120, 90);
    ASSERT_TRUE(Draw(faded, L"file='g.png' dest='0,0,30,30' fade='128'", "grid_fade"));
    // Fade 128 scales both red and alpha to about 128; the tolerance of 2 covers rounding in
    // either backend.
    EXPECT_NEAR(R(faded.At(5, 5)), 128, 2);
    EXPECT_NEAR(A(faded.At(5, 5)), 128, 2);
}

TEST_P(ImageStrings, StripIndexPicksItsCell) {
    PixelSurface surface(40, 20);
    // A bare file name parses; cell 2 fills the whole 40 x 20 surface, which the corner and centre
    // probes confirm.
    ASSERT_TRUE(Draw(surface, L"strip.png", "strip_cell2", 2));
    ExpectPixels(surface, {{20, 10, kBlue}, {2, 2, kBlue}, {37, 17, kBlue}}, "strip");
}

TEST_P(ImageStrings, BadStringsDrawNothingAndAnswerFalse) {
    // A missing file, an unquoted value, a colour-only string and an empty string each return
    // false and paint nothing; the SVG file gets the same result.
    for (const wchar_t* attributes : {L"file='missing.png'", L"file=g.png", L"color='#FFFF0000'", L""}) {
        PixelSurface surface(20, 20);
        EXPECT_FALSE(Draw(surface, attributes, "bad")) << attributes;
        EXPECT_EQ(surface.At(10, 10), 0u) << attributes;
    }
    PixelSurface surface(20, 20);
    EXPECT_FALSE(Draw(surface, L"file='img/icon.svg'", "svg"));
    EXPECT_EQ(surface.At(10, 10), 0u);
}

// A picture drawn in one piece over a whole rounded control fills the control's shape
// straight onto the pass, however large, at its own size or stretched: no layer is made
// for it, and each of its pixels lands where a layer would have put it.
class ImageOverARoundedControl : public ImageFixtures {};

TEST_F(ImageOverARoundedControl, FillsTheShapeWithoutALayer) {
    struct Case {
        const char* name;
        const wchar_t* image;
        std::initializer_list<Probe> inside;
    } cases[] = {
        {"own_size", L"file='halves.png'", {{6, 65, kRed}, {84, 65, kRed}, {85, 65, kBlue}, {164, 65, kBlue}}},
        {"stretched", L"file='redblue.png'", {{6, 65, kRed}, {40, 65, kRed}, {130, 65, kBlue}, {164, 65, kBlue}}},
    };
    // Inset by 5 pixels, so the probes in the rounded corners and beyond the sides fall outside
    // the shape.
    const RECT control = {5, 5, 165, 125};
    for (const Case& c : cases) {
        PixelSurface surface(170, 130);
        bool layered = true;
        EXPECT_TRUE(toolkit_test::Paint(Backend::kDirect2D, manager, surface, [&](HDC dc) {
            Weft::D2DRenderState* state = Weft::CWindowManagerUI::FindRenderStateWithinMask(dc);
            ASSERT_NE(state, nullptr);
            Microsoft::WRL::ComPtr<ID2D1RoundedRectangleGeometry> rounded;
            ASSERT_HRESULT_SUCCEEDED(Weft::GetD2DFactory()->CreateRoundedRectangleGeometry(
                D2D1_ROUNDED_RECT{{5.0f, 5.0f, 165.0f, 125.0f}, 12.0f, 12.0f}, &rounded));
            // Clips the whole surface to the rounded geometry at full opacity until the lambda
            // returns, so PaintImage draws within that mask.
            const Weft::D2DLayerScope layer(state->manager, rounded.Get(), {0, 0, 170, 130}, 255);
            ImageDrawInfo info(c.image);
            EXPECT_TRUE(CCanvas::PaintImage(dc, &manager, control, control, info));
            // DrawsIntoThePass being true means the image went straight onto the pass and no layer
            // was pushed.
            layered = !toolkit_test::DrawsIntoThePass(*state);
        }));
        const std::string name = c.name;
        surface.SavePng(L"image_over_rounded_control_" + std::wstring(name.begin(), name.end()));
        EXPECT_FALSE(layered) << c.name;
        ExpectPixels(surface, c.inside, c.name);
        // (5, 5) and (164, 124) lie in the rounded corners, and (2, 65) and (167, 65) lie outside
        // the control; each must stay 0.
        for (const auto& [x, y] : {std::pair{5, 5}, {164, 124}, {2, 65}, {167, 65}})
            EXPECT_EQ(surface.At(x, y), 0u) << c.name << ", outside the shape at " << x << "," << y;
    }
}

// Each instance is named after its backend.
INSTANTIATE_TEST_SUITE_P(Backends,
                         ImageStrings,
                         ::testing::Values(Backend::kDirect2D, Backend::kGdi),
                         [](const auto& info) { return toolkit_test::BackendName(info.param); });

class ImageGrammar : public ::testing::Test {
protected:
    void SetUp() override { Weft::CWindowManagerUI::SetResourcePath(toolkit_test::FixturePath(L"images").c_str()); }
    void TearDown() override {
        Weft::CWindowManagerUI::SetResourcePath(nullptr);
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
    }

    tarnvex::test::ScopedMainThread mainThread;
    Weft::CWindowManagerUI manager;
};

// Compares the four edges directly.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ImageGrammar, PairsParseUntilTheFirstFault) {
    // From the cases: a double space is accepted; a comma stops parsing after file; spaces around
    // = are accepted, and dest='5' sets only left; fade='300' wraps into a byte, 300 - 256 = 44;
    // 'TRUE' does not set hole; an empty dest keeps zero; an unclosed fade='7 leaves 255 but keeps
    // dest; strings with no file answer false.
    struct Case {
        const wchar_t* attributes;
        bool scaling;
        bool noDpiScale;
        bool parses;
        RECT dest, corner;
        BYTE fade;
        bool hole;
    } cases[] = {
        {L"file='two.png'  dest='1,2,3,4'", false, false, true, {1, 2, 3, 4}, {}, 255, false},
        {L"file='two.png',dest='1,2,3,4'", false, false, true, {}, {}, 255, false},
        {L"file = 'two.png' dest='5'", false, false, true, {5, 0, 0, 0}, {}, 255, false},
        {L"file='two.png' fade='300'", false, false, true, {}, {}, 44, false},
        {L"file='two.png' hole='TRUE'", false, false, true, {}, {}, 255, false},
        {L"file='two.png' hole='true' dest=''", false, false, true, {}, {}, 255, true},
        {L"dest='1,1,2,2' file='two.png' fade='7", false, false, true, {1, 1, 2, 2}, {}, 255, false},
        {L"file='two.png' corner='4,4,4,4' dest='2,2,10,10'",
         true,
         false,
         true,
         {3, 3, 15, 15},
         {6, 6, 6, 6},
         255,
         false},
        {L"file='two.png' corner='4,4,4,4' dest='2,2,10,10'",
         true,
         true,
         true,
         {2, 2, 10, 10},
         {4, 4, 4, 4},
         255,
         false},
        {L"color='#FFFF0000'", false, false, false, {}, {}, 255, false},
        {L"res='130' restype='PNG'", false, false, false, {}, {}, 255, false},
    };
    for (const Case& c : cases) {
        Weft::SetDpiScaling(c.scaling);
        // The 1.5 scale applies only when scaling is on and noDpiScale is off: dest 2,2,10,10
        // becomes 3,3,15,15 and corner 4 becomes 6.
        Weft::SetDpiScale(1.5f);
        ImageDrawInfo info(c.attributes);
        info.noDpiScale = c.noDpiScale;
        EXPECT_EQ(CCanvas::ParseImageAttributes(info, &manager), c.parses) << c.attributes;
        // parsed is set even when parsing answers false.
        EXPECT_TRUE(info.parsed);
        EXPECT_TRUE(SameRect(info.destRect, c.dest)) << c.attributes;
        EXPECT_TRUE(SameRect(info.cornerRect, c.corner)) << c.attributes;
        EXPECT_EQ(info.fade, c.fade) << c.attributes;
        EXPECT_EQ(info.hole, c.hole) << c.attributes;
        // Only strings that parse name a file to check.
        if (c.parses) {
            EXPECT_EQ(info.imageName, L"two.png") << c.attributes;
        }
    }
    // A null manager makes parsing answer false; the temporary lives until the end of the full
    // expression.
    EXPECT_FALSE(CCanvas::ParseImageAttributes(*std::make_unique<ImageDrawInfo>(L"two.png"), nullptr));
}

TEST_F(ImageGrammar, BareNamesAndResetting) {
    ImageDrawInfo info(L"two.png");
    ASSERT_TRUE(CCanvas::ParseImageAttributes(info, &manager));
    // A bare name takes the whole image as its source, 2 x 2 for two.png.
    EXPECT_TRUE(SameRect(info.sourceRect, {0, 0, 2, 2}));
    info.fade = 9;
    // Reset drops the parsed state and the image but keeps fade and the attribute string; Clear
    // below empties the string and restores fade to 255.
    info.Reset();
    EXPECT_FALSE(info.parsed);
    EXPECT_EQ(info.image, nullptr);
    EXPECT_EQ(info.fade, 9);
    EXPECT_EQ(info.attributeString, L"two.png");
    // A null DC only parses and loads.
    EXPECT_TRUE(CCanvas::PaintImage(nullptr, &manager, {0, 0, 4, 4}, {0, 0, 4, 4}, info));
    // The null-DC paint loaded the image again after Reset.
    EXPECT_NE(info.image, nullptr);
    info.Clear();
    EXPECT_TRUE(info.attributeString.IsEmpty());
    EXPECT_EQ(info.fade, 255);
}

}  // namespace
