#pragma once

#include "library/ui/game_item_ui.h"

namespace Weft {

// What a tile test reads of a tile: its views and what it shows (0 idle, 1 hover,
// 2 starting, 3 accelerating). Lives no longer than the tile.
class GameItemTestPeer {
public:
    explicit GameItemTestPeer(const CGameItemUI* tile) : tile_(*tile) {}

    int32_t ViewState() const { return static_cast<int32_t>(tile_.viewState_); }
    const BaseInfoView& Base() const { return tile_.baseInfo_; }
    const AccelToolbarView& Toolbar() const { return tile_.toolbar_; }
    const AccelDetailView& Detail() const { return tile_.detail_; }
    const AccelAnimView& Anim() const { return tile_.anim_; }

private:
    const CGameItemUI& tile_;
};

}  // namespace Weft
