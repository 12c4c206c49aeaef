#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "discovery/game_info.h"

// What the game list models need of the game grid and its tiles. The window
// toolkit implements these on its grid, item and placeholder controls; the models
// never see a control type. UI thread only.
namespace Tarnvex {

// The actions of an item's hover toolbar; other values ask the window for the item menu.
enum ToolbarCommand : int32_t {
    kToolbarAccelerate = 1,  // accelerate with a region choice
    kToolbarPin = 2,
    kToolbarRemove = 3,
};

class IGameItem;

// One cell of a grid, owned by the grid once inserted.
class GameGridCell {
public:
    virtual ~GameGridCell() = default;
    // The cell's game item interface; null for a placeholder.
    virtual IGameItem* AsGameItem() { return nullptr; }
};

// One game tile.
class IGameItem : public GameGridCell {
public:
    using GameCallback = std::function<void(const GameInfo& game)>;
    using ToolbarCallback = std::function<void(const GameInfo& game, ToolbarCommand command)>;

    IGameItem* AsGameItem() override { return this; }

    virtual const GameInfo& GetInfo() const = 0;
    virtual void SetInfo(const GameInfo& game) = 0;
    // Names the tile's parts after its record's id.
    virtual void UpdateControlNames() = 0;
    virtual bool IsCompact() const = 0;
    // A change of mode also gives the tile its size: 168x324 compact, 230x374 otherwise.
    virtual void SetCompact(bool compact) = 0;
    virtual void SetFixedSize(int32_t width, int32_t height) = 0;
    // Called when the tile's main area is clicked.
    virtual void SetClickCallback(GameCallback callback) = 0;
    virtual void SetToolbarCallback(ToolbarCallback callback) = 0;
    // Called when the details button of an accelerating tile is clicked.
    virtual void SetDetailCallback(GameCallback callback) = 0;
    // Remembered, and the pin part of the hover toolbar hidden.
    virtual void HidePinButton() = 0;
    // Hides a named part of the hover toolbar ("toolbar", "pinBtnLayout").
    virtual void HideToolbarPart(const std::wstring& name) = 0;
    // Shows starting, accelerating or idle, as the acceleration model has the tile's game.
    virtual void RefreshAccelState() = 0;
    virtual void SetNetDelay(int32_t delayMs) = 0;
};

// An empty tile in place of a game.
class IGameItemPlaceholder : public GameGridCell {
public:
    virtual void SetFixedSize(int32_t width, int32_t height) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetMouseEnabled(bool enabled) = 0;
    virtual void SetClickCallback(std::function<void()> callback) = 0;
};

class IGameGridAdapter;

// The game grid: a tile layout (which may be absent) of cells, fed by one adapter.
class IGameGrid {
public:
    virtual ~IGameGrid() = default;

    // Applies the adapter's cell size and lays out again; does not rebuild the cells.
    virtual void SetAdapter(std::shared_ptr<IGameGridAdapter> adapter) = 0;
    // Drops every cell and asks the adapter for the count and each cell in order.
    virtual void Rebuild() = 0;
    virtual void UpdateLayout() = 0;
    // The home page's one-row mode.
    virtual bool IsSingleRow() const = 0;
    virtual void SetSingleRow(bool singleRow) = 0;
    virtual bool HasTileLayout() const = 0;
    // 0 lays out as many columns as fit.
    virtual void SetColumns(int32_t columns) = 0;
    virtual void EnableScrollBar(bool vertical, bool horizontal) = 0;
    virtual void NeedUpdate() = 0;
    // Marks the grid's parent for layout, when it has one.
    virtual void NeedParentUpdate() = 0;
    // The cells of the tile layout, in layout order; none without a layout.
    virtual int32_t GetCellCount() const = 0;
    virtual GameGridCell* GetCellAt(int32_t index) = 0;
    // Appends to the tile layout and attaches the cell to the grid's window; false,
    // the cell destroyed, when the layout refuses it.
    virtual bool AppendCell(std::unique_ptr<GameGridCell> cell) = 0;
    // The "menu" notification for an item's command, without a sender, through the grid's
    // window; nothing while the grid has no window.
    virtual void SendMenuNotify(int32_t command) = 0;
};

// What a grid pulls from its model.
class IGameGridAdapter {
public:
    struct ItemSize {
        int32_t width = 0;
        int32_t height = 0;
    };

    virtual ~IGameGridAdapter() = default;
    virtual ItemSize GetItemSize() = 0;
    virtual int32_t GetItemCount() = 0;
    // A new cell for the index; the grid inserts and owns it.
    virtual std::unique_ptr<GameGridCell> CreateItemControl(int32_t index, IGameGrid* grid) = 0;
};

// Makes the tiles; the toolkit registers its factory at start-up.
class GameItemFactory {
public:
    virtual ~GameItemFactory() = default;
    // A new item in normal mode at 230x374.
    virtual std::unique_ptr<IGameItem> CreateItem() = 0;
    virtual std::unique_ptr<IGameItemPlaceholder> CreatePlaceholder() = 0;
};

}  // namespace Tarnvex
