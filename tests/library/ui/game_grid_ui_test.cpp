/*
 * Exercises the game grid, a container whose only child is a tile layout filled with cells from an
 * adapter. FakeAdapter makes CountingCell controls and can return null for chosen indexes. It can
 * also initialise a cell in the grid's window before handing it over, and it keeps raw pointers to
 * every cell it made. The cells share a deletion counter, so tests see when the grid lets them go.
 * The fixture hosts the grid as root of a hidden 928 x 600 window's manager and records its
 * notifications; tests set an adapter, Rebuild to make the cells, then Place to lay them out.
 */
#include "library/ui/game_grid_ui.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/message_pump.h"
#include "tests/support/patience.h"
#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Tarnvex::GameGridCell;
using Tarnvex::IGameGrid;
using Tarnvex::IGameGridAdapter;
using Weft::CGameGridUI;

// A cell that counts its initialisations and, in a shared counter, the cells deleted.
class CountingCell : public Weft::CControlUI, public GameGridCell {
public:
    // The counter is shared through a shared_ptr so it outlives every cell; each destructor adds
    // one.
    CountingCell(int32_t index, std::shared_ptr<int> deleted) : index(index), deleted_(std::move(deleted)) {}
    ~CountingCell() override { ++*deleted_; }
    // Counts each DoInit, then runs the hook; the repaint test relies on the hook running once per
    // tile in build order.
    void DoInit() override {
        ++inits;
        if (onInit) onInit();
    }
    const int32_t index;
    int inits = 0;
    std::function<void()> onInit;

private:
    std::shared_ptr<int> deleted_;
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
    // Raw pointers in creation order across all rebuilds; the grid owns the cells, so entries for
    // deleted cells must not be dereferenced.
    std::vector<CountingCell*> made;
    std::shared_ptr<int> deleted = std::make_shared<int>(0);
    // Given to every cell made.
    std::function<void()> onInit;

    ItemSize GetItemSize() override { return size; }
    int32_t GetItemCount() override { return count; }
    std::unique_ptr<GameGridCell> CreateItemControl(int32_t index, IGameGrid* /*grid*/) override {
        // A listed index yields no cell and adds nothing to made, so made's positions follow the
        // grid's cells, not the adapter's indexes.
        if (std::find(nullAt.begin(), nullAt.end(), index) != nullAt.end()) return nullptr;
        auto cell = std::make_unique<CountingCell>(index, deleted);
        cell->onInit = onInit;
        // Needs manager set, as SetUp does; the cell then arrives at the grid already initialised.
        if (std::find(preInitialisedAt.begin(), preInitialisedAt.end(), index) != preInitialisedAt.end())
            manager->InitControls(cell.get());
        made.push_back(cell.get());
        return cell;
    }
};

// A grid as the root of a hidden window's manager, 928 pixels wide, whose notifications
// the test hears.
class GameGridTest : public ::testing::Test, public Weft::INotifyUI {
protected:
    void SetUp() override {
        // Without WS_VISIBLE the window stays hidden; the repaint test shows it explicitly.
        window_ =
            ::CreateWindowExW(0, L"STATIC", L"grid", WS_POPUP, 0, 0, 928, 600, nullptr, nullptr, nullptr, nullptr);
        manager_.Init(window_, L"grid");
        grid_ = new CGameGridUI();
        // Attached as the manager's root, the grid gains its tile layout child, which a detached
        // grid lacks.
        manager_.AttachDialog(grid_);
        adapter_ = std::make_shared<FakeAdapter>();
        adapter_->manager = &manager_;
        manager_.AddNotifier(this);
    }
    void TearDown() override {
        // The notifier goes first, and the grid is detached while the window still exists.
        manager_.RemoveNotifier(this);
        manager_.AttachDialog(nullptr);
        ::DestroyWindow(window_);
    }
    void Place(int width = 928, int height = 600) { grid_->SetPos(RECT{0, 0, width, height}, false); }
    // The adapter's indexes of the cells in the grid, in their order.
    std::vector<int32_t> CellIndexes() {
        std::vector<int32_t> indexes;
        for (int32_t i = 0; i < grid_->GetCellCount(); ++i)
            indexes.push_back(dynamic_cast<CountingCell*>(grid_->GetCellAt(i))->index);
        return indexes;
    }
    static std::vector<int32_t> Run(int32_t count) {
        std::vector<int32_t> indexes(static_cast<size_t>(count));
        std::iota(indexes.begin(), indexes.end(), 0);
        return indexes;
    }
    std::vector<RECT> TileRects() const {
        std::vector<RECT> rects;
        for (int i = 0; i < grid_->GetTileLayout()->GetCount(); ++i)
            rects.push_back(grid_->GetTileLayout()->GetItemAtIndex(i)->GetPos());
        return rects;
    }

    void Notify(Weft::NotifyMessage& msg) override { heard.push_back(msg); }

    std::vector<Weft::NotifyMessage> heard;
    std::vector<bool> askedBeforeInit_;
    tarnvex::test::ScopedMainThread mainThread_;
    HWND window_ = nullptr;
    Weft::CWindowManagerUI manager_;
    CGameGridUI* grid_ = nullptr;
    std::shared_ptr<FakeAdapter> adapter_;
};

TEST_F(GameGridTest, TheTileLayoutIsTheOnlyChildOnceInAWindow) {
    CGameGridUI detached;
    EXPECT_EQ(detached.GetCount(), 0);
    // The qualified calls read the container's own child list, bypassing any override in the grid.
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
    // At width 230 the gaps are 8 when wrapping and 4 in a single row; at 229 they are 20 and 16.
    // Rows are 12 apart only when wrapping, and single-row mode sets 999 columns instead of 0.
    const Case cases[] = {{230, false, 8, 12}, {229, false, 20, 12}, {230, true, 4, 0}, {229, true, 16, 0}};
    for (const Case& c : cases) {
        grid_->SetSingleRow(c.singleRow);
        adapter_->size = {c.width, 300};
        // SetAdapter alone applies the gaps and item size, with no Rebuild.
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
    // Leaving single-row mode sets the tile layout's inset back, dropping the 10 kept while in a
    // single row.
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
    // The item size follows the new adapter at once, while the three old cells stay until Rebuild.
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
    // In 928 pixels five columns need 5 x 168 + 4 x 20 = 920 and a sixth would need 1108, so tile
    // 5 starts a second row at 324 + 12 = 336.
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
        // Tiles 230 wide with gaps of 4 start 234 apart.
        EXPECT_EQ(rects[i].left, i * (230 + 4)) << i;
        EXPECT_EQ(rects[i].top, 0) << i;
    }
}

TEST_F(GameGridTest, RebuildScrollsToTheTop) {
    adapter_->count = 20;
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    Place();
    // 20 tiles make 4 rows of 336 in five columns, taller than the 600-pixel view, so a scroll of
    // 500 is possible.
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
    // Besides emptying and scrolling up, the rebuild leaves no layout pending.
    EXPECT_FALSE(grid_->IsUpdateNeeded());
}

TEST_F(GameGridTest, NullCellsLeaveNoGapAndPlacedCellsAreNotInitialisedAgain) {
    adapter_->count = 5;
    adapter_->nullAt = {1, 3};
    // Cells exist for indexes 0, 2 and 4; index 2 is initialised by the adapter before the grid
    // takes it.
    adapter_->preInitialisedAt = {2};
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    Place();
    ASSERT_EQ(grid_->GetCellCount(), 3);
    const std::vector<RECT> rects = TileRects();
    // The cells close up: the second and third occupy columns 1 and 2.
    EXPECT_EQ(rects[1].left, 168 + 20);
    EXPECT_EQ(rects[2].left, 2 * (168 + 20));
    for (CountingCell* cell : adapter_->made) {
        // Index 2 also counts one DoInit, so the grid does not initialise a cell already in its
        // window again.
        EXPECT_EQ(cell->inits, 1);
        EXPECT_EQ(cell->GetManager(), &manager_);
    }
    // made[1] is the cell for index 2, because null indexes add nothing to made.
    EXPECT_EQ(grid_->GetCellAt(1), static_cast<GameGridCell*>(adapter_->made[1]));
}

TEST_F(GameGridTest, ARebuildBuildsEveryTileInOrderBeforeItReturns) {
    adapter_->count = 100;
    grid_->SetAdapter(adapter_);
    Place();
    grid_->Rebuild();
    // Every tile exists when Rebuild returns, in the adapter's order, and pumping messages makes
    // no more.
    EXPECT_EQ(CellIndexes(), Run(100));
    EXPECT_EQ(adapter_->made.size(), 100u) << "each cell made once";
    tarnvex::test::PumpWaitingMessages();
    EXPECT_EQ(adapter_->made.size(), 100u) << "nothing more comes later";
    Place();
    const int columns = grid_->GetTileLayout()->GetLaidOutColumns();
    ASSERT_GT(columns, 0);
    const std::vector<RECT> rects = TileRects();
    // With five columns, tile 99 sits in column 4 of row 19: left 752, top 6384.
    EXPECT_EQ(rects[99].left, (99 % columns) * (168 + 20));
    EXPECT_EQ(rects[99].top, (99 / columns) * (324 + 12));
}

// A rebuild may come from inside a tile's own notification (its remove button): however
// many tiles it replaces, none is deleted before the window has finished with it.
TEST_F(GameGridTest, ReplacedTilesGoOnlyWithTheWindowsCleanUpHoweverMany) {
    for (const int32_t count : {1, 16, 17, 200}) {
        SCOPED_TRACE(count);
        adapter_->count = count;
        grid_->SetAdapter(adapter_);
        Place();
        grid_->Rebuild();
        // This clears the tiles replaced in the previous round, so the deletion count below starts
        // clean.
        manager_.HandleCleanup();
        const int deletedBefore = *adapter_->deleted;
        const size_t madeBefore = adapter_->made.size();

        grid_->Rebuild();
        EXPECT_EQ(*adapter_->deleted, deletedBefore) << "the replaced tiles wait for the window";
        // The last count entries of made are the cells from this round's first rebuild, the ones
        // the second rebuild replaces.
        for (size_t i = madeBefore - static_cast<size_t>(count); i < madeBefore; ++i)
            EXPECT_EQ(adapter_->made[i]->GetManager(), nullptr) << "and are out of it: " << i;
        EXPECT_EQ(grid_->GetCellCount(), count);
        manager_.HandleCleanup();
        // Only the window's clean-up deletes them, all of them together.
        EXPECT_EQ(*adapter_->deleted, deletedBefore + count);
    }
}

TEST_F(GameGridTest, ARebuildAsksForItsRepaintOnceAfterItsTiles) {
    adapter_->count = 100;
    grid_->SetAdapter(adapter_);
    Place();
    grid_->Rebuild();
    // Only a shown window keeps what is to be repainted; it need not be in front.
    ::ShowWindow(window_, SW_SHOWNOACTIVATE);
    // True while some part of the window waits to be repainted.
    const auto waiting = [this] { return ::GetUpdateRect(window_, nullptr, FALSE) != FALSE; };
    ::InvalidateRect(window_, nullptr, FALSE);
    ASSERT_TRUE(waiting()) << "the window keeps what is to be repainted";
    // Whether anything asked for a repaint since the tile before. The tiles outlive the test's
    // body: what they call lives as long as the fixture.
    std::vector<bool>& askedBeforeInit = askedBeforeInit_;
    // Each tile records whether a repaint was asked for since the previous one, then clears the
    // request so the next tile sees only new ones.
    adapter_->onInit = [this, waiting] {
        askedBeforeInit_.push_back(waiting());
        ::ValidateRect(window_, nullptr);
    };
    grid_->Rebuild();
    ASSERT_EQ(askedBeforeInit.size(), 100u);
    // Before the first, the old tiles left.
    EXPECT_EQ(std::vector<bool>(askedBeforeInit.begin() + 1, askedBeforeInit.end()), std::vector<bool>(99, false))
        << "while the tiles come";
    EXPECT_TRUE(waiting()) << "once they are there";
}

TEST_F(GameGridTest, TheMenuOfAnItemIsAskedForWithoutASender) {
    // Asks the grid's window to offer a menu for item 4.
    grid_->SendMenuNotify(4);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].sType, L"menu");
    EXPECT_EQ(heard[0].pSender, nullptr);
    EXPECT_EQ(heard[0].wParam, 4u);
    // The item index travels in wParam, with no sender and lParam 0.
    EXPECT_EQ(heard[0].lParam, 0);

    CGameGridUI detached;
    detached.SendMenuNotify(4);
    EXPECT_EQ(heard.size(), 1u) << "a grid without a window asks nobody";
}

TEST_F(GameGridTest, AModelWithNoItemsGivesAnEmptyGrid) {
    grid_->SetAdapter(adapter_);
    grid_->Rebuild();
    Place();
    EXPECT_EQ(grid_->GetCellCount(), 0);
    // An index past the end gives null rather than failing.
    EXPECT_EQ(grid_->GetCellAt(0), nullptr);
}

}  // namespace
