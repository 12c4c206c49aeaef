#pragma once

#include <memory>

#include "accel/game_acceleration.h"
#include "library/game_grid.h"
#include "library/ui/game_tile_services.h"

namespace Weft {

// Makes the game lists' tiles and placeholders on the given services and acceleration,
// which outlive it. UI thread only.
class GameItemUiFactory : public Tarnvex::GameItemFactory {
public:
    GameItemUiFactory(GameTileServices& services, GameAcceleration& acceleration)
        : services_(services), acceleration_(acceleration) {}

    std::unique_ptr<Tarnvex::IGameItem> CreateItem() override;
    std::unique_ptr<Tarnvex::IGameItemPlaceholder> CreatePlaceholder() override;

private:
    GameTileServices& services_;
    GameAcceleration& acceleration_;
};

}  // namespace Weft
