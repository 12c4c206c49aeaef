// The my-games list on a real grid of real tiles: a tile's own buttons change the list
// that the grid is rebuilt from.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/local_game_model.h"
#include "library/my_game_model.h"
#include "library/recent_game_model.h"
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
class MyGamesGridTest : public ::testing::Test, protected LibraryHarness, public Weft::INotifyUI {
protected:
    // Order matters here. The factory is wired into services_ before any model is built. Recent is
    // built first, local takes recent, and the my-games model takes both. The window manager must
    // be initialised on the hidden window before the grid is attached and this fixture is added as
    // a notifier.
    MyGamesGridTest() {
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
    // Undoes the constructor in reverse. The notifier is removed first, so no click reaches a
    // half-destroyed fixture. The dialog is detached before its window is destroyed, and the
    // shared resource path is cleared so other tests do not inherit it.
    ~MyGamesGridTest() override {
        manager_.RemoveNotifier(this);
        manager_.AttachDialog(nullptr);
        ::DestroyWindow(window_);
        Weft::CWindowManagerUI::SetResourcePath(nullptr);
    }

    // Only clicks are kept. tiles_.cancelled is copied at the moment of delivery, so the test can
    // show that no request was cancelled while the window was still handling the notification.
    void Notify(Weft::NotifyMessage& msg) override {
        if (msg.sType != L"click") return;
        heard.push_back(msg.pSender);
        cancelledWhenHeard = tiles_.cancelled;
    }
    // Scans the grid cells in order and skips any cell that is not a game tile. It returns null
    // when no tile carries the id, which is how the test shows a tile was removed.
    Weft::CGameItemUI* TileOf(int32_t id) {
        for (int32_t i = 0; i < grid_->GetCellCount(); ++i) {
            auto* tile = dynamic_cast<Weft::CGameItemUI*>(grid_->GetCellAt(i));
            if (tile != nullptr && tile->GetInfo().internalId == id) return tile;
        }
        return nullptr;
    }
    // The window's own loop would take the manager's posted clean-up.
    void RunWindowCleanup() {
        MSG msg = {};
        // Using kCleanupMessage as both the lower and upper filter takes only that message and
        // leaves every other queued message alone.
        while (::PeekMessageW(&msg, window_, Weft::CWindowManagerUI::kCleanupMessage,
                              Weft::CWindowManagerUI::kCleanupMessage, PM_REMOVE)) {
            LRESULT result = 0;
            manager_.MessageHandler(msg.message, msg.wParam, msg.lParam, result);
        }
    }

    tile_test::FakeTileServices tiles_;
    // Declared after tiles_ so that it is built from the fake services once they exist.
    // acceleration_ comes from the harness base, which is built first.
    Weft::GameItemUiFactory factory_{tiles_, acceleration_};
    std::unique_ptr<RecentGameModel> recent_;
    std::unique_ptr<LocalGameModel> local_;
    std::unique_ptr<MyGameModel> myGames_;
    HWND window_ = nullptr;
    Weft::CWindowManagerUI manager_;
    Weft::CGameGridUI* grid_ = nullptr;
    // The senders of click notifications, in order of arrival. cancelledWhenHeard holds the
    // cancellation list as it stood at the last click.
    std::vector<Weft::CControlUI*> heard;
    std::vector<uint64_t> cancelledWhenHeard;
};

TEST_F(MyGamesGridTest, TheRemoveButtonsTileLivesUntilTheWindowHasHeardTheClick) {
    recent_->AddRecent(RecentGame(5));
    recent_->AddRecent(RecentGame(6));
    // Runs the tasks posted by the additions, so both games are in the recent list before the grid
    // is bound and built from it.
    RunPostedTasks();
    myGames_->BindGrid(grid_);
    ASSERT_EQ(grid_->GetCellCount(), 2);
    ASSERT_EQ(tiles_.downloads.size(), 2u) << "one cover per tile";
    Weft::CGameItemUI* doomed = TileOf(5);
    ASSERT_NE(doomed, nullptr);
    Weft::CButtonUI* remove = Weft::GameItemTestPeer(doomed).Toolbar().remove;
    ASSERT_NE(remove, nullptr);

    // The click is delivered at once. The remove handler rebuilds the grid inside this call,
    // before the fixture's Notify sees the click.
    manager_.SendNotify(remove, L"click");
    ASSERT_EQ(heard, std::vector<Weft::CControlUI*>{remove});
    EXPECT_TRUE(cancelledWhenHeard.empty()) << "the rebuild deleted the tiles under the window's notification";
    // After the rebuild only game 6 has a tile, and the recent list has dropped game 5.
    EXPECT_EQ(grid_->GetCellCount(), 1);
    EXPECT_EQ(TileOf(5), nullptr);
    EXPECT_NE(TileOf(6), nullptr);
    EXPECT_EQ(recent_->GetCount(), 1);

    // Once the notification is over, the replaced tiles go with their requests.
    RunWindowCleanup();
    // Both old tiles are replaced by the rebuild, not only the removed one. Both cover requests
    // are therefore cancelled, so the count is 2 rather than 1.
    EXPECT_EQ(tiles_.cancelled.size(), 2u);
}

}  // namespace
}  // namespace Tarnvex::test
