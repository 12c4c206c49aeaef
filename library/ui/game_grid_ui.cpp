/*
 * Keeps the tiles of one game list inside a tile layout it owns, which is the grid's only child,
 * and passes Add, Remove and RemoveAll through to that layout. The adapter supplies the tile size,
 * the tile count and the tile controls. Rebuild empties the layout, scrolls it back to the top,
 * fills it again from the adapter and then asks for a single layout pass. UpdateLayout works out
 * the gaps from the tile width and the single-row mode. SetManager, SetAdapter, SetSingleRow,
 * Rebuild and DPI changes each apply it again. On every move the layout gets the grid's rectangle
 * minus the grid's inset.
 */
#include "library/ui/game_grid_ui.h"

#include "foundation/task/main_thread.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Cells at least this wide get the narrow gaps of the large tiles.
constexpr int kWideItemWidth = 230;
// Columns enough for every tile of the home page in one row.
constexpr int kSingleRowColumns = 999;

}  // namespace

// The layout is created together with the grid and is set to null only in the destructor.
CGameGridUI::CGameGridUI() : tileLayout_(new CTileLayoutUI()) {
    // A rebuild may come from inside a tile's own notification (its remove button): every
    // replaced tile goes once the window has finished with it, not under its feet.
    tileLayout_->SetDelayedDestroy(true);
    tileLayout_->SetScrollStepSize(SIZE{120, 120});
}

// The layout is first taken out of the container without being destroyed, so the container no
// longer holds it when it is deleted once here.
CGameGridUI::~CGameGridUI() {
    if (tileLayout_ != nullptr) {
        CContainerUI::Remove(tileLayout_, true);
        tileLayout_->Delete();
        tileLayout_ = nullptr;
    }
}

const wchar_t* CGameGridUI::GetControlClass() const {
    return L"GameGrid";
}

void* CGameGridUI::QueryInterfaceByName(const wchar_t* name) {
    if (name != nullptr && wcscmp(name, L"GameGrid") == 0) return this;
    return CContainerUI::QueryInterfaceByName(name);
}

// This runs each time the grid joins a window, and the index check stops repeated calls from
// adding the layout twice. The column count is 999 in single-row mode, so that every home tile
// fits in one row, and 0 otherwise.
void CGameGridUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    CContainerUI::SetManager(manager, parent, init);
    if (tileLayout_ == nullptr) return;
    tileLayout_->SetManager(manager, this, true);
    if (GetItemIndex(tileLayout_) < 0) CContainerUI::Add(tileLayout_);
    tileLayout_->SetColumns(singleRow_ ? kSingleRowColumns : 0);
    UpdateLayout();
    tileLayout_->EnableScrollBars(true, false);
}

// Returns the grid's position shrunk by its inset on each side, and the layout is given this
// rectangle rather than the full position.
RECT CGameGridUI::InnerRect() const {
    RECT rect = GetPos();
    const RECT inset = GetInset();
    rect.left += inset.left;
    rect.top += inset.top;
    rect.right -= inset.right;
    rect.bottom -= inset.bottom;
    return rect;
}

void CGameGridUI::SetPos(RECT rect, bool needInvalidate) {
    CContainerUI::SetPos(rect, needInvalidate);
    if (tileLayout_ != nullptr) tileLayout_->SetPos(InnerRect(), false);
}

void CGameGridUI::OnDpiScaleChanged() {
    CContainerUI::OnDpiScaleChanged();
    UpdateLayout();
    if (tileLayout_ != nullptr) tileLayout_->SetPos(InnerRect(), false);
}

// Controls go to the tile layout and never to the grid's own child list. A null control, or a grid
// with no layout, is refused.
bool CGameGridUI::Add(CControlUI* control) {
    if (control == nullptr || tileLayout_ == nullptr) return false;
    return tileLayout_->Add(control);
}

bool CGameGridUI::Remove(CControlUI* control, bool doNotDestroy) {
    return tileLayout_ != nullptr && tileLayout_->Remove(control, doNotDestroy);
}

void CGameGridUI::RemoveAll() {
    if (tileLayout_ != nullptr) tileLayout_->RemoveAll();
}

// A null adapter is stored as null and changes no size, so the next Rebuild only empties the grid.
void CGameGridUI::SetAdapter(std::shared_ptr<Tarnvex::IGameGridAdapter> adapter) {
    adapter_ = std::move(adapter);
    if (adapter_ == nullptr || tileLayout_ == nullptr) return;
    const Tarnvex::IGameGridAdapter::ItemSize size = adapter_->GetItemSize();
    tileLayout_->SetItemSize(SIZE{size.width, size.height});
    UpdateLayout();
}

// For example, a tile 230 wide counts as wide and gets gaps of 4 in one row or 8 when rows wrap,
// while a tile 168 wide gets 16 or 20. Wrapping rows have 12 between them, and a single row has
// none.
void CGameGridUI::UpdateLayout() {
    if (tileLayout_ == nullptr) return;
    const bool wide = adapter_ != nullptr && adapter_->GetItemSize().width >= kWideItemWidth;
    const int gap = wide ? (singleRow_ ? 4 : 8) : (singleRow_ ? 16 : 20);
    tileLayout_->SetChildPadding(gap);
    tileLayout_->SetChildVPadding(singleRow_ ? 0 : 12);
    // The home page's row keeps the inset its page gave it.
    if (!singleRow_) tileLayout_->SetInset(RECT{0, 0, 0, 0});
}

// Removed tiles go later through the delayed destroy set in the constructor. The tile size is read
// again from the adapter before any tile is made.
void CGameGridUI::Rebuild() {
    CHECK_ON_MAIN_THREAD();
    if (tileLayout_ != nullptr) {
        tileLayout_->RemoveAll();
        tileLayout_->SetScrollPos(SIZE{0, 0});
    }
    if (adapter_ == nullptr) return;
    const Tarnvex::IGameGridAdapter::ItemSize size = adapter_->GetItemSize();
    if (tileLayout_ != nullptr) tileLayout_->SetItemSize(SIZE{size.width, size.height});
    UpdateLayout();
    // A count of zero or less leaves the grid empty, but the layout is still requested.
    const int32_t count = adapter_->GetItemCount();
    // Each repaint request is a round trip to the window system: one for all the tiles.
    for (int32_t index = 0; index < count; ++index)
        AppendTile(adapter_->CreateItemControl(index, this), false);
    AskForLayout();
}

// Marks the grid for update and, when it has a parent, asks the parent to update as well.
void CGameGridUI::AskForLayout() {
    CControlUI::NeedUpdate();
    if (GetParent() != nullptr) GetParent()->NeedParentUpdate();
}

bool CGameGridUI::AppendCell(std::unique_ptr<Tarnvex::GameGridCell> cell) {
    return AppendTile(std::move(cell), true);
}

// The dynamic_cast fails for a cell that is not a control, and AddItems must report exactly one
// item added. The pointer is released only after that succeeds, so ownership passes to the layout
// exactly once.
bool CGameGridUI::AppendTile(std::unique_ptr<Tarnvex::GameGridCell> cell, bool repaint) {
    CControlUI* control = dynamic_cast<CControlUI*>(cell.get());
    if (control == nullptr || tileLayout_ == nullptr || tileLayout_->AddItems(&control, 1, repaint) != 1) return false;
    cell.release();
    // A tile that a model already placed in a window keeps what it has.
    if (GetManager() != nullptr && control->GetManager() == nullptr) GetManager()->InitControls(control, this);
    return true;
}

// Setting the value it already has does nothing. Leaving single-row mode turns the vertical scroll
// bar back on, while entering it leaves the scroll bars as they were.
void CGameGridUI::SetSingleRow(bool on) {
    if (on == singleRow_) return;
    singleRow_ = on;
    if (tileLayout_ != nullptr) {
        tileLayout_->SetColumns(on ? kSingleRowColumns : 0);
        if (!on) tileLayout_->EnableScrollBars(true, false);
        UpdateLayout();
    }
    CControlUI::NeedUpdate();
}

void CGameGridUI::SetColumns(int32_t columns) {
    if (tileLayout_ != nullptr) tileLayout_->SetColumns(columns);
}

void CGameGridUI::EnableScrollBar(bool vertical, bool horizontal) {
    if (tileLayout_ != nullptr) tileLayout_->EnableScrollBars(vertical, horizontal);
}

int32_t CGameGridUI::GetCellCount() const {
    return tileLayout_ != nullptr ? tileLayout_->GetCount() : 0;
}

Tarnvex::GameGridCell* CGameGridUI::GetCellAt(int32_t index) {
    if (tileLayout_ == nullptr) return nullptr;
    return dynamic_cast<Tarnvex::GameGridCell*>(tileLayout_->GetItemAtIndex(index));
}

// Sent through the window with no sender, with the command carried in the WPARAM.
void CGameGridUI::SendMenuNotify(int32_t command) {
    if (GetManager() != nullptr) GetManager()->SendNotify(nullptr, L"menu", static_cast<WPARAM>(command));
}

void CGameGridUI::SetItemSize(int cx, int cy) {
    if (tileLayout_ != nullptr) tileLayout_->SetItemSize(SIZE{cx, cy});
}

void CGameGridUI::SetChildPadding(int padding) {
    if (tileLayout_ != nullptr) tileLayout_->SetChildPadding(padding);
}

void CGameGridUI::SetChildVPadding(int padding) {
    if (tileLayout_ != nullptr) tileLayout_->SetChildVPadding(padding);
}

void CGameGridUI::SetInset(int left, int top, int right, int bottom) {
    if (tileLayout_ != nullptr) tileLayout_->SetInset(RECT{left, top, right, bottom});
}

void CGameGridUI::SetAttachedControl(CControlUI* control) {
    if (tileLayout_ == nullptr) return;
    tileLayout_->RemoveAttachedControl();
    if (control != nullptr) tileLayout_->SetAttachedControl(control);
}

void CGameGridUI::RemoveAttachedControl() {
    if (tileLayout_ != nullptr) tileLayout_->RemoveAttachedControl();
}

}  // namespace Weft
