#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "library/game_grid.h"
#include "toolkit/controls/layout/container.h"

namespace Weft {

class CTileLayoutUI;

// The tiles of one game list: a container whose only child is a tile layout it owns,
// filled from the model's adapter. One row with small gaps on the home page, wrapping
// rows with a vertical scroll bar elsewhere. UI thread only.
class CGameGridUI : public CContainerUI, public Tarnvex::IGameGrid {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // How long one step of a rebuild may hold the UI thread, at least one tile's worth.
    static constexpr std::chrono::milliseconds kSliceBudget{8};

    CGameGridUI();
    ~CGameGridUI() override;

    const wchar_t* GetControlClass() const override;
    void* QueryInterfaceByName(const wchar_t* name) override;
    void SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) override;
    void SetPos(RECT rect, bool needInvalidate = true) override;
    void OnDpiScaleChanged() override;

    // The grid's own child list only ever holds the tile layout: these reach the tiles.
    bool Add(CControlUI* control) override;
    bool Remove(CControlUI* control, bool doNotDestroy) override;
    void RemoveAll() override;

    void SetAdapter(std::shared_ptr<Tarnvex::IGameGridAdapter> adapter) override;
    void Rebuild() override;
    void UpdateLayout() override;
    bool IsSingleRow() const override { return singleRow_; }
    void SetSingleRow(bool on) override;
    bool HasTileLayout() const override { return tileLayout_ != nullptr; }
    void SetColumns(int32_t columns) override;
    void EnableScrollBar(bool vertical, bool horizontal) override;
    void NeedUpdate() override { CControlUI::NeedUpdate(); }
    void NeedParentUpdate() override { CControlUI::NeedParentUpdate(); }
    int32_t GetCellCount() const override;
    Tarnvex::GameGridCell* GetCellAt(int32_t index) override;
    bool AppendCell(std::unique_ptr<Tarnvex::GameGridCell> cell) override;
    void SendMenuNotify(int32_t command) override;

    // The time that bounds the slices of a rebuild; the steady clock unless replaced.
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // True while a rebuild still has tiles to build or replaced tiles to delete in later
    // slices on the UI thread.
    bool HasPendingSlices() const { return nextIndex_ < targetCount_ || !retired_.empty(); }
    CTileLayoutUI* GetTileLayout() const { return tileLayout_; }
    void SetItemSize(int cx, int cy);
    void SetChildPadding(int padding) override;
    void SetChildVPadding(int padding);
    using CContainerUI::SetInset;
    void SetInset(int left, int top, int right, int bottom);
    // Replaces the footer below the last row; null only removes it.
    void SetAttachedControl(CControlUI* control);
    void RemoveAttachedControl();

private:
    RECT InnerRect() const;
    // Every cell that can meet the view at the top of the grid.
    int32_t VisibleTileCount() const;
    void RetireTiles();
    // False when no cell was left to build. The caller asks for the layout.
    bool BuildTiles(int32_t count);
    // Builds and deletes a tile at a time, at least once, until the deadline has passed or
    // nothing is left; asks for a layout when a tile came.
    void WorkUntil(std::chrono::steady_clock::time_point deadline);
    void AskForLayout();
    // Appends the cells in order with one layout request, or none for a caller that asks for
    // it itself; those refused go with their cell.
    int32_t AppendCells(std::vector<std::unique_ptr<Tarnvex::GameGridCell>> cells, bool repaint);
    void RunSlice();
    void PostSlice();

    bool singleRow_ = false;
    std::shared_ptr<Tarnvex::IGameGridAdapter> adapter_;
    CTileLayoutUI* tileLayout_ = nullptr;
    // The rebuild under way: the adapter's cells from nextIndex_ to targetCount_ are still to
    // come. A newer rebuild starts over in the same slices.
    int32_t nextIndex_ = 0;
    int32_t targetCount_ = 0;
    // Replaced tiles, already out of the window, deleted a slice at a time.
    std::vector<CControlUI*> retired_;
    bool slicePosted_ = false;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    // A posted slice holds a weak reference and does nothing once the grid is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Weft
