#include "adverts/ui/banner_advert_handler.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/adverts/ui/advert_presenters_fixture.h"
#include "tests/support/fakes/log_capture.h"
#include "tests/support/programs/standin_service.h"
#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control_decorate.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/render/animation/animated_image_decorate.h"

namespace Tarnvex::test {
namespace {

using nlohmann::json;
using tarnvex::test::LogCapture;
using tarnvex::test::StandinService;
using toolkit_test::PixelSurface;

// Expected fill colours of banner_red, banner_green and banner_blue, compared with captured pixels
// once their top byte is masked off.
constexpr uint32_t kRed = 0xC03030;
constexpr uint32_t kGreen = 0x30C030;
constexpr uint32_t kBlue = 0x3030C0;
// The banner area in the window.
constexpr int kLeft = 80;
// With kLeft, this matches the outer layout's pos of 80,418 in kHomeButtons, where the banner area
// is the first child.
constexpr int kTop = 418;

class BannerTest : public AdvertPresentersTest {
protected:
    void DeliverBanners(const json& banners) { Deliver(json::array(), json::array(), banners); }
    static json ThreeBanners() {
        return json::array({Advert(1, "banner_red.png"), Advert(2, "banner_green.png"), Advert(3, "banner_blue.png")});
    }
    // Captures the whole test window and reads one pixel, keeping only the low 24 bits so that
    // alpha plays no part.
    uint32_t PixelAt(int x, int y, const wchar_t* shot) {
        PixelSurface surface(tarnvex::test::OverlayTestWindow::kWidth, tarnvex::test::OverlayTestWindow::kHeight);
        window.Capture(surface, shot);
        return surface.At(x, y) & 0xFFFFFF;
    }
    // Dot i is the container's child 1 + 2i.
    std::vector<uint32_t> DotColours() {
        std::vector<uint32_t> colours;
        auto* dots =
            static_cast<Weft::IContainerUI*>(Find(L"banner_dot_container")->QueryInterfaceByName(L"IContainer"));
        // The loop stops short of the last child: with seven children, i takes 1, 3 and 5.
        for (int i = 1; i + 1 < dots->GetCount(); i += 2)
            colours.push_back(dots->GetItemAtIndex(i)->GetBkColor());
        return colours;
    }
    bool Shown(const wchar_t* name) { return Find(name)->IsVisible(); }
    // The colour of the banner at that place of the delivered list.
    uint32_t ColourAt(size_t index) {
        // Maps a delivered banner back to its picture colour by id; any id other than 1 or 2
        // counts as blue.
        const int32_t id = lists_.at(AdvertKind::Banner).at(index).advert.id;
        return id == 1 ? kRed : id == 2 ? kGreen : kBlue;
    }
    BannerAdvertHandler& Banner() { return *adverts().Banner(); }
    // Starts the timer's step and lets the slide end.
    void StepAndSlide() {
        // The callback begins a slide; the extra 16 ms lets Animate tick past kSlideMs so the
        // slide has ended when this returns.
        BannerTimer().callback();
        Animate(BannerAdvertHandler::kSlideMs + 16);
    }
};

// The first banner is centred at x 226 of the 452-wide button; the first dot is opaque white and
// the others use the dimmer value.
TEST_F(BannerTest, ThreeBannersSlideInTurnWithTheirDotsAndEachPictureIsFetchedOnce) {
    DeliverBanners(ThreeBanners());
    for (const char* name : {"banner_red.png", "banner_green.png", "banner_blue.png"})
        EXPECT_EQ(StandinService::Requests(std::string("/img/adverts/") + name).size(), 1u) << name;
    EXPECT_EQ(PixelAt(kLeft + 226, kTop + 50, L"banner_first"), ColourAt(0));
    EXPECT_TRUE(Shown(L"banner_dot_container"));
    EXPECT_EQ(DotColours(), (std::vector<uint32_t>{0xFFFFFFFF, 0x73FFFFFF, 0x73FFFFFF}));
    ASSERT_TRUE(BannerTimer().running);
    EXPECT_EQ(BannerTimer().interval, BannerAdvertHandler::kStepMs);

    BannerTimer().callback();
    EXPECT_TRUE(Banner().IsSliding());
    // A single tick of half of kSlideMs; below, the pixels 6 either side of the centre line at 226
    // show the outgoing and incoming pictures.
    TickAfter(BannerAdvertHandler::kSlideMs / 2);
    // Half way along the curve: the old picture left of the middle, the new one right of it.
    EXPECT_EQ(PixelAt(kLeft + 220, kTop + 50, L"banner_sliding"), ColourAt(0));
    EXPECT_EQ(PixelAt(kLeft + 232, kTop + 50, L"banner_sliding"), ColourAt(1));
    // Finishes the slide, after which both sliding layers are hidden again.
    Animate(BannerAdvertHandler::kSlideMs);
    EXPECT_FALSE(Banner().IsSliding());
    EXPECT_EQ(Banner().CurrentIndex(), 1u);
    EXPECT_EQ(PixelAt(kLeft + 10, kTop + 50, L"banner_second"), ColourAt(1));
    EXPECT_EQ(DotColours(), (std::vector<uint32_t>{0x73FFFFFF, 0xFFFFFFFF, 0x73FFFFFF}));
    EXPECT_FALSE(Shown(L"banner_layer_in"));
    EXPECT_FALSE(Shown(L"banner_layer_out"));
}

// Previous from index 0 wraps to index 2 while sliding rightwards. The timer step taken during the
// slide is logged as skipped. After the further next and previous clicks, the index still ends at
// 2.
TEST_F(BannerTest, PreviousFromTheFirstSlidesRightToTheLastAndStepsDuringASlideAreSkipped) {
    DeliverBanners(ThreeBanners());
    LogCapture log;
    adverts().OnBannerPrevClick();
    ASSERT_TRUE(Banner().IsSliding());
    // Two 16 ms ticks; the entering layer still lies left of the banner area.
    Animate(32);
    // Moving right: the new picture enters from the left.
    EXPECT_LT(Find(L"banner_layer_in")->GetPos().left, kLeft);
    BannerTimer().callback();
    EXPECT_TRUE(log.contains(L"BannerAdvertHandler::AdvanceToNext: Animation in progress, skipping"));
    adverts().OnBannerNextClick();
    adverts().OnBannerPrevClick();
    Animate(BannerAdvertHandler::kSlideMs);
    EXPECT_EQ(Banner().CurrentIndex(), 2u);
    EXPECT_EQ(PixelAt(kLeft + 10, kTop + 50, L"banner_last"), ColourAt(2));
    EXPECT_TRUE(BannerTimer().running) << "a manual step keeps the timer";

    // Next from the last index wraps back to 0.
    adverts().OnBannerNextClick();
    Animate(BannerAdvertHandler::kSlideMs + 16);
    EXPECT_EQ(Banner().CurrentIndex(), 0u);
}

// A move inside the area shows the arrows and stops the timer. A second move inside starts
// nothing. Moving to x 680, past the area's right edge at 80 + 452 = 532, hides the arrows and
// starts the timer exactly once more at kStepMs.
TEST_F(BannerTest, HoverShowsTheArrowsAndHoldsTheStepsAndLeavingStartsAFreshTimer) {
    DeliverBanners(ThreeBanners());
    const int starts = BannerTimer().starts;
    window.MoveMouse(kLeft + 100, kTop + 50);
    EXPECT_TRUE(Shown(L"banner_prev_btn"));
    EXPECT_TRUE(Shown(L"banner_next_btn"));
    EXPECT_FALSE(BannerTimer().running);
    window.MoveMouse(kLeft + 120, kTop + 60);
    EXPECT_EQ(BannerTimer().starts, starts) << "one enter per crossing";
    window.MoveMouse(kLeft + 600, kTop + 50);
    EXPECT_FALSE(Shown(L"banner_prev_btn"));
    EXPECT_TRUE(BannerTimer().running);
    EXPECT_EQ(BannerTimer().starts, starts + 1);
    EXPECT_EQ(BannerTimer().interval, BannerAdvertHandler::kStepMs);
}

// A single banner shows no dots, runs no timer and shows no arrows on hover; an empty Update then
// puts back the skin's bkimage.
TEST_F(BannerTest, OneBannerStandsStillAndAnEmptyListBringsBackTheDefaultPicture) {
    DeliverBanners(json::array({Advert(1, "banner_red.png")}));
    EXPECT_EQ(PixelAt(kLeft + 226, kTop + 50, L"banner_one"), kRed);
    EXPECT_FALSE(Shown(L"banner_dot_container"));
    EXPECT_FALSE(BannerTimer().running);
    window.MoveMouse(kLeft + 100, kTop + 50);
    EXPECT_FALSE(Shown(L"banner_prev_btn"));

    Banner().Update({});
    EXPECT_EQ(std::wstring(Find(L"banner_advert_btn")->GetBkImage().GetData()), L"img/banner_default.png");
    EXPECT_FALSE(Shown(L"banner_dot_container"));
    EXPECT_FALSE(BannerTimer().running);
}

// The WebP banner may be delivered first or second, so a second step is taken when index 1 is not
// id 2. Animate(112) runs seven 16 ms ticks, after which the sampled pixel must differ.
TEST_F(BannerTest, AnAnimatedBannerPlaysAfterItsSlide) {
    DeliverBanners(json::array({Advert(1, "banner_red.png"), Advert(2, "banner_anim.webp")}));
    // Slides until the animated one has slid in.
    StepAndSlide();
    if (lists_.at(AdvertKind::Banner).at(1).advert.id != 2) StepAndSlide();
    Weft::CControlUI* button = Find(L"banner_advert_btn");
    ASSERT_NE(Weft::CAnimatedImageDecorate::Find(button, 0), nullptr);
    const uint32_t first = PixelAt(kLeft + 10, kTop + 50, L"banner_anim_0");
    Animate(112);
    EXPECT_NE(PixelAt(kLeft + 10, kTop + 50, L"banner_anim_1"), first);
}

// Holds a slot of a control's decorates.
struct Placeholder : Weft::CControlDecorate {
    // Stop does nothing, so these decorates only occupy slots.
    void Stop() override {}
};

// Sixteen placeholder decorates take up the incoming layer's decorate slots. The step then
// switches the picture at once and leaves the layer hidden. The following step is not skipped as
// though a slide were running.
TEST_F(BannerTest, ALayerThatCannotSlideSwitchesAtOnce) {
    DeliverBanners(ThreeBanners());
    Weft::CControlUI* in = Find(L"banner_layer_in");
    for (int i = 0; i < 16; ++i)
        in->SetDecorate((L"placeholder" + std::to_wstring(i)).c_str(), new Placeholder);
    BannerTimer().callback();
    EXPECT_FALSE(Banner().IsSliding());
    EXPECT_EQ(Banner().CurrentIndex(), 1u);
    EXPECT_EQ(PixelAt(kLeft + 10, kTop + 50, L"banner_at_once"), ColourAt(1));
    EXPECT_FALSE(Shown(L"banner_layer_in"));
    BannerTimer().callback();
    EXPECT_EQ(Banner().CurrentIndex(), 2u) << "the next step is not skipped";
}

// At scale 1.5 the logged delta is -678, the 452-unit width times 1.5; it is negative because a
// forward step moves the pictures left.
TEST_F(BannerTest, AtDpiOneAndAHalfTheSlideCoversTheScaledWidth) {
    Weft::SetDpiScaling(true);
    Weft::SetDpiScale(1.5f);
    LogCapture log;
    DeliverBanners(ThreeBanners());
    BannerTimer().callback();
    Weft::SetDpiScaling(false);
    Weft::SetDpiScale(1.0f);
    EXPECT_TRUE(log.contains(L"BannerAdvertHandler::PerformTransition: Transition from 0 to 1, delta=-678"));
}

}  // namespace
}  // namespace Tarnvex::test
