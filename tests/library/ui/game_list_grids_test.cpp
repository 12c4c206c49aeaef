// The game lists on a real grid of real tiles: a tile's own buttons change the list that
// the grid is rebuilt from, and pages of recommended games extend it.
#include <windows.h>

#include <algorithm>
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
#include "tests/toolkit/render/pixel_surface.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/image/picture_budget.h"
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

// Covers in the cache folder, which the program names as the pictures from the network,
// with a total of decoded pictures that holds three of them.
class CoverTotalTest : public GameListGridTest {
protected:
    static constexpr int kCoverWidth = 230;
    static constexpr int kCoverHeight = 340;
    static constexpr uint64_t kCoverBytes = kCoverWidth * kCoverHeight * 4;
    static constexpr SIZE kWindow = {928, 600};

    CoverTotalTest() {
        Weft::PictureBudget::SetNetworkFolder(folder_.path() + L"\\", Weft::PictureBudget::PixelsFor(1080, 692),
                                              3 * kCoverBytes);
    }
    ~CoverTotalTest() override { Weft::PictureBudget::SetNetworkFolder(L"", 0); }

    // Each game's cover, one colour of its own, cached as the downloader leaves it.
    static uint32_t ColourOf(int32_t id) { return 0x203040u * static_cast<uint32_t>(id); }
    void CacheCover(int32_t id) {
        const std::vector<uint32_t> pixels(kCoverWidth * kCoverHeight, 0xFF000000u | ColourOf(id));
        ASSERT_TRUE(toolkit_test::WritePng(folder_.file(std::to_wstring(id) + L".png"), pixels.data(), kCoverWidth,
                                           kCoverHeight));
    }
    // The games whose covers the window shows when it is painted now.
    std::vector<int32_t> ShownCovers(const std::wstring& shot) {
        grid_->SetPos(RECT{0, 0, kWindow.cx, kWindow.cy}, false);
        toolkit_test::PixelSurface surface(kWindow.cx, kWindow.cy);
        EXPECT_TRUE(manager_.PaintTreeInto(surface.dc(), kWindow, {0, 0, kWindow.cx, kWindow.cy}, nullptr));
        surface.SavePng(shot);
        std::vector<int32_t> shown;
        for (const int32_t id : TileIds()) {
            const RECT cover = Weft::GameItemTestPeer(TileOf(id)).Base().GetCover()->GetPos();
            if ((surface.At((cover.left + cover.right) / 2, (cover.top + cover.bottom) / 2) & 0xFFFFFF) == ColourOf(id))
                shown.push_back(id);
        }
        std::sort(shown.begin(), shown.end());
        return shown;
    }
};

// Past the total, the covers no paint draws any more make room for those the window shows,
// and come back from their files when they are shown again; memory stays within the total.
TEST_F(CoverTotalTest, CoversNoLongerShownMakeRoomForNewOnes) {
    for (int32_t id = 1; id <= 4; ++id) {
        CacheCover(id);
        recent_->AddRecent(RecentGame(id));
    }
    myGames_->BindGrid(grid_);
    RunPostedTasks();
    ASSERT_EQ(grid_->GetCellCount(), 4);
    ASSERT_TRUE(tiles_.downloads.empty()) << "every cover from the cache";
    const std::vector<int32_t> firstShown = ShownCovers(L"covers_four");
    ASSERT_EQ(firstShown.size(), 3u) << "the paint keeps what it shows and has no room for a fourth";
    EXPECT_LE(Weft::PictureBudget::HeldNetworkBytes(), 3 * kCoverBytes);
    int32_t fourth = 0;
    for (int32_t id = 1; id <= 4; ++id) {
        if (std::find(firstShown.begin(), firstShown.end(), id) == firstShown.end()) fourth = id;
    }

    for (const int32_t id : firstShown)
        recent_->RemoveItem(Listed(id));
    RunPostedTasks();
    ASSERT_EQ(TileIds(), std::vector<int32_t>{fourth});
    EXPECT_EQ(ShownCovers(L"covers_fourth_alone"), std::vector<int32_t>{fourth});

    recent_->AddRecent(RecentGame(firstShown[0]));
    RunPostedTasks();
    std::vector<int32_t> both = {firstShown[0], fourth};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(ShownCovers(L"covers_one_back"), both) << "read again from its file";
    EXPECT_LE(Weft::PictureBudget::HeldNetworkBytes(), 3 * kCoverBytes);
}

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
