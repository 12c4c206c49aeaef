// The game lists on a real grid of real tiles: a tile's own buttons change the list that
// the grid is rebuilt from, and pages of recommended games extend it.
#include <windows.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/local_game_model.h"
#include "library/my_game_model.h"
#include "library/recent_game_model.h"
#include "library/recommend_game_model.h"
#include "library/ui/accel_animation.h"
#include "library/ui/game_grid_ui.h"
#include "library/ui/game_item_factory.h"
#include "library/ui/game_item_ui.h"
#include "tests/library/library_fakes.h"
#include "tests/library/ui/fake_tile_services.h"
#include "tests/library/ui/game_item_test_peer.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/skin/custom_control_factory.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace Tarnvex::test {
namespace {

GameInfo RecentGame(int32_t id) {
    GameInfo game = Listed(id);
    // Each tile asks for its cover; a deleted tile cancels the request.
    game.detail.icon = L"https://" + std::to_wstring(id) + L".png";
    return game;
}

// The grid in a hidden window, seen by the window's notifier as the main window sees it.
class GameListGridTest : public ::testing::Test, protected LibraryHarness, public Weft::INotifyUI {
protected:
    GameListGridTest() {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        RegisterCustomControl(L"AccelAnimation",
                              [] { return static_cast<Weft::CControlUI*>(new Weft::CAccelAnimationUI()); });
        Weft::CWindowManagerUI::SetResourcePath(TARNVEX_SKIN_DIR);
        tiles_.cacheFolder = folder_.path();
        services_.items = &factory_;
        recent_ = std::make_unique<RecentGameModel>(services_);
        local_ = std::make_unique<LocalGameModel>(services_, *recent_);
        myGames_ = std::make_unique<MyGameModel>(services_, *recent_, *local_);
        window_ =
            ::CreateWindowExW(0, L"STATIC", L"grid", WS_POPUP, 0, 0, 928, 600, nullptr, nullptr, nullptr, nullptr);
        manager_.Init(window_, L"grid");
        grid_ = new Weft::CGameGridUI();
        manager_.AttachDialog(grid_);
        manager_.AddNotifier(this);
    }
    ~GameListGridTest() override {
        manager_.RemoveNotifier(this);
        manager_.AttachDialog(nullptr);
        ::DestroyWindow(window_);
        Weft::CWindowManagerUI::SetResourcePath(nullptr);
    }

    void Notify(Weft::NotifyMessage& msg) override {
        if (msg.sType != L"click") return;
        heard.push_back(msg.pSender);
        cancelledWhenHeard = tiles_.cancelled;
    }
    Weft::CGameItemUI* TileOf(int32_t id) {
        for (int32_t i = 0; i < grid_->GetCellCount(); ++i) {
            auto* tile = dynamic_cast<Weft::CGameItemUI*>(grid_->GetCellAt(i));
            if (tile != nullptr && tile->GetInfo().internalId == id) return tile;
        }
        return nullptr;
    }
    std::vector<int32_t> TileIds() {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < grid_->GetCellCount(); ++i) {
            auto* tile = dynamic_cast<Weft::CGameItemUI*>(grid_->GetCellAt(i));
            ids.push_back(tile != nullptr ? tile->GetInfo().internalId : 0);
        }
        return ids;
    }
    // The window's own loop would take the manager's posted clean-up.
    void RunWindowCleanup() {
        MSG msg = {};
        while (::PeekMessageW(&msg, window_, Weft::CWindowManagerUI::kCleanupMessage,
                              Weft::CWindowManagerUI::kCleanupMessage, PM_REMOVE)) {
            LRESULT result = 0;
            manager_.MessageHandler(msg.message, msg.wParam, msg.lParam, result);
        }
    }

    tile_test::FakeTileServices tiles_;
    Weft::GameItemUiFactory factory_{tiles_, acceleration_};
    std::unique_ptr<RecentGameModel> recent_;
    std::unique_ptr<LocalGameModel> local_;
    std::unique_ptr<MyGameModel> myGames_;
    // Made by the test that uses it; it outlives the grid it feeds.
    std::unique_ptr<RecommendGameModel> recommended_;
    HWND window_ = nullptr;
    Weft::CWindowManagerUI manager_;
    Weft::CGameGridUI* grid_ = nullptr;
    std::vector<Weft::CControlUI*> heard;
    std::vector<uint64_t> cancelledWhenHeard;
};

// The index of the tile whose remove button is clicked, among more than sixteen.
class RemoveButtonTest : public GameListGridTest, public testing::WithParamInterface<int32_t> {
protected:
    static constexpr int32_t kGames = 20;
};

TEST_P(RemoveButtonTest, TheRemoveButtonsTileLivesUntilTheWindowHasHeardTheClick) {
    for (int32_t id = 1; id <= kGames; ++id)
        recent_->AddRecent(RecentGame(id));
    RunPostedTasks();
    myGames_->BindGrid(grid_);
    RunPostedTasks();
    ASSERT_EQ(grid_->GetCellCount(), kGames);
    ASSERT_EQ(tiles_.downloads.size(), static_cast<size_t>(kGames)) << "one cover per tile";
    auto* doomed = dynamic_cast<Weft::CGameItemUI*>(grid_->GetCellAt(GetParam()));
    ASSERT_NE(doomed, nullptr);
    const int32_t doomedId = doomed->GetInfo().internalId;
    Weft::CButtonUI* remove = Weft::GameItemTestPeer(doomed).Toolbar().remove;
    ASSERT_NE(remove, nullptr);

    manager_.SendNotify(remove, L"click");
    ASSERT_EQ(heard, std::vector<Weft::CControlUI*>{remove});
    EXPECT_TRUE(cancelledWhenHeard.empty()) << "the rebuild deleted tiles under the window's notification";
    EXPECT_EQ(grid_->GetCellCount(), kGames - 1);
    EXPECT_EQ(TileOf(doomedId), nullptr);
    EXPECT_EQ(recent_->GetCount(), kGames - 1);

    // Once the notification is over, every replaced tile goes with its request.
    RunWindowCleanup();
    EXPECT_EQ(tiles_.cancelled.size(), static_cast<size_t>(kGames));
}

INSTANTIATE_TEST_SUITE_P(LastAndMiddle, RemoveButtonTest, testing::Values(19, 10));

// The grid grows by a page's new cells only, after the cells it shows, also when the page
// arrives just after the grid was rebuilt.
TEST_F(GameListGridTest, APageOfRecommendedGamesFollowsTheCellsOfARebuild) {
    recommended_ = std::make_unique<RecommendGameModel>(services_, *recent_, *local_);
    RecommendGameModel& recommended = *recommended_;
    recommended.BindGrid(grid_);
    recommended.FetchAll();
    korvane::ResponseViewListGamePcRecommendCategoryPairVo categories;
    categories.data = {{4, L"Four"}, {5, L"Five"}};
    FakeBusiness::Answer(business_.categories, true, categories);
    RunPostedTasks();
    ASSERT_EQ(recommended.GetCurrentCategoryId(), 4);
    const auto ids = [](int32_t first, int32_t count) {
        std::vector<int32_t> run(static_cast<size_t>(count));
        std::iota(run.begin(), run.end(), first);
        return run;
    };
    constexpr int64_t kGeneration = 1;
    recommended.AppendCategoryGames(4, ids(100, 60), kGeneration);
    ASSERT_EQ(TileIds(), ids(100, 60));

    recommended.SelectCategory(5);
    recommended.SelectCategory(4);
    recommended.AppendCategoryGames(4, ids(160, 30), kGeneration);
    RunPostedTasks();
    EXPECT_EQ(TileIds(), ids(100, 90));
}

}  // namespace
}  // namespace Tarnvex::test
