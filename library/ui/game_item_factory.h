#pragma once

#include <memory>

#include "library/game_grid.h"
#include "library/ui/game_tile_services.h"

namespace Weft {

// Makes the game lists' tiles and placeholders on the given services. UI thread only.
class GameItemUiFactory : public Tarnvex::GameItemFactory {
public:
    explicit GameItemUiFactory(GameTileServices& services) : services_(services) {}

    std::unique_ptr<Tarnvex::IGameItem> CreateItem() override;
    std::unique_ptr<Tarnvex::IGameItemPlaceholder> CreatePlaceholder() override;

private:
    GameTileServices& services_;
};

}  // namespace Weft
