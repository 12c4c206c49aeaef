#pragma once

#include <windows.h>

#include <memory>

#include "library/game_grid.h"
#include "toolkit/controls/layout/container.h"

namespace Weft {

class CTileLayoutUI;

// The tiles of one game list: a container whose only child is a tile layout it owns,
// filled from the model's adapter. One row with small gaps on the home page, wrapping
// rows with a vertical scroll bar elsewhere. UI thread only.
class CGameGridUI : public CContainerUI, public Tarnvex::IGameGrid {
public:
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
    void AskForLayout();
    // Appends the cell and attaches it to the grid's window; without `repaint` only marks the
    // layout, for a caller that asks for it once after many. A refused cell goes with its owner.
    bool AppendTile(std::unique_ptr<Tarnvex::GameGridCell> cell, bool repaint);

    bool singleRow_ = false;
    std::shared_ptr<Tarnvex::IGameGridAdapter> adapter_;
    CTileLayoutUI* tileLayout_ = nullptr;
};

}  // namespace Weft
