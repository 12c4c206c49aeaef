#include "adverts/ui/main_frame_adverts.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/adverts/fake_advert_services.h"
#include "tests/adverts/ui/advert_presenters_fixture.h"

namespace Tarnvex::test {
namespace {

using nlohmann::json;

class AdvertWiringTest : public AdvertPresentersTest {};

TEST_F(AdvertWiringTest, TheFetchIsTimedFromTheWiringAndAClosedGateDeliversToNoPresenter) {
    window.Repaint();
    // Painting alone schedules nothing; only InitAdvertHandlers does, with kFetchDelayMs as the
    // delay.
    EXPECT_EQ(scheduled_, 0);
    AnswerData(kPopPath, json::array({Advert(11, "pop_600x400.png")}));
    AnswerData(kBubblePath, json::array({Advert(21, "bubble_200x120.png")}));
    AnswerData(kBannerPath, json::array({Advert(1, "banner_red.png"), Advert(2, "banner_green.png")}));
    adverts().InitAdvertHandlers(gate_);
    EXPECT_EQ(scheduled_, 1);
    EXPECT_EQ(delayMs_, AdvertModel::kFetchDelayMs);
    ASSERT_NE(adverts().Banner(), nullptr);
    ASSERT_NE(adverts().Pop(), nullptr);
    ASSERT_NE(adverts().Bubble(), nullptr);

    // The gate is closed before the timer fires. The model still makes all three deliveries, so
    // delivered_ reaches 3, but no presenter shows anything and the banner timer stays stopped.
    gate_.Close();
    FireTimer();
    ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([this] { return delivered_ == 3; }));
    EXPECT_EQ(adverts().Pop()->Layer(), nullptr);
    EXPECT_EQ(Find(L"bubble_advert_root"), nullptr);
    EXPECT_FALSE(BannerTimer().running);
}

TEST_F(AdvertWiringTest, EachPresenterAndListenerIsReachedByItsName) {
    Deliver(json::array({Advert(11, "pop_600x400.png")}), json::array({Advert(21, "bubble_200x120.png")}),
            json::array({Advert(1, "banner_red.png"), Advert(2, "banner_green.png")}));
    EXPECT_NE(adverts().Pop()->Layer(), nullptr);
    EXPECT_NE(Find(L"bubble_advert_root"), nullptr);
    EXPECT_TRUE(BannerTimer().running);
}

// jumpType 1 with gameId 77, listed in the fake's myGames, reaches game activation as "my 77".
// jumpType 2 opens jumpUrl as a page unchanged. jumpType 3 browses the http link with its {TOKEN}
// placeholder filled in, as the expected string shows.
TEST_F(AdvertWiringTest, AClickOnAnyPresenterGoesToTheAdvertClickByItsJumpType) {
    FakeGameActivation games;
    FakeLinkOpener links;
    games.myGames = {77};
    json pop = Advert(11, "pop_600x400.png", 2);
    json bubble = Advert(21, "bubble_200x120.png", 3);
    bubble["jumpUrl"] = "http://example.com/b?t={TOKEN}";
    json banner = Advert(1, "banner_red.png", 1);
    banner["gameId"] = 77;
    Deliver(json::array({pop}), json::array({bubble}), json::array({banner}));

    const struct {
        const char* presenter;
        std::function<void()> click;
        std::function<bool()> reached;
    } rows[] = {
        {"banner, game", [this] { adverts().OnBannerClick(); },
         [&] { return games.calls == std::vector<std::wstring>{L"my 77"}; }},
        {"pop, page", [this] { window.ClickCentre(Find(L"pop_advert_image_btn")); },
         [&] { return links.pages == std::vector<std::wstring>{L"https://example.com/a?t={TOKEN}"}; }},
        {"bubble, plain link", [this] { adverts().OnBubbleImageClick(); },
         [&] { return links.browsed == std::vector<std::wstring>{L"http://example.com/b?t=clear"}; }},
    };
    for (const auto& row : rows) {
        row.click();
        EXPECT_TRUE(row.reached()) << row.presenter;
    }
    // A click on the pop-up's picture leaves the pop-up open.
    EXPECT_NE(adverts().Pop()->Layer(), nullptr);
}

// Two banners and two bubbles, each pair with a WebP picture, and an animated pop-up: the
// carousels step and the pictures play whether the window is in sight or not.
TEST_F(AdvertWiringTest, TheCarouselsAndAnimatedPicturesRunWhileTheWindowIsOutOfSight) {
    const json pop = json::array({Advert(11, "501.webp")});
    const json bubbles = json::array({Advert(21, "602.webp"), Advert(22, "bubble_200x120.png")});
    const json banners = json::array({Advert(1, "banner_anim.webp"), Advert(2, "banner_red.png")});
    const struct {
        const char* what;
        int hide;
        int show;
        // Whether the window is out of sight before the lists come.
        bool hiddenFirst;
    } cases[] = {{"hidden after the lists came", SW_HIDE, SW_SHOW, false},
                 {"lists delivered while hidden", SW_HIDE, SW_SHOW, true},
                 {"minimised after the lists came", SW_MINIMIZE, SW_RESTORE, false}};
    // For each case, assigning a new wiring destroys the old one before the model it used is
    // reset. carousels_ is emptied only after that assignment, so indexes 0 and 1 refer to timers
    // made during this case's Deliver.
    for (const auto& c : cases) {
        // A fresh main window's wiring and model, as at the start of a run.
        wiring_ = MakeWiring();
        carousels_.clear();
        model_.reset();
        delivered_ = 0;
        if (c.hiddenFirst) ::ShowWindow(window.GetHWND(), c.hide);
        Deliver(pop, bubbles, banners);
        if (!c.hiddenFirst) ::ShowWindow(window.GetHWND(), c.hide);
        EXPECT_TRUE(BannerTimer().running) << c.what;
        EXPECT_EQ(BannerTimer().interval, BannerAdvertHandler::kStepMs) << c.what;
        EXPECT_TRUE(BubbleTimer().running) << c.what;
        EXPECT_EQ(BubbleTimer().interval, BubbleAdvertHandler::kStepMs) << c.what;
        EXPECT_TRUE(animation_->running) << c.what << ": the pictures play";
        // The start count is kept so the test can show that showing the window again starts no
        // further timer.
        const int starts = BannerTimer().starts;
        ::ShowWindow(window.GetHWND(), c.show);
        EXPECT_EQ(BannerTimer().starts, starts) << c.what << ": showing again starts no second timer";
        EXPECT_TRUE(BannerTimer().running) << c.what;
    }
}

}  // namespace
}  // namespace Tarnvex::test
