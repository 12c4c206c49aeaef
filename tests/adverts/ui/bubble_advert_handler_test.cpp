/*
 * Tests the bubble advert in two ways. MinimumSize is checked directly on small and large
 * pictures. Through the presenters fixture, the tests check the bubble's place above the window's
 * bottom-right corner, its rotation on the bubble timer, and how it handles empty, repeated and
 * post-close lists. Control positions, the handler's index and the log are read for this.
 */
#include "adverts/ui/bubble_advert_handler.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/adverts/ui/advert_presenters_fixture.h"
#include "tests/support/fakes/log_capture.h"
#include "toolkit/core/control/container.h"

namespace Tarnvex::test {
namespace {

using nlohmann::json;
using tarnvex::test::LogCapture;

// The smaller side is raised to 20 and the other side scaled in proportion, with the fraction
// dropped. For 3x7, 7 * 20 / 3 = 46.67 is shown as 46. A 200x120 picture is left unchanged.
TEST(BubbleSizeTest, APictureBelowTwentyPixelsGrowsKeepingItsShape) {
    const struct {
        int width, height, shownWidth, shownHeight;
    } cases[] = {{10, 40, 20, 80}, {40, 10, 80, 20}, {15, 15, 20, 20}, {3, 7, 20, 46}, {200, 120, 200, 120}};
    for (const auto& c : cases) {
        const SIZE shown = BubbleAdvertHandler::MinimumSize(c.width, c.height);
        EXPECT_EQ(shown.cx, c.shownWidth) << c.width << "x" << c.height;
        EXPECT_EQ(shown.cy, c.shownHeight) << c.width << "x" << c.height;
    }
}

class BubbleTest : public AdvertPresentersTest {
protected:
    void DeliverBubbles(const json& bubbles) { Deliver(json::array(), bubbles, json::array()); }
    RECT Pos(const wchar_t* name) {
        // Repaints first so that the layout has placed the control before its position is read.
        window.Repaint();
        return Find(name)->GetPos();
    }
    const std::vector<AdvertWithPath>& Delivered() { return lists_.at(AdvertKind::Bubble); }
};

// A 200x120 picture gives a 210x130 root; the close button sits in the root's top-right 20x20
// corner.
TEST_F(BubbleTest, TheBubbleSitsAboveTheBottomRightCornerBelowTheOverlays) {
    DeliverBubbles(json::array({Advert(1, "bubble_200x120.png")}));
    const RECT bubble = Pos(L"bubble_advert_root");
    EXPECT_EQ(bubble.left, 854);
    EXPECT_EQ(bubble.top, 449);
    EXPECT_EQ(bubble.right, 1064);
    EXPECT_EQ(bubble.bottom, 579);
    const RECT close = Find(L"bubble_advert_close_btn")->GetRelativePos();
    EXPECT_EQ(close.left, 190);
    EXPECT_EQ(close.top, 0);
    EXPECT_EQ(close.right, 210);
    EXPECT_EQ(close.bottom, 20);
    EXPECT_FALSE(BubbleTimer().running) << "one bubble stands still";
    // Just before the overlay container, which covers it.
    auto* root = static_cast<Weft::IContainerUI*>(window.GetManager().GetRoot()->QueryInterfaceByName(L"IContainer"));
    EXPECT_EQ(root->GetItemIndex(Find(L"bubble_advert_root")), root->GetItemIndex(window.OverlayRoot()) - 1);
}

// Each step moves the index to 1, then 2, then wraps to 0. The root is always the shown size plus
// 10 each way and stays anchored at right 1064 and bottom 579, so it grows up and to the left.
TEST_F(BubbleTest, ThreeBubblesRotateAndTheLayerFollowsTheirSizes) {
    DeliverBubbles(
        json::array({Advert(1, "bubble_200x120.png"), Advert(2, "bubble_10x40.png"), Advert(3, "bubble_3x7.png")}));
    ASSERT_TRUE(BubbleTimer().running);
    EXPECT_EQ(BubbleTimer().interval, BubbleAdvertHandler::kStepMs);
    // By id: the picture's size as shown.
    const std::map<int32_t, SIZE> sizes = {{1, {200, 120}}, {2, {20, 80}}, {3, {20, 46}}};
    for (const size_t index : {1u, 2u, 0u}) {
        BubbleTimer().callback();
        EXPECT_EQ(adverts().Bubble()->CurrentIndex(), index);
        // Sizes are looked up by id, since delivery order follows the order in which downloads
        // completed.
        const SIZE shown = sizes.at(Delivered().at(index).advert.id);
        const RECT bubble = Pos(L"bubble_advert_root");
        EXPECT_EQ(bubble.right - bubble.left, shown.cx + 10) << index;
        EXPECT_EQ(bubble.bottom - bubble.top, shown.cy + 10) << index;
        EXPECT_EQ(bubble.right, 1064);
        EXPECT_EQ(bubble.bottom, 579);
    }
}

TEST_F(BubbleTest, AClosedBubbleIgnoresLaterListsAndAnEmptyListKeepsAShownOne) {
    DeliverBubbles(json::array({Advert(1, "bubble_200x120.png"), Advert(2, "bubble_15x15.png")}));
    const std::vector<AdvertWithPath> first = Delivered();
    // An empty list leaves the bubble that is already shown in place.
    adverts().Bubble()->Update({});
    EXPECT_NE(Find(L"bubble_advert_root"), nullptr);

    // A second list builds the layer again from its first advert.
    BubbleTimer().callback();
    EXPECT_EQ(adverts().Bubble()->CurrentIndex(), 1u);
    // Updating with a list, even the same one, resets the index to 0.
    adverts().Bubble()->Update(first);
    EXPECT_EQ(adverts().Bubble()->CurrentIndex(), 0u);
    EXPECT_NE(Find(L"bubble_advert_root"), nullptr);

    // After the close button is used, later lists are refused with a log line and no layer is
    // built.
    window.ClickCentre(Find(L"bubble_advert_close_btn"));
    EXPECT_EQ(Find(L"bubble_advert_root"), nullptr);
    LogCapture log;
    adverts().Bubble()->Update(first);
    EXPECT_TRUE(log.contains(L"BubbleAdvertHandler::Update: Bubble adverts closed this session, skipping display"));
    EXPECT_EQ(Find(L"bubble_advert_root"), nullptr);
}

}  // namespace
}  // namespace Tarnvex::test
