/*
 * Tests for the game tile (CGameItemUI). Each tile is built in a hidden window from the program's
 * skin files, with fake tile services and a fake acceleration model. Every test makes tiles
 * through the fixture's Tile helper and drives them with synthetic events, notifications or raw
 * window messages. GameItemTestPeer reads the tile's private views, and the fakes record
 * downloads, pending answers, cancellations and stops for the checks. The suites cover naming,
 * view states, hover, texts, the platform strip, DPI, missing layouts, click routing, the stop
 * prompt, the cover cache and the placeholder.
 */
#include "library/ui/game_item_ui.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "library/prompt_handler.h"
#include "library/ui/accel_animation.h"
#include "library/ui/game_item_placeholder_ui.h"
#include "tests/library/ui/fake_tile_services.h"
#include "tests/library/ui/game_item_test_peer.h"
#include "tests/support/fakes/fake_game_acceleration.h"
#include "tests/support/programs/unix_shell.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/controls/layout/container.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/custom_control_factory.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/canvas/canvas_link_install.h"

namespace {

using tile_test::FakeTileServices;
using Weft::CGameItemUI;

// An eight-byte signature followed by sixteen zero bytes. The cover test writes it as good.png,
// which the tile takes straight from the cache, while bad.png, holding HTML text, is downloaded
// instead.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(16, '\0');

// Sets both internalId and detail.id to the same id, so names, click texts and lookups agree. An
// empty icon means the tile has no cover URL and starts no download.
GameInfo Game(int32_t id, const std::wstring& icon = L"") {
    GameInfo game;
    game.internalId = id;
    game.detail.id = id;
    game.detail.gameName = L"Game " + std::to_wstring(id);
    game.detail.icon = icon;
    return game;
}

// Tiles in a hidden window's root, built from the program's skin files.
class GameItemTest : public ::testing::Test {
protected:
    // Runs before each test. Stock controls and the AccelAnimation custom control are registered
    // before any tile is built, so the skin files can create them by class name.
    void SetUp() override {
        Weft::InstallCanvasLink();
        Weft::RegisterStockControls();
        RegisterCustomControl(L"AccelAnimation",
                              [] { return static_cast<Weft::CControlUI*>(new Weft::CAccelAnimationUI()); });
        Weft::CWindowManagerUI::SetResourcePath(TARNVEX_SKIN_DIR);
        // Cover cache files written by a test land in its own temporary folder, and the tile looks
        // for them there.
        services_.cacheFolder = cache_.path();
        // WS_POPUP without WS_VISIBLE keeps the 800×600 window hidden; it only gives the manager a
        // real HWND.
        window_ =
            ::CreateWindowExW(0, L"STATIC", L"tiles", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        manager_.Init(window_, L"tiles");
        root_ = new Weft::CContainerUI();
        // A removed tile goes at once: its deletion shows in the services it leaves.
        root_->SetDelayedDestroy(false);
        manager_.AttachDialog(root_);
    }
    // Resets global state that single tests change: DPI scaling from the DPI test, the prompt
    // handler that captures a test's locals, and the resource path that the missing-layout suite
    // points at a temporary folder. The dialog is detached before its window is destroyed.
    void TearDown() override {
        Weft::SetDpiScaling(false);
        Weft::SetDpiScale(1.0f);
        SetPromptHandler(nullptr);
        manager_.AttachDialog(nullptr);
        ::DestroyWindow(window_);
        Weft::CWindowManagerUI::SetResourcePath(nullptr);
    }
    // The root takes ownership of the tile. A full tile is placed at 230×374 and a compact one at
    // 168×324. The tile is made compact before it gets its info, and it is placed only after it
    // joins the root.
    CGameItemUI* Tile(const GameInfo& game, bool compact = false) {
        auto* tile = new CGameItemUI(services_, acceleration_);
        tile->SetCompact(compact);
        tile->SetInfo(game);
        root_->Add(tile);
        tile->SetPos(RECT{0, 0, compact ? 168 : 230, compact ? 324 : 374}, false);
        return tile;
    }
    // Sends the event straight to the tile's DoEvent, without a hit test; the type defaults to
    // mouse-enter. In a full tile, y 100 lies on the cover and y 360 below it.
    void Enter(CGameItemUI* tile, POINT point, int kind = Weft::kEventMouseEnter) {
        Weft::ControlEvent event;
        event.Type = kind;
        event.pSender = tile;
        event.ptMouse = point;
        tile->DoEvent(event);
    }
    // A view whose layout failed has no root, and counts as hidden here.
    static bool Shown(const Weft::ViewWrapper& view) {
        return view.GetRoot() != nullptr && view.GetRoot()->IsVisible();
    }

    tarnvex::test::ScopedMainThread mainThread_;
    tarnvex::test::TempFolder cache_;
    // Shared by every tile the fixture makes. Tests read its downloads, pending answers (keyed by
    // request id), cancelled ids and stops.
    FakeTileServices services_;
    tarnvex::test::FakeGameAcceleration acceleration_;
    HWND window_ = nullptr;
    Weft::CWindowManagerUI manager_;
    Weft::CContainerUI* root_ = nullptr;
};

// Name cases: a server id 1234 gives game_item_1234. With no id, the local gameId path is used,
// each colon, backslash and space turning into an underscore, so "C:\Games\x y" becomes
// game_item_C__Games_x_y. An empty GameInfo gives an empty name. Sub-controls then append a suffix
// to the tile's name.
TEST_F(GameItemTest, NamesComeFromTheServerIdTheLocalIdOrTheGameId) {
    GameInfo local;
    local.gameId = L"C:\\Games\\x y";
    const std::pair<GameInfo, std::wstring> cases[] = {
        {Game(1234), L"game_item_1234"}, {local, L"game_item_C__Games_x_y"}, {GameInfo{}, L""}};
    for (const auto& [game, name] : cases)
        EXPECT_EQ(Weft::MakeItemName(game), name);
    CGameItemUI* tile = Tile(Game(1234));
    EXPECT_EQ(std::wstring(tile->GetName().GetData()), L"game_item_1234");
    EXPECT_EQ(std::wstring(Weft::GameItemTestPeer(tile).Toolbar().background->GetName().GetData()),
              L"game_item_1234_accelerate");
    EXPECT_EQ(std::wstring(Weft::GameItemTestPeer(tile).Detail().stop->GetName().GetData()), L"game_item_1234_stop");
}

// The model value is cast to AccelState, and the view is 0 idle, 1 hover, 2 starting or 3
// accelerating. Model 1 hovers only over the cover, model 2 shows starting either way, and models
// 0 and 5 stay idle even over the cover.
TEST_F(GameItemTest, ViewStatesFollowTheModelAndTheCoverHover) {
    struct Case {
        int32_t model;
        bool overCover;
        int32_t view;
    };
    const Case cases[] = {{1, false, 0}, {1, true, 1}, {2, false, 2}, {2, true, 2},
                          {3, true, 3},  {0, true, 0}, {5, false, 0}};
    for (const Case& c : cases) {
        acceleration_.Set(Game(7), static_cast<AccelState>(c.model));
        CGameItemUI* tile = Tile(Game(7));
        Enter(tile, c.overCover ? POINT{100, 100} : POINT{100, 360});
        // Re-reads the model after the hover, so the view reflects both inputs.
        tile->RefreshAccelState();
        EXPECT_EQ(Weft::GameItemTestPeer(tile).ViewState(), c.view) << c.model << " " << c.overCover;
        EXPECT_EQ(Shown(Weft::GameItemTestPeer(tile).Toolbar()), c.view == 1) << c.model;
        EXPECT_EQ(Shown(Weft::GameItemTestPeer(tile).Anim()), c.view == 2) << c.model;
        // The animation ring must exist and be running only in the starting view.
        EXPECT_EQ(Weft::GameItemTestPeer(tile).Anim().GetRing() != nullptr &&
                      Weft::GameItemTestPeer(tile).Anim().GetRing()->IsRunning(),
                  c.view == 2);
        EXPECT_EQ(Shown(Weft::GameItemTestPeer(tile).Detail()), c.view == 3) << c.model;
        // With delayed destroy off, the tile is deleted here, before the next case builds another
        // tile for the same game.
        root_->Remove(tile, false);
    }
}

// Hover follows where the pointer is, not the event type alone. A leave reported over the cover
// keeps the hover, and only a leave below the cover clears it.
TEST_F(GameItemTest, AnEnterBelowTheCoverIsNoHoverAndALeaveOverItKeepsIt) {
    CGameItemUI* tile = Tile(Game(7));
    Enter(tile, {100, 360});
    EXPECT_EQ(Weft::GameItemTestPeer(tile).ViewState(), 0);
    Enter(tile, {100, 100});
    EXPECT_EQ(Weft::GameItemTestPeer(tile).ViewState(), 1);
    Enter(tile, {100, 100}, Weft::kEventMouseLeave);
    EXPECT_EQ(Weft::GameItemTestPeer(tile).ViewState(), 1) << "the toolbar took the mouse over the cover";
    Enter(tile, {100, 360}, Weft::kEventMouseLeave);
    EXPECT_EQ(Weft::GameItemTestPeer(tile).ViewState(), 0);
}

// Elapsed seconds are shown as hours:minutes:seconds, with the hours at least two digits and not
// capped. 3725 s = 1 h 2 min 5 s gives 01:02:05, and 360000 s = 100 h gives 100:00:00. Latency
// shows "--" until a delay arrives, and again for a negative delay.
TEST_F(GameItemTest, ElapsedTimeAndLatencyShowOnlyWhileAccelerating) {
    const std::pair<uint64_t, std::wstring> cases[] = {{3725, L"01:02:05"}, {360000, L"100:00:00"}, {0, L"00:00:00"}};
    for (const auto& [seconds, text] : cases) {
        acceleration_.elapsed = static_cast<int64_t>(seconds);
        acceleration_.Set(Game(9), AccelState::Accelerating);
        CGameItemUI* tile = Tile(Game(9));
        EXPECT_EQ(std::wstring(Weft::GameItemTestPeer(tile).Detail().elapsed->GetText().GetData()), text);
        EXPECT_EQ(std::wstring(Weft::GameItemTestPeer(tile).Detail().latency->GetText().GetData()), L"--")
            << "nothing measured yet";
        tile->SetNetDelay(42);
        EXPECT_EQ(std::wstring(Weft::GameItemTestPeer(tile).Detail().latency->GetText().GetData()), L"42");
        tile->SetNetDelay(-1);
        EXPECT_EQ(std::wstring(Weft::GameItemTestPeer(tile).Detail().latency->GetText().GetData()), L"--")
            << "a failed probe";
        root_->Remove(tile, false);
    }
    // An idle tile leaves the elapsed text empty even though the fake reports 5 seconds.
    acceleration_.Set(Game(9), AccelState::Idle);
    acceleration_.elapsed = 5;
    CGameItemUI* idle = Tile(Game(9));
    EXPECT_EQ(std::wstring(Weft::GameItemTestPeer(idle).Detail().elapsed->GetText().GetData()), L"");
}

// Startup entries have distribute types 1, 0 and 3. The strip holds three children, icon, spacer,
// icon, so type 0 adds no icon. freeStatus 2 gives the compact badge free_min, and 3 gives
// limited_free on a full tile.
TEST_F(GameItemTest, TheCompactPlatformStripAndTheBadges) {
    GameInfo game = Game(3);
    for (int32_t platform : {1, 0, 3}) {
        korvane::PcStartupVo entry;
        entry.distributeType = platform;
        game.detail.startup.push_back(entry);
    }
    game.detail.freeStatus = 2;
    CGameItemUI* compact = Tile(game, true);
    Weft::CHorizontalLayoutUI* strip = Weft::GameItemTestPeer(compact).Base().GetStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->IsVisible());
    ASSERT_EQ(strip->GetCount(), 3) << "icon, spacer, icon";
    EXPECT_EQ(std::wstring(strip->GetItemAtIndex(0)->GetBkImage().GetData()), L"img/icon_steam.png");
    EXPECT_EQ(std::wstring(strip->GetItemAtIndex(2)->GetBkImage().GetData()), L"img/icon_epic.png");
    EXPECT_EQ(strip->GetItemAtIndex(1)->GetFixedWidth(), 4);
    // Laid out again at compact size. The strip then spans x 4 to 40 and y 230 to 250, a 36×20
    // box.
    compact->SetPos(RECT{0, 0, 168, 324}, false);
    EXPECT_EQ(strip->GetPos().left, 4);
    EXPECT_EQ(strip->GetPos().right, 40);
    EXPECT_EQ(strip->GetPos().top, 230);
    EXPECT_EQ(strip->GetPos().bottom, 250);
    // Finds the badge by its skin name "free_status" among the tile's sub-controls.
    auto badge = [&](CGameItemUI* tile) {
        return std::wstring(manager_.FindSubControlByName(tile, L"free_status")->GetBkImage().GetData());
    };
    EXPECT_EQ(badge(compact), L"img/free_min.png");
    game.detail.freeStatus = 3;
    EXPECT_EQ(badge(Tile(game)), L"img/limited_free.png");
}

// DPI scaling is on for every scale except 1.0. Position and size are checked against one
// ScaleValue of the 100% numbers, so a strip scaled twice would fail. Its foot must also stay
// within the cover.
TEST_F(GameItemTest, ThePlatformStripIsScaledOnceAtEveryDpi) {
    GameInfo game = Game(3);
    for (int32_t platform : {1, 3}) {
        korvane::PcStartupVo entry;
        entry.distributeType = platform;
        game.detail.startup.push_back(entry);
    }
    for (const float scale : {1.0f, 1.25f, 1.5f}) {
        SCOPED_TRACE(scale);
        Weft::SetDpiScaling(scale != 1.0f);
        Weft::SetDpiScale(scale);
        CGameItemUI* tile = Tile(game, true);
        tile->SetPos(RECT{0, 0, Weft::ScaleValue(168), Weft::ScaleValue(324)}, false);
        Weft::CHorizontalLayoutUI* strip = Weft::GameItemTestPeer(tile).Base().GetStrip();
        ASSERT_NE(strip, nullptr);
        const RECT place = strip->GetPos();
        EXPECT_EQ(place.left, Weft::ScaleValue(4));
        EXPECT_EQ(place.top, Weft::ScaleValue(230)) << "over the cover's foot, above the name";
        EXPECT_EQ(place.right - place.left, Weft::ScaleValue(36));
        EXPECT_EQ(place.bottom - place.top, Weft::ScaleValue(20));
        EXPECT_LE(place.bottom, Weft::GameItemTestPeer(tile).Base().GetCover()->GetPos().bottom);
        root_->Remove(tile, false);
    }
}

// A skin folder holding the program's layouts but the one named.
class GameItemWithoutLayerTest : public GameItemTest {
protected:
    // skin_ is shared across the loop of the test below, so a layout copied in an earlier pass is
    // deleted explicitly after the copy. The name match ignores case, and CopyFileW with FALSE
    // overwrites files left by the earlier pass.
    void UseSkinWithout(const wchar_t* missing) {
        const std::wstring from = std::wstring(TARNVEX_SKIN_DIR) + L"\\";
        WIN32_FIND_DATAW found = {};
        HANDLE search = ::FindFirstFileW((from + L"*.xml").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        do {
            if (_wcsicmp(found.cFileName, missing) != 0)
                ::CopyFileW((from + found.cFileName).c_str(), skin_.file(found.cFileName).c_str(), FALSE);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        ::DeleteFileW(skin_.file(missing).c_str());
        Weft::CWindowManagerUI::SetResourcePath(skin_.path().c_str());
    }

    tarnvex::test::TempFolder skin_;
};

// For each missing layout, the tile keeps no child and every view drops its root and sub-control
// pointers. The later calls then exercise a tile with nothing to show: layout, delay, state
// change, hover, refresh and a late cover answer.
TEST_F(GameItemWithoutLayerTest, ATileMissingOneLayerKeepsNoneAndStillWorks) {
    for (const wchar_t* missing : {L"gameitem_bk.xml", L"float_go_accel.xml", L"float_accel_detail.xml"}) {
        SCOPED_TRACE(missing);
        UseSkinWithout(missing);
        acceleration_.Set(Game(8), AccelState::Accelerating);
        // The icon URL makes the tile start a download, whose answer is delivered below.
        CGameItemUI* tile = Tile(Game(8, L"https://late.png"));
        EXPECT_EQ(tile->GetCount(), 0) << "no layer at all";
        for (const Weft::ViewWrapper* view :
             {static_cast<const Weft::ViewWrapper*>(&Weft::GameItemTestPeer(tile).Base()),
              static_cast<const Weft::ViewWrapper*>(&Weft::GameItemTestPeer(tile).Toolbar()),
              static_cast<const Weft::ViewWrapper*>(&Weft::GameItemTestPeer(tile).Anim()),
              static_cast<const Weft::ViewWrapper*>(&Weft::GameItemTestPeer(tile).Detail())})
            EXPECT_EQ(view->GetRoot(), nullptr) << "a view kept a root that was deleted";
        EXPECT_EQ(Weft::GameItemTestPeer(tile).Base().GetCover(), nullptr);
        EXPECT_EQ(Weft::GameItemTestPeer(tile).Toolbar().remove, nullptr);
        EXPECT_EQ(Weft::GameItemTestPeer(tile).Detail().latency, nullptr);
        // What later comes to a tile: layout, state, delay, a hover and the cover's answer.
        tile->SetPos(RECT{0, 0, 230, 374}, true);
        tile->SetNetDelay(12);
        acceleration_.Set(Game(8), AccelState::Idle);
        Enter(tile, {100, 100});
        tile->RefreshAccelState();
        EXPECT_EQ(Weft::GameItemTestPeer(tile).ViewState(), 0);
        ASSERT_FALSE(services_.pending.empty());
        // The highest-keyed pending answer is this tile's request; it reports success with a cache
        // path.
        services_.pending.rbegin()->second(true, cache_.file(L"late.png"), "");
        root_->Remove(tile, false);
    }
}

// Pointer routing: background gives click, accelerate tool 1, pin tool 2, remove tool 3, and
// detail the detail callback. Name routing: toolbar gives click, detailBtn detail, removeBtn tool
// 3, and bkImage nothing. That is eight entries from nine sends.
TEST_F(GameItemTest, ClicksAreRoutedByPointerAndBySkinName) {
    CGameItemUI* tile = Tile(Game(5));
    std::vector<std::wstring> seen;
    tile->SetClickCallback([&](const GameInfo& game) { seen.push_back(L"click " + std::to_wstring(game.detail.id)); });
    tile->SetDetailCallback([&](const GameInfo&) { seen.push_back(L"detail"); });
    tile->SetToolbarCallback(
        [&](const GameInfo&, Tarnvex::ToolbarCommand command) { seen.push_back(L"tool " + std::to_wstring(command)); });
    const auto& toolbar = Weft::GameItemTestPeer(tile).Toolbar();
    for (Weft::CControlUI* sender :
         {static_cast<Weft::CControlUI*>(toolbar.background), static_cast<Weft::CControlUI*>(toolbar.accelerate),
          static_cast<Weft::CControlUI*>(toolbar.pin), static_cast<Weft::CControlUI*>(toolbar.remove),
          static_cast<Weft::CControlUI*>(Weft::GameItemTestPeer(tile).Detail().detail)})
        manager_.SendNotify(sender, L"click");
    // One bare control is renamed for each message and passed straight to OnNotify, bypassing the
    // manager.
    Weft::CControlUI named;
    for (const wchar_t* name : {L"toolbar", L"detailBtn", L"removeBtn", L"bkImage"}) {
        named.SetName(name);
        Weft::NotifyMessage message;
        message.sType = L"click";
        message.pSender = &named;
        tile->OnNotify(&message);
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"click 5", L"tool 1", L"tool 2", L"tool 3", L"detail", L"click 5",
                                               L"detail", L"tool 3"}));
}

TEST_F(GameItemTest, APressInTheHoveredCoversMiddleReachesItsAccelerateLayer) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        CGameItemUI* tile = Tile(Game(5), compact);
        // The cover's middle: x is half the tile width (230/2 = 115, 168/2 = 84).
        const POINT middle = compact ? POINT{84, 127} : POINT{115, 170};
        Enter(tile, middle);
        ASSERT_EQ(Weft::GameItemTestPeer(tile).ViewState(), 1);
        // The root is placed over the window so the manager's hit test can reach the tile, and the
        // tile is relaid so the shown toolbar gets its place.
        root_->SetPos(RECT{0, 0, 800, 600}, false);
        tile->SetPos(tile->GetPos(), false);
        EXPECT_EQ(manager_.FindControlAt(middle), Weft::GameItemTestPeer(tile).Toolbar().background);
        root_->Remove(tile, false);
    }
}

// Presses as the window receives them: the skin's layers decide which control takes each.
TEST_F(GameItemTest, PressesOnTheHoverToolbarReachItsControls) {
    // Window coordinates. The root sits at the origin, so they are also tile coordinates.
    const struct {
        POINT at;
        const wchar_t* heard;
    } cases[] = {
        {{20, 20}, L"click 5"},   // the cover's corner
        {{55, 314}, L"click 5"},  // the accelerate strip
        {{124, 314}, L"tool 1"},  // the node button beside it
    };
    // The window's hit test starts at the root.
    root_->SetPos(RECT{0, 0, 800, 600}, false);
    for (const auto& c : cases) {
        CGameItemUI* tile = Tile(Game(5));
        std::vector<std::wstring> seen;
        tile->SetClickCallback(
            [&](const GameInfo& game) { seen.push_back(L"click " + std::to_wstring(game.detail.id)); });
        tile->SetToolbarCallback([&](const GameInfo&, Tarnvex::ToolbarCommand command) {
            seen.push_back(L"tool " + std::to_wstring(command));
        });
        Enter(tile, {100, 100});
        ASSERT_TRUE(Shown(Weft::GameItemTestPeer(tile).Toolbar()));
        // Laid out again, as the paint after the toolbar showed would.
        tile->SetPos(tile->GetPos(), false);
        LRESULT result = 0;
        const LPARAM at = MAKELPARAM(c.at.x, c.at.y);
        // Each press goes through the manager's message handler as move, down and up, as the
        // window would deliver it.
        for (const auto& [message, keys] :
             {std::pair<UINT, WPARAM>{WM_MOUSEMOVE, 0}, std::pair<UINT, WPARAM>{WM_LBUTTONDOWN, MK_LBUTTON},
              std::pair<UINT, WPARAM>{WM_LBUTTONUP, 0}})
            manager_.MessageHandler(message, keys, at, result);
        EXPECT_EQ(seen, std::vector<std::wstring>{c.heard}) << c.at.x << "," << c.at.y;
        root_->Remove(tile, false);
    }
}

// Confirming the stop records one stop, with a reason code and text, and the completion then
// refreshes the tile from the model. The second part deletes the tile before the completion runs.
TEST_F(GameItemTest, StopAsksThenStopsBehindTheOverlayAndALateCompletionDoesNothing) {
    struct Asked {
        std::wstring title, text;
        int32_t buttons;
        std::function<void(PromptResult)> callback;
    };
    std::vector<Asked> asked;
    SetPromptHandler([&](const std::wstring& title, const std::wstring& text, int32_t buttons,
                         std::function<void(PromptResult)> callback) {
        asked.push_back({title, text, buttons, std::move(callback)});
    });
    acceleration_.Set(Game(11), AccelState::Accelerating);
    CGameItemUI* tile = Tile(Game(11));
    manager_.SendNotify(Weft::GameItemTestPeer(tile).Detail().stop, L"click");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, L"确认停止");
    EXPECT_EQ(asked[0].text, L"停止加速可能导致游戏重连，是否停止加速？");
    EXPECT_EQ(asked[0].buttons, 3);
    // The same captured callback is called with cancel and then with confirm. Only confirm records
    // a stop, and after cancel the tile stays accelerating.
    asked[0].callback(kPromptCancel);
    EXPECT_TRUE(services_.stops.empty());
    EXPECT_EQ(Weft::GameItemTestPeer(tile).ViewState(), 3);
    asked[0].callback(kPromptConfirm);
    ASSERT_EQ(services_.stops.size(), 1u);
    EXPECT_EQ(services_.stops[0], (std::pair<int32_t, std::wstring>{7, L"用户主动停止加速"}));
    acceleration_.Set(Game(11), AccelState::Idle);
    services_.stopCompletion();
    EXPECT_EQ(Weft::GameItemTestPeer(tile).ViewState(), 0);

    // A rebuild deletes the tile before the overlay ends.
    acceleration_.Set(Game(11), AccelState::Accelerating);
    tile->RefreshAccelState();
    manager_.SendNotify(Weft::GameItemTestPeer(tile).Detail().stop, L"click");
    asked.back().callback(kPromptConfirm);
    root_->Remove(tile, false);
    // stateQueries counts reads of the fake model. An unchanged count means the deleted tile's
    // completion ran no refresh.
    const int queries = acceleration_.stateQueries;
    services_.stopCompletion();
    EXPECT_EQ(acceleration_.stateQueries, queries);
}

TEST_F(GameItemTest, CoversComeFromTheCacheOnlyWithAKnownSignature) {
    tarnvex::test::WriteFileBytes(cache_.file(L"good.png"), kPng);
    tarnvex::test::WriteFileBytes(cache_.file(L"bad.png"), "<html>not found</html>");
    auto cover = [](CGameItemUI* tile) {
        return std::wstring(Weft::GameItemTestPeer(tile).Base().GetCover()->GetBkImage().GetData());
    };
    CGameItemUI* cached = Tile(Game(1, L"https://good.png"));
    EXPECT_EQ(cover(cached), cache_.file(L"good.png"));
    EXPECT_TRUE(services_.downloads.empty());

    CGameItemUI* none = Tile(Game(2));
    EXPECT_EQ(cover(none), L"img/game_item_bk.png") << "an empty URL starts nothing";
    EXPECT_TRUE(services_.downloads.empty());

    CGameItemUI* broken = Tile(Game(3, L"https://bad.png"));
    ASSERT_EQ(services_.downloads, std::vector<std::wstring>{L"https://bad.png"});
    services_.pending[1](false, L"", "404");
    EXPECT_EQ(cover(broken), L"img/game_item_bk.png") << "a failed download keeps the default";

    CGameItemUI* late = Tile(Game(4, L"https://late.png"));
    root_->Remove(late, false);
    EXPECT_EQ(services_.cancelled, std::vector<uint64_t>{2});
    services_.pending[2](true, cache_.file(L"good.png"), "");  // answered anyway: ignored

    CGameItemUI* fresh = Tile(Game(5, L"https://new.png"));
    services_.pending[3](true, cache_.file(L"good.png"), "");
    EXPECT_EQ(cover(fresh), cache_.file(L"good.png"));
}

// The cover cache lies in the data folder: a cover found there only through a folder link
// is not read, and the cover is downloaded instead.
TEST_F(GameItemTest, ACachedCoverBehindAFolderLinkIsDownloadedInstead) {
    // The data folder is overridden to the cache folder, and a link inside it points elsewhere.
    // The URL maps to cache\link\linked.png, which is reachable only through the link, so the tile
    // downloads it. With no answer given, it keeps the default cover.
    tarnvex::test::TempFolder elsewhere;
    tarnvex::test::WriteFileBytes(elsewhere.file(L"linked.png"), kPng);
    tarnvex::test::WriteFileBytes(cache_.file(L"good.png"), kPng);
    const AppPaths::ScopedOverride data(cache_.path());
    const tarnvex::test::UnixFolderLink link(cache_.file(L"link"), elsewhere.path());
    ASSERT_TRUE(link.made());
    auto cover = [](CGameItemUI* tile) {
        return std::wstring(Weft::GameItemTestPeer(tile).Base().GetCover()->GetBkImage().GetData());
    };
    CGameItemUI* direct = Tile(Game(1, L"https://good.png"));
    EXPECT_EQ(cover(direct), cache_.file(L"good.png")) << "a cover in the data folder itself";
    EXPECT_TRUE(services_.downloads.empty());

    CGameItemUI* linked = Tile(Game(2, L"https://link\\linked.png"));
    EXPECT_EQ(services_.downloads, std::vector<std::wstring>{L"https://link\\linked.png"});
    EXPECT_EQ(cover(linked), L"img/game_item_bk.png");
}

// The placeholder is added to the root before its button is read. One click notification must call
// the callback exactly once.
TEST_F(GameItemTest, ThePlaceholderCallsBackOnItsButton) {
    auto* placeholder = new Weft::CGameItemPlaceholderUI();
    root_->Add(placeholder);
    ASSERT_NE(placeholder->GetButton(), nullptr);
    int clicks = 0;
    placeholder->SetClickCallback([&] { ++clicks; });
    manager_.SendNotify(placeholder->GetButton(), L"click");
    EXPECT_EQ(clicks, 1);
    EXPECT_STREQ(placeholder->GetControlClass(), L"GameItemPlaceholder");
}

}  // namespace
