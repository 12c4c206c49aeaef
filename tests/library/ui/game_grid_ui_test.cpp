#include "library/ui/game_grid_ui.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/tile_layout.h"
#include "toolkit/core/window_manager.h"

namespace {

using Tarnvex::GameGridCell;
using Tarnvex::IGameGrid;
using Tarnvex::IGameGridAdapter;
using Weft::CGameGridUI;

// A cell that counts its initialisations.
class CountingCell : public Weft::CControlUI, public GameGridCell {
public:
    void DoInit() override { ++inits; }
    int inits = 0;
};

class FakeAdapter : public IGameGridAdapter {
public:
    ItemSize size{168, 324};
    int32_t count = 0;
    // Null for the listed indexes.
    std::vector<int32_t> nullAt;
    // Placed in the grid's window before the grid takes them.
    std::vector<int32_t> preInitialisedAt;
    Weft::CWindowManagerUI* manager = nullptr;
    std::vector<CountingCell*> made;

    ItemSize GetItemSize() override { return size; }
    int32_t GetItemCount() override { return count; }
    std::unique_ptr<GameGridCell> CreateItemControl(int32_t index, IGameGrid* /*grid*/) override {
        if (std::find(nullAt.begin(), nullAt.end(), index) != nullAt.end()) return nullptr;
        auto cell = std::make_unique<CountingCell>();
        if (std::find(preInitialisedAt.begin(), preInitialisedAt.end(), index) != preInitialisedAt.end())
            manager->InitControls(cell.get());
        made.push_back(cell.get());
        return cell;
    }
};

// A grid as the root of a hidden window's manager, 928 pixels wide.
class GameGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ =
            ::CreateWindowExW(0, L"STATIC", L"grid", WS_POPUP, 0, 0, 928, 600, nullptr, nullptr, nullptr, nullptr);
        manager_.Init(window_, L"grid");
        grid_ = new CGameGridUI();
        manager_.AttachDialog(grid_);
        adapter_ = std::make_shared<FakeAdapter>();
        adapter_->manager = &manager_;
    }
    void TearDown() override {
        manager_.AttachDialog(nullptr);
        ::DestroyWindow(window_);
    }
    void Place(int width = 928, int height = 600) { grid_->SetPos(RECT{0, 0, width, height}, false); }
    std::vector<RECT> TileRects() const {
        std::vector<RECT> rects;
        for (int i = 0; i < grid_->GetTileLayout()->GetCount(); ++i)
            rects.push_back(grid_->GetTileLayout()->GetItemAtIndex(i)->GetPos());
        return rects;
    }

    tarnvex::test::ScopedMainThread mainThread_;
    HWND window_ = nullptr;
    Weft::CWindowManagerUI manager_;
    CGameGridUI* grid_ = nullptr;
    std::shared_ptr<FakeAdapter> adapter_;
};

TEST_F(GameGridTest, TheTileLayoutIsTheOnlyChildOnceInAWindow) {
    CGameGridUI detached;
    EXPECT_EQ(detached.GetCount(), 0);
    EXPECT_EQ(grid_->CContainerUI::GetCount(), 1);
    EXPECT_EQ(grid_->CContainerUI::GetItemAtIndex(0), grid_->GetTileLayout());
    EXPECT_EQ(grid_->GetTileLayout()->GetColumns(), 0);
    EXPECT_NE(grid_->GetTileLayout()->GetVScrollBar(), nullptr);
    EXPECT_EQ(grid_->QueryInterfaceByName(L"GameGrid"), grid_);
    EXPECT_STREQ(grid_->GetControlClass(), L"GameGrid");
}

TEST_F(GameGridTest, GapsFollowTheModeAndTheCellWidth) {
    struct Case {
        int width;
        bool singleRow;
        int gap;
        int rowGap;
    };
    const Case cases[] = {{230, false, 8, 12}, {229, false, 20, 12}, {230, true, 4, 0}, {229, true, 16, 0}};
    for (const Case& c : cases) {
        grid_->SetSingleRow(c.singleRow);
        adapter_->size = {c.width, 300};
        grid_->SetAdapter(adapter_);
        Weft::CTileLayoutUI* tiles = grid_->GetTileLayout();
        EXPECT_EQ(tiles->GetChildPadding(), c.gap) << c.width << " " << c.singleRow;
        EXPECT_EQ(tiles->GetChildVPadding(), c.rowGap) << c.width << " " << c.singleRow;
        EXPECT_EQ(tiles->GetColumns(), c.singleRow ? 999 : 0);
        EXPECT_EQ(tiles->GetItemSize().cx, c.width);
    }
}

TEST_F(GameGridTest, SingleRowKeepsTheInsetAndWrappingResetsIt) {
    grid_->SetSingleRow(true);
    grid_->SetInset(10, 0, 10, 0);
    grid_->UpdateLayout();
    EXPECT_EQ(grid_->GetTileLayout()->GetInset().left, 10);
    grid_->SetSingleRow(false);
    EXPECT_EQ(grid_->GetTileLayout()->GetInset().left, 0);
}

TEST_F(GameGridTest, SetAdapterLeavesTheOldTilesUntilRebuild) {
    adapter_->count = 3;
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    ASSERT_EQ(grid_->GetCellCount(), 3);
    auto other = std::make_shared<FakeAdapter>();
    other->size = {230, 374};
    other->count = 1;
    grid_->SetAdapter(other);
    EXPECT_EQ(grid_->GetCellCount(), 3);
    EXPECT_EQ(grid_->GetTileLayout()->GetItemSize().cx, 230);
    grid_->Rebuild();
    EXPECT_EQ(grid_->GetCellCount(), 1);
}

TEST_F(GameGridTest, TilesLieInFiveColumnsWithGapsOfTwentyAndRowsTwelveApart) {
    adapter_->count = 7;
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    Place();
    const std::vector<RECT> rects = TileRects();
    ASSERT_EQ(rects.size(), 7u);
    EXPECT_EQ(grid_->GetTileLayout()->GetLaidOutColumns(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rects[i].left, i * (168 + 20)) << i;
        EXPECT_EQ(rects[i].right - rects[i].left, 168) << i;
        EXPECT_EQ(rects[i].top, 0) << i;
    }
    EXPECT_EQ(rects[5].left, 0);
    EXPECT_EQ(rects[5].top, 324 + 12);
}

TEST_F(GameGridTest, TheHomeRowUsesGapsOfFour) {
    grid_->SetSingleRow(true);
    adapter_->size = {230, 374};
    adapter_->count = 4;
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    Place();
    const std::vector<RECT> rects = TileRects();
    ASSERT_EQ(rects.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rects[i].left, i * (230 + 4)) << i;
        EXPECT_EQ(rects[i].top, 0) << i;
    }
}

TEST_F(GameGridTest, RebuildScrollsToTheTop) {
    adapter_->count = 20;
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    Place();
    grid_->GetTileLayout()->SetScrollPos(SIZE{0, 500});
    ASSERT_GT(grid_->GetTileLayout()->GetScrollPos().cy, 0);
    grid_->Rebuild();
    Place();
    EXPECT_EQ(grid_->GetTileLayout()->GetScrollPos().cy, 0);
    EXPECT_EQ(TileRects()[0].top, 0);
}

TEST_F(GameGridTest, RebuildWithoutAnAdapterEmptiesScrollsUpAndAsksNoLayout) {
    adapter_->count = 20;
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    Place();
    grid_->GetTileLayout()->SetScrollPos(SIZE{0, 500});
    grid_->SetAdapter(nullptr);
    grid_->Rebuild();
    EXPECT_EQ(grid_->GetCellCount(), 0);
    EXPECT_EQ(grid_->GetTileLayout()->GetScrollPos().cy, 0);
    EXPECT_FALSE(grid_->IsUpdateNeeded());
}

TEST_F(GameGridTest, NullCellsLeaveNoGapAndPlacedCellsAreNotInitialisedAgain) {
    adapter_->count = 5;
    adapter_->nullAt = {1, 3};
    adapter_->preInitialisedAt = {2};
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    Place();
    ASSERT_EQ(grid_->GetCellCount(), 3);
    const std::vector<RECT> rects = TileRects();
    EXPECT_EQ(rects[1].left, 168 + 20);
    EXPECT_EQ(rects[2].left, 2 * (168 + 20));
    for (CountingCell* cell : adapter_->made) {
        EXPECT_EQ(cell->inits, 1);
        EXPECT_EQ(cell->GetManager(), &manager_);
    }
    EXPECT_EQ(grid_->GetCellAt(1), static_cast<GameGridCell*>(adapter_->made[1]));
}

TEST_F(GameGridTest, AModelWithNoItemsGivesAnEmptyGrid) {
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    Place();
    EXPECT_EQ(grid_->GetCellCount(), 0);
    EXPECT_EQ(grid_->GetCellAt(0), nullptr);
}

}  // namespace
