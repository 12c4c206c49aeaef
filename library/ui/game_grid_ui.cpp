#include "library/ui/game_grid_ui.h"

#include <algorithm>

#include "foundation/task/main_thread.h"
#include "toolkit/controls/layout/tile_layout.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

namespace {

// Cells at least this wide get the narrow gaps of the large tiles.
constexpr int kWideItemWidth = 230;
// Columns enough for every tile of the home page in one row.
constexpr int kSingleRowColumns = 999;
// Replaced tiles that go with the window's clean-up, after the notification that may
// have asked for the rebuild; the others go in the slices.
constexpr size_t kTilesCleanedUpByTheWindow = 16;

}  // namespace

CGameGridUI::CGameGridUI() : tileLayout_(new CTileLayoutUI()) {
    // A rebuild may come from inside a tile's own notification (its remove button): the
    // replaced tiles go once the window has finished with it, not under its feet.
    tileLayout_->SetDelayedDestroy(true);
    tileLayout_->SetScrollStepSize(SIZE{120, 120});
}

CGameGridUI::~CGameGridUI() {
    alive_.reset();
    for (CControlUI* tile : retired_)
        tile->Delete();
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

void CGameGridUI::SetManager(CWindowManagerUI* manager, CControlUI* parent, bool init) {
    CContainerUI::SetManager(manager, parent, init);
    if (tileLayout_ == nullptr) return;
    tileLayout_->SetManager(manager, this, true);
    if (GetItemIndex(tileLayout_) < 0) CContainerUI::Add(tileLayout_);
    tileLayout_->SetColumns(singleRow_ ? kSingleRowColumns : 0);
    UpdateLayout();
    tileLayout_->EnableScrollBars(true, false);
}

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

void CGameGridUI::SetAdapter(std::shared_ptr<Tarnvex::IGameGridAdapter> adapter) {
    // The cells of an unfinished rebuild came from the old adapter: no more of them.
    targetCount_ = nextIndex_;
    adapter_ = std::move(adapter);
    if (adapter_ == nullptr || tileLayout_ == nullptr) return;
    const Tarnvex::IGameGridAdapter::ItemSize size = adapter_->GetItemSize();
    tileLayout_->SetItemSize(SIZE{size.width, size.height});
    UpdateLayout();
}

void CGameGridUI::UpdateLayout() {
    if (tileLayout_ == nullptr) return;
    const bool wide = adapter_ != nullptr && adapter_->GetItemSize().width >= kWideItemWidth;
    const int gap = wide ? (singleRow_ ? 4 : 8) : (singleRow_ ? 16 : 20);
    tileLayout_->SetChildPadding(gap);
    tileLayout_->SetChildVPadding(singleRow_ ? 0 : 12);
    // The home page's row keeps the inset its page gave it.
    if (!singleRow_) tileLayout_->SetInset(RECT{0, 0, 0, 0});
}

void CGameGridUI::Rebuild() {
    CHECK_ON_MAIN_THREAD();
    nextIndex_ = targetCount_ = 0;
    if (tileLayout_ != nullptr) {
        RetireTiles();
        tileLayout_->SetScrollPos(SIZE{0, 0});
    }
    if (adapter_ != nullptr) {
        const std::chrono::steady_clock::time_point start = clock_();
        const Tarnvex::IGameGridAdapter::ItemSize size = adapter_->GetItemSize();
        if (tileLayout_ != nullptr) tileLayout_->SetItemSize(SIZE{size.width, size.height});
        UpdateLayout();
        targetCount_ = adapter_->GetItemCount();
        // What the user sees comes at once, whatever it costs; the rest follows in slices
        // that each hold the UI thread for a bounded time, however fast the machine is.
        BuildTiles(VisibleTileCount());
        AskForLayout();
        WorkUntil(start + kSliceBudget);
    }
    PostSlice();
}

void CGameGridUI::RetireTiles() {
    CWindowManagerUI* const manager = GetManager();
    const std::vector<CControlUI*> tiles = tileLayout_->TakeAll();
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (manager == nullptr) {
            tiles[i]->Delete();
        } else if (i < kTilesCleanedUpByTheWindow) {
            // A rebuild may come from inside a tile's own notification (its remove button):
            // the replaced tiles go once the window has finished with it, not under its feet.
            manager->AddDelayedCleanup(tiles[i]);
        } else {
            manager->DetachTree(tiles[i]);
            retired_.push_back(tiles[i]);
        }
    }
}

int32_t CGameGridUI::VisibleTileCount() const {
    const Tarnvex::IGameGridAdapter::ItemSize item = adapter_->GetItemSize();
    if (item.width <= 0 || item.height <= 0) return 0;
    const RECT view = InnerRect();
    // One more row and column for the gaps and the cells cut by the edges.
    const int32_t columns = std::max<LONG>(view.right - view.left, 0) / item.width + 1;
    const int32_t rows = std::max<LONG>(view.bottom - view.top, 0) / item.height + 1;
    return columns * rows;
}

void CGameGridUI::AskForLayout() {
    CControlUI::NeedUpdate();
    if (GetParent() != nullptr) GetParent()->NeedParentUpdate();
}

bool CGameGridUI::BuildTiles(int32_t count) {
    // A model whose list shrank without a rebuild has no cells past its end.
    targetCount_ = std::min(targetCount_, adapter_ != nullptr ? adapter_->GetItemCount() : 0);
    const int32_t end = std::min(targetCount_, nextIndex_ + count);
    if (nextIndex_ >= end) return false;
    std::vector<std::unique_ptr<Tarnvex::GameGridCell>> cells;
    for (; nextIndex_ < end; ++nextIndex_)
        cells.push_back(adapter_->CreateItemControl(nextIndex_, this));
    AppendCells(std::move(cells), false);
    return true;
}

void CGameGridUI::WorkUntil(std::chrono::steady_clock::time_point deadline) {
    bool built = false;
    for (;;) {
        bool worked = false;
        if (!retired_.empty()) {
            retired_.back()->Delete();
            retired_.pop_back();
            worked = true;
        }
        if (BuildTiles(1)) worked = built = true;
        if (!worked || clock_() >= deadline) break;
    }
    if (built) AskForLayout();
}

void CGameGridUI::RunSlice() {
    slicePosted_ = false;
    WorkUntil(clock_() + kSliceBudget);
    PostSlice();
}

void CGameGridUI::PostSlice() {
    if (slicePosted_ || !HasPendingSlices()) return;
    slicePosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    utility::postToMainThread([this, alive] {
        if (!alive.expired()) RunSlice();
    });
}

bool CGameGridUI::AppendCell(std::unique_ptr<Tarnvex::GameGridCell> cell) {
    std::vector<std::unique_ptr<Tarnvex::GameGridCell>> cells;
    cells.push_back(std::move(cell));
    return AppendCells(std::move(cells), true) == 1;
}

int32_t CGameGridUI::AppendCells(std::vector<std::unique_ptr<Tarnvex::GameGridCell>> cells, bool repaint) {
    if (tileLayout_ == nullptr) return 0;
    std::vector<CControlUI*> controls;
    std::vector<size_t> owners;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (auto* control = dynamic_cast<CControlUI*>(cells[i].get())) {
            controls.push_back(control);
            owners.push_back(i);
        }
    }
    int32_t appended = 0;
    for (size_t at = 0; at < controls.size(); ++at) {
        const int added = tileLayout_->AddItems(controls.data() + at, static_cast<int>(controls.size() - at), repaint);
        for (int i = 0; i < added; ++i, ++at) {
            cells[owners[at]].release();
            // A tile that a model already placed in a window keeps what it has.
            if (GetManager() != nullptr && controls[at]->GetManager() == nullptr)
                GetManager()->InitControls(controls[at], this);
        }
        appended += added;
        // The control at `at`, if any, was refused and goes with its cell.
    }
    return appended;
}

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

void CGameGridUI::SendMenuNotify(int32_t command) {
    if (GetManager() != nullptr) GetManager()->SendNotify(this, L"menu", static_cast<WPARAM>(command));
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
